/*
 * Drives the timeline's state directly, with no widget, and checks what its edits do to the model
 * and the undo history. SetUp fills the state's hooks with lambdas that read the test's clock or
 * record the call; the group hook also passes the changes on to the real stack, so a committed
 * gesture becomes an undo step. The setup helpers change the model without touching that stack.
 * The pointer helpers advance the clock before they send their event, and expectStep and
 * expectNoStep compare the model and the history around such an edit.
 */
#include "timeline_support.h"

#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel::test {

namespace {

// The selection is the view's: no undo step holds it, and taking a slice out deselects it.
ModelState unselected(ModelState state) {
    // `state` is a by-value copy, so clearing the flags here never touches the project.
    for (auto& track : state.tracks) {
        for (auto& slice : track.slices) slice.selected = false;
    }
    for (auto& transition : state.transitions) transition.selected = false;
    return state;
}

} // namespace

void TimelineTest::SetUp() {
    ModelTest::SetUp();
    ASSERT_TRUE(LocalizationScope::install(AppLocale(QStringLiteral("en"))));
    using ::testing::_;
    ON_CALL(*fake, createVideoDecoder(_)).WillByDefault([](int64_t) { return failed<int64_t>(); });
    ON_CALL(*fake, createAudioDecoder(_)).WillByDefault([](int64_t) { return failed<int64_t>(); });
    viewport = std::make_unique<TrackViewportModel>();
    state = std::make_unique<_TimelineWidgetState>(project, viewport.get());
    state->clock = [this] { return now; };
    state->stopPlayback = [this](bool update) { stops.push_back(update); };
    state->onPointerDownChanged = [this](bool down) { pointerDowns.push_back(down); };
    state->popupMenu = [this](QRect anchor, std::vector<TimelineMenuItem> items) {
        menuAnchors.push_back(anchor);
        menus.push_back(std::move(items));
    };
    state->showTip = [this](const MessageDialog<int>& tip) { tips.push_back(tip); };
    state->addGroup = [this](ChangeList changes) {
        // Copy first, move second: the other way round, `groups` would record a moved-from list.
        groups.push_back(changes);
        stack.addGroup(std::move(changes));
    };
    state->seedHighlightColors(7);
}

void TimelineTest::TearDown() {
    // The state holds a raw pointer to the viewport, so it goes first, and the base fixture is
    // torn down last.
    state.reset();
    viewport.reset();
    ModelTest::TearDown();
}

std::shared_ptr<ProbeSlice> TimelineTest::put(const EditTrackPtr& track, std::int64_t start, std::int64_t duration) {
    // The cast through int needs the track and slice enums to number their kinds alike; a kind
    // added to one must get the same value in the other.
    const auto kind = static_cast<EditSliceType>(static_cast<int>(track->type));
    auto slice = probe(kind, start, duration);
    track->addEditSlice(slice);
    project->updateDuration();
    return slice;
}

EditTransitionSlicePtr TimelineTest::join(const EditSlicePtr& left, const EditSlicePtr& right, std::int64_t duration,
                                          std::int64_t start) {
    auto transition = EditTransitionSlice::create(duration, start, QStringLiteral("clip_banding"),
                                                  project->gsScene()->size(), left, right);
    project->addTransitionItem(transition);
    return transition;
}

EditTrackPtr TimelineTest::addTrack(EditTrackType type) {
    // The project only hands back a change; the track is added by running it here, off the stack,
    // so undo counts stay as they were. The static cast is unchecked and relies on addTrack
    // returning an AddTrackChange.
    auto added = std::static_pointer_cast<AddTrackChange>(project->addTrack(type));
    added->execute();
    return added->track();
}

// Rows are laid out afresh on each call, so the result follows scrolling and folding. A track
// without a row, such as a folded one, fails the test but still returns 0, because gtest's fatal
// macros can't be used in a function that returns a value.
double TimelineTest::rowTop(const EditTrackPtr& track) const {
    for (const auto& row : timelineRows(*project, viewport->offsetY())) {
        if (row.track == track) return row.top;
    }
    ADD_FAILURE() << "the track has no row";
    return 0;
}

QPointF TimelineTest::at(const EditTrackPtr& track, std::int64_t t, double dy) const {
    // For a 40 px row at the top, unscrolled at 25.6 px/s, t = 1000 gives (25.6, 20).
    return QPointF(xOf(t), rowTop(track) + getTrackHeight(*track) / 2.0 + dy);
}

void TimelineTest::press(QPointF p, bool ctrl, std::int64_t wait) {
    now += wait;
    // The global point is the rounded local one plus a fixed shift, (25.6, 20) becoming (1026,
    // 520), so code that mixes up the two lands far away.
    state->_onMouseButtonDown({p, p.toPoint() + QPoint(1000, 500), Qt::LeftButton, ctrl});
}

void TimelineTest::rightPress(QPointF p, std::int64_t wait) {
    now += wait;
    state->_onMouseButtonDown({p, p.toPoint() + QPoint(1000, 500), Qt::RightButton, false});
}

void TimelineTest::move(QPointF p, std::int64_t wait) {
    now += wait;
    // The left button is reported as held, which makes this a drag and not a hover.
    state->_onMouseMove({p, p.toPoint() + QPoint(1000, 500), Qt::LeftButton, false});
}

void TimelineTest::release(QPointF p, std::int64_t wait) {
    now += wait;
    state->_onMouseButtonUp({p, p.toPoint() + QPoint(1000, 500), Qt::NoButton, false});
}

void TimelineTest::drag(QPointF from, QPointF to) {
    press(from);
    // The 400 ms pass before the pointer leaves the press point, so the hold is already long when
    // the move arrives.
    move(to, 400);
    release(to);
}

// The failing ASSERTs leave only this helper, not the calling test, and skip the undo, which could
// otherwise take back an older step. On success the model is left with the edit redone, so the
// caller can go on checking its result.
void TimelineTest::expectStep(const std::function<void()>& edit) {
    const std::size_t undoBefore = stack.undoCount();
    const std::size_t groupsBefore = groups.size();
    // Pictures follow the play position, as they always do once the program has shown them.
    project->setPreviewPts(project->previewPts());
    const ModelState before = unselected(capture(*project));
    edit();
    ASSERT_EQ(groups.size(), groupsBefore + 1) << "the edit did not hand one group to the history";
    // A full history stays at kMaxGroups, so there the count proves nothing and the group check
    // above does the work.
    ASSERT_EQ(stack.undoCount(), std::min(undoBefore + 1, ChangeStack::kMaxGroups));
    lastGroup = *stack.newestGroup(); // as the history keeps it
    const ModelState after = unselected(capture(*project));
    EXPECT_CONSISTENT(project);
    stack.undo();
    EXPECT_EQ(unselected(capture(*project)), before) << "undo did not restore the model";
    EXPECT_CONSISTENT(project);
    stack.redo();
    // If an edit shortens the project to 3000 with the play position at 3500, `after` holds 3500
    // while redo pulls it inside; copying 3500 over forgives that one field only.
    ModelState redone = unselected(capture(*project));
    // A gesture puts the play position back where it was even beyond a shortened end; the
    // history's own updates then pull it inside, as they do after every step.
    if (after.previewPts > after.duration) redone.previewPts = after.previewPts;
    EXPECT_EQ(redone, after) << "redo did not restore the edit";
    EXPECT_CONSISTENT(project);
}

// Timings are compared in allSlices order, so an added, removed or reordered slice shows up too.
// Selection and play position are not compared, and transitions only by number.
void TimelineTest::expectNoStep(const std::function<void()>& edit) {
    const std::size_t groupsBefore = groups.size();
    const std::size_t undoBefore = stack.undoCount();
    std::vector<std::pair<std::int64_t, std::int64_t>> timing;
    for (const auto& slice : project->allSlices()) timing.emplace_back(slice->start(), slice->duration());
    const std::size_t transitions = project->transitions.size();
    edit();
    EXPECT_EQ(groups.size(), groupsBefore);
    EXPECT_EQ(stack.undoCount(), undoBefore);
    std::vector<std::pair<std::int64_t, std::int64_t>> timingAfter;
    for (const auto& slice : project->allSlices()) timingAfter.emplace_back(slice->start(), slice->duration());
    EXPECT_EQ(timingAfter, timing) << "the slices moved without an undo step";
    EXPECT_EQ(project->transitions.size(), transitions);
}

std::vector<std::string> TimelineTest::described(const ChangeList& changes) const {
    auto name = [this](const EditSlice* slice) {
        // The pointer is only looked up, so null or an unnamed slice gives "?".
        auto it = names.find(slice);
        return it == names.end() ? std::string("?") : it->second;
    };
    std::vector<std::string> words;
    for (const auto& change : changes) {
        const Change* c = change.get();
        auto timing = [&](const char* what, const SliceTimingChange& t) {
            return std::string(what) + " " + name(t.slice().get()) + " " + std::to_string(t.oldValue()) + "->" +
                   std::to_string(t.newValue());
        };
        if (auto* t = dynamic_cast<const SlicePtsChange*>(c)) words.push_back(timing("start", *t));
        else if (auto* t = dynamic_cast<const SliceDurationChange*>(c)) words.push_back(timing("length", *t));
        else if (auto* t = dynamic_cast<const SliceOffsetChange*>(c)) words.push_back(timing("offset", *t));
        else if (auto* r = dynamic_cast<const RemoveTransitionChange*>(c)) words.push_back("remove transition " + name(r->transition().get()));
        else if (dynamic_cast<const AddTransitionChange*>(c)) words.push_back("add transition");
        else if (auto* a = dynamic_cast<const AddSliceChange*>(c)) words.push_back("add " + name(a->slice().get()));
        else if (dynamic_cast<const RemoveSliceChange*>(c)) words.push_back("remove slice");
        else words.push_back("other");
    }
    return words;
}

} // namespace tressel::test
