// The project's editing operations: each one's records are run through the undo history, and
// the model is checked for consistency after the edit, after undo and after redo.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel::test {
namespace {

// Runs an edit against a prepared project. place() and link() build the starting model and then
// empty the history, a test asks the project for an operation's records, and checkEdit() runs them
// as one group through do, undo and redo. It ends on the redone state, so a test can check the
// edited values afterwards, and the group stays in the history for one more undo.
class Operations : public ModelTest {
protected:
    // Puts a slice on a track outside the history under test.
    template <typename Slice>
    std::shared_ptr<Slice> place(const std::shared_ptr<Slice>& slice, const EditTrackPtr& on) {
        // The slice goes in through a change, as an edit would add it. Clearing the history leaves
        // checkEdit()'s undo with only the group under test to take back.
        stack.add(std::make_shared<AddSliceChange>(project, on, slice));
        stack.clearHistory();
        return slice;
    }
    // A null neighbour makes a one-sided transition: without a left slice it belongs to the start
    // of the right one, without a right slice to the end of the left one. Duration comes before
    // start, so link(1000, 2500, a, b) covers 2500 to 3500.
    EditTransitionSlicePtr link(std::int64_t duration, std::int64_t start, const EditSlicePtr& left,
                                const EditSlicePtr& right) {
        auto transition = EditTransitionSlice::create(duration, start, "clip_box", QSizeF(1280, 720), left, right);
        stack.add(std::make_shared<AddTransitionChange>(project, transition));
        stack.clearHistory();
        return transition;
    }

    // The edit's records against the state from before the operation was asked for (the
    // values an operation writes at once are restored by undo as well). Undoing an added slice
    // deselects it and nothing selects it again, so redo is compared without selection.
    void checkEdit(const ModelState& before, ChangeList group) {
        // A fatal assertion returns from this helper only; the calling test goes on. With an empty
        // group the undo and redo comparisons would prove nothing.
        ASSERT_FALSE(group.empty());
        // Checked before the history runs the records, since some operations have already written
        // values into the model by then.
        EXPECT_CONSISTENT(project);
        // The group is taken by value, so moving it leaves the caller's list and its records
        // usable.
        stack.addGroup(std::move(group));
        const ModelState after = capture(*project);
        EXPECT_CONSISTENT(project);
        // One undo has to take back the whole group, the values written at once included.
        stack.undo();
        EXPECT_EQ(inAnyOrder(capture(*project)), inAnyOrder(before)) << "undo did not restore the model";
        EXPECT_CONSISTENT(project);
        stack.redo();
        EXPECT_EQ(inAnyOrder(unselected(capture(*project))), inAnyOrder(unselected(after)))
            << "redo did not restore the edit";
        EXPECT_CONSISTENT(project);
    }
    // Putting a transition back appends it to the list: its place there carries no meaning.
    static ModelState inAnyOrder(ModelState state) {
        // Both captures refer to the same slice objects, so sorting by address gives them the same
        // order. std::less is used because a plain < between pointers to unrelated objects has no
        // specified result.
        std::sort(state.transitions.begin(), state.transitions.end(), [](const SliceState& a, const SliceState& b) {
            return std::less<const EditSlice*>()(a.slice, b.slice);
        });
        return state;
    }
    // Works on its own copy, so the captured state passed in keeps its selection flags.
    static ModelState unselected(ModelState state) {
        for (auto& t : state.tracks)
            for (auto& s : t.slices) s.selected = false;
        return state;
    }

    // Counts the records whose dynamic type is Record or derives from it.
    template <typename Record>
    static int count(const ChangeList& records) {
        return int(std::count_if(records.begin(), records.end(),
                                 [](const ChangePtr& c) { return dynamic_cast<Record*>(c.get()) != nullptr; }));
    }
};

// The slice covers 1000 to 4000 and is cut at 2000. The left part keeps 2000 - 1000 = 1000 ms and
// its offset; the right part gets the other 2000 ms and the offset 500 + 1000 = 1500, so the
// source runs on across the cut without a jump.
TEST_F(Operations, SplitKeepsTheLeftPartAndAddsASelectedRightPartAtTheSameSourceTime) {
    auto slice = place(probe(EditSliceType::video, 1000, 3000), track(EditTrackType::video));
    slice->setOffset(500);
    const ModelState before = capture(*project);
    ChangeList records = project->_splitSlice(track(EditTrackType::video), slice, 2000);
    ASSERT_EQ(records.size(), 2u);
    auto* add = dynamic_cast<AddSliceChange*>(records[1].get());
    ASSERT_TRUE(add);
    ASSERT_TRUE(dynamic_cast<SliceDurationChange*>(records[0].get()));
    const EditSlicePtr right = add->slice();
    // The selection has already moved when the operation returns, before the records have gone
    // through the history.
    EXPECT_FALSE(slice->selected());
    EXPECT_TRUE(right->selected());
    checkEdit(before, records);

    EXPECT_EQ(slice->start(), 1000);
    EXPECT_EQ(slice->duration(), 1000);
    EXPECT_EQ(slice->offset(), 500);
    EXPECT_FALSE(slice->selected());
    EXPECT_EQ(right->start(), 2000);
    EXPECT_EQ(right->duration(), 2000);
    EXPECT_EQ(right->offset(), 1500);
    EXPECT_EQ(project->getSliceTrack(right), track(EditTrackType::video));
}

TEST_F(Operations, SplitCarriesTheSourceOffsetOnlyForKindsThatHaveOne) {
    struct Case {
        EditSliceType type;
        bool carries;
    } cases[] = {{EditSliceType::video, true}, {EditSliceType::image, true}, {EditSliceType::music, true},
                 {EditSliceType::audio, true}, {EditSliceType::text, false}};
    // Each kind is cut 400 ms into a slice of offset 100: a kind that carries the offset gets 100
    // + 400 = 500 on the right part, while text keeps 100. The records are only inspected here,
    // not handed to the history.
    for (const auto& c : cases) {
        auto slice = place(probe(c.type, 0, 1000), track(trackTypeOf(c.type)));
        slice->setOffset(100);
        auto records = project->_splitSlice(track(trackTypeOf(c.type)), slice, 400);
        // The cast to a reference throws for a record of another type, so a changed order of
        // records fails the test instead of reading through a null pointer.
        auto right = dynamic_cast<AddSliceChange&>(*records[1]).slice();
        EXPECT_EQ(right->offset(), c.carries ? 500 : 100) << toString(c.type).toStdString();
    }
}

// Slice a covers 0 to 3000 and is cut at 1000, clear of its transitions at 0 to 500 and 2500 to
// 3500. The left part then ends at 1000, so the transition around 3000 has to take the right part
// as its left neighbour. A third record does that, and undo must hand the transition back to a.
TEST_F(Operations, SplitMovesTheEndTransitionToTheRightPart) {
    auto a = place(probe(EditSliceType::video, 0, 3000), track(EditTrackType::video));
    auto b = place(probe(EditSliceType::video, 3000, 3000), track(EditTrackType::video));
    auto atStart = link(500, 0, nullptr, a);
    auto atEnd = link(1000, 2500, a, b);
    const ModelState before = capture(*project);
    auto records = project->_splitSlice(track(EditTrackType::video), a, 1000);
    ASSERT_EQ(records.size(), 3u);
    ASSERT_TRUE(dynamic_cast<EditTransitionSliceChange*>(records[2].get()));
    const EditSlicePtr right = dynamic_cast<AddSliceChange&>(*records[1]).slice();
    checkEdit(before, records);
    EXPECT_EQ(atEnd->leftSlice(), right);
    EXPECT_EQ(atEnd->rightSlice(), b);
    EXPECT_EQ(atStart->rightSlice(), a) << "the start transition stays with the left part";
    // The slice refers to its transition as well, so the left part must let go of the one that now
    // belongs to the right part.
    EXPECT_FALSE(a->rightTransition());
}

// Position 1200 lies inside the slice of 0 to 3000, but a selection is needed too, so the same
// call gives no records at first and two after setSelected(). The cut makes 1200 the end of one
// part and the start of the other, which is why the last call finds nothing.
TEST_F(Operations, SplitCurrentSliceUsesTheSelectedSliceAroundThePlayPosition) {
    auto slice = place(probe(EditSliceType::image, 0, 3000), track(EditTrackType::image));
    project->setPreviewPts(1200);
    EXPECT_TRUE(project->splitCurrentSlice().empty()) << "nothing is selected";
    slice->setSelected(true);
    auto records = project->splitCurrentSlice();
    ASSERT_EQ(records.size(), 2u);
    stack.addGroup(records);
    EXPECT_EQ(slice->duration(), 1200);
    EXPECT_EQ(track(EditTrackType::image)->slices.size(), 2u);
    EXPECT_CONSISTENT(project);
    // At the cut itself no slice holds the position strictly inside: nothing to split.
    EXPECT_TRUE(project->splitCurrentSlice().empty());
}

TEST_F(Operations, CopyAddsACopyAtTheGivenStart) {
    auto slice = place(imageSlice(0, 2000), track(EditTrackType::image));
    slice->setBrightness(20);
    const ModelState before = capture(*project);
    auto record = project->copySlice(track(EditTrackType::image), slice, 4000);
    // The copy can be taken from the record before the history has run it; the values below are
    // read from that same object after the redo.
    auto copy = dynamic_cast<AddSliceChange&>(*record).slice();
    checkEdit(before, {record});
    EXPECT_EQ(copy->start(), 4000);
    EXPECT_EQ(copy->duration(), 2000);
    EXPECT_EQ(std::dynamic_pointer_cast<EditImageSlice>(copy)->brightness(), 20);
    // The copy ends last, at 4000 + 2000, and so sets the project's length.
    EXPECT_EQ(project->duration(), 6000);
    EXPECT_NE(copy->z(), slice->z());
}

// Slice b is the middle of three adjoining slices and has a transition at each edge, 2500 to 3500
// and 5500 to 6500. Both need b as a neighbour, so their removals are listed first and that of the
// slice last.
TEST_F(Operations, RemovingASliceTakesTheTransitionsAtItsEdgesWithIt) {
    auto a = place(probe(EditSliceType::video, 0, 3000), track(EditTrackType::video));
    auto b = place(probe(EditSliceType::video, 3000, 3000), track(EditTrackType::video));
    auto c = place(probe(EditSliceType::video, 6000, 3000), track(EditTrackType::video));
    auto ab = link(1000, 2500, a, b);
    auto bc = link(1000, 5500, b, c);
    const ModelState before = capture(*project);
    auto records = project->removeSlice(b);
    // There may be no answer at all, so this is checked before the list is dereferenced.
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ(dynamic_cast<RemoveTransitionChange&>(*(*records)[0]).transition(), bc) << "the end transition first";
    EXPECT_EQ(dynamic_cast<RemoveTransitionChange&>(*(*records)[1]).transition(), ab);
    EXPECT_TRUE(dynamic_cast<RemoveSliceChange*>((*records)[2].get()));
    checkEdit(before, *records);
    EXPECT_TRUE(project->transitions.empty());
    EXPECT_FALSE(inScene(*project, *b));
}

// Covers the ways a lookup comes up empty: a slice that was not added to a track, one of type
// unknow, a transition that is not in the project, and a slice on a track of the wrong type. Each
// gives no answer at all, not an empty list.
TEST_F(Operations, RemoveAnswersNothingForWhatIsNotInTheProject) {
    auto loose = probe(EditSliceType::video, 0, 1000);
    EXPECT_FALSE(project->removeSlice(loose));
    EXPECT_FALSE(project->removeSlice(probe(EditSliceType::unknow, 0, 1000)));
    auto stray = EditTransitionSlice::create(500, 0, "clip_box", QSizeF(1280, 720));
    EXPECT_FALSE(project->removeSlice(stray));
    // A slice on a track of another type is not found either.
    auto misplaced = place(probe(EditSliceType::text, 0, 1000), track(EditTrackType::video));
    EXPECT_FALSE(project->removeSlice(misplaced));

    // A transition goes through the same call and comes back as one record; the image slice next
    // to it is not part of the removal.
    auto transition = link(500, 0, nullptr, place(probe(EditSliceType::image, 0, 1000), track(EditTrackType::image)));
    auto records = project->removeSlice(transition);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    // Text and sound slices have no transitions to take along.
    auto text = place(probe(EditSliceType::text, 0, 1000), track(EditTrackType::text));
    EXPECT_TRUE(project->removeTransitionBySrcSlice(text).empty());
    EXPECT_EQ(project->removeSlice(text)->size(), 1u);
}

// The slices lie on the main video track and the added image track, and a transition covers the
// last 1000 ms of a. clear() lists the transition last, while removeSlice() puts the transitions
// ahead of their slice.
TEST_F(Operations, ClearRemovesEverySliceAndTransitionAndClearTrackTheExtraTracks) {
    stack.add(project->addTrack(EditTrackType::image));
    stack.add(project->addTrack(EditTrackType::text));
    stack.clearHistory();
    auto a = place(probe(EditSliceType::video, 0, 3000), track(EditTrackType::video));
    place(probe(EditSliceType::image, 0, 3000), track(EditTrackType::image, 1));
    link(1000, 2000, a, nullptr);
    const ModelState before = capture(*project);

    ChangeList records = project->clear();
    EXPECT_EQ(count<RemoveSliceChange>(records), 2);
    EXPECT_EQ(count<RemoveTransitionChange>(records), 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(dynamic_cast<RemoveTransitionChange*>(records.back().get()));
    // Asked for before the records of clear() have run, so the two extra tracks are listed even
    // though one still holds a slice. Joined into one group, both steps go back with a single
    // undo.
    ChangeList tracks = project->clearTrack();
    EXPECT_EQ(tracks.size(), 2u);
    records.insert(records.end(), tracks.begin(), tracks.end());
    checkEdit(before, records);

    // Only main tracks are left, five of them, so the further clearTrack() at the end has nothing
    // to list.
    EXPECT_EQ(project->tracks().size(), 5u);
    for (const auto& t : project->tracks()) {
        EXPECT_TRUE(t->isMain);
        EXPECT_TRUE(t->slices.empty());
    }
    EXPECT_TRUE(project->transitions.empty());
    EXPECT_TRUE(sceneItems(*project).empty());
    EXPECT_EQ(project->duration(), 0);
    EXPECT_TRUE(project->clearTrack().empty());
}

TEST_F(Operations, AddAndRemoveTracks) {
    ModelState before = capture(*project);
    checkEdit(before, {project->addTrack(EditTrackType::music)});
    ASSERT_EQ(project->musicTracks.size(), 2u);
    EXPECT_FALSE(project->musicTracks[1]->isMain);
    EXPECT_EQ(project->musicTracks[1]->gsScene, project->gsScene());

    stack.add(project->addTrack(EditTrackType::video));
    stack.clearHistory();
    // Index 0 is the main track, index 1 the one just added.
    auto extra = track(EditTrackType::video, 1);
    auto slice = place(probe(EditSliceType::video, 0, 1000), extra);
    before = capture(*project);
    checkEdit(before, {project->removeTrack(extra)});
    EXPECT_EQ(project->videoTracks.size(), 1u);
    EXPECT_FALSE(inScene(*project, *slice));
    EXPECT_EQ(extra->slices.size(), 1u) << "the slices stay with the removed track";
    // checkEdit() left the removal redone, so this undo brings the track back: the same object at
    // its old index, with its slice in the scene again.
    stack.undo();
    EXPECT_TRUE(inScene(*project, *slice));
    EXPECT_EQ(track(EditTrackType::video, 1), extra);
}

// The recorded gap is 3200 - 3000 = 200 and the left part 3000 - 2500 = 500. The transition stays
// while the present gap lies between 0 and the recorded 200: a start of 3100 gives 100 and keeps
// it, while 3300 gives 300 and 2900 an overlap of 100, and both remove it.
TEST_F(Operations, DraggedNeighboursKeepTheirTransitionOnlyWhileTheyDoNotDriftApart) {
    auto a = place(probe(EditSliceType::video, 0, 3000), track(EditTrackType::video));
    auto b = place(probe(EditSliceType::video, 3200, 3000), track(EditTrackType::video));
    auto transition = link(1000, 2500, a, b);
    auto lonely = link(500, 0, nullptr, a);
    // Has to run before a slice is moved, as removeChangedTransition() compares with the gap noted
    // here.
    project->recordTransitionTime();
    EXPECT_EQ(transition->gap(), 200);
    EXPECT_EQ(transition->leftPart(), 500);
    EXPECT_EQ(lonely->gap(), 0) << "a one-sided transition records nothing";

    struct Case {
        std::int64_t rightStart;
        bool removed;
    } cases[] = {{3100, false}, {3200, false}, {3300, true}, {2900, true}, {3000, false}};
    for (const auto& c : cases) {
        // The move is made without a record and the returned records are not run, so the
        // transition is still there and each case is measured against the same recorded gap.
        b->setStart(c.rightStart);
        const auto records = project->removeChangedTransition();
        EXPECT_EQ(records.size(), c.removed ? 1u : 0u) << c.rightStart;
        if (c.removed) { EXPECT_EQ(dynamic_cast<RemoveTransitionChange&>(*records[0]).transition(), transition); }
    }
    b->setStart(3500);
    // The slice was moved directly, so the project's length is brought up to date before the state
    // is captured. The move is not part of the edit, and undo must leave b at 3500.
    project->updateDuration();
    const ModelState before = capture(*project);
    checkEdit(before, project->removeChangedTransition());
    EXPECT_EQ(project->transitions.size(), 1u);
    EXPECT_EQ(project->transitions[0], lonely);
}

TEST_F(Operations, TransitionsAreRefittedWhenANeighbourIsTrimmed) {
    auto a = place(probe(EditSliceType::video, 0, 3000), track(EditTrackType::video));
    auto b = place(probe(EditSliceType::video, 3000, 3000), track(EditTrackType::video));
    auto between = link(2000, 2000, a, b);
    project->recordTransitionTime(); // left part 1000

    // The left neighbour loses 500 ms at its end: the transition keeps its length and follows the cut.
    ModelState before = capture(*project);
    // The trim gets its record by hand, with the old and the new length, and setDuration() then
    // writes it, since the refit works from the slice's present edges. With a left part of 1000
    // kept before the new cut, the transition starts at 2500 - 1000 = 1500.
    ChangeList group{std::make_shared<SliceDurationChange>(project, a, 3000, 2500)};
    a->setDuration(2500);
    auto refit = project->updateTransitionSlicePts(a);
    ASSERT_EQ(refit.size(), 1u);
    EXPECT_TRUE(dynamic_cast<SlicePtsChange*>(refit[0].get()));
    EXPECT_EQ(between->start(), 1500) << "written at once";
    // The refit's records join that of the trim, so one undo restores slice and transition
    // together.
    group.insert(group.end(), refit.begin(), refit.end());
    checkEdit(before, group);
    EXPECT_EQ(between->start(), 1500);
    EXPECT_EQ(between->duration(), 2000);

    // The right neighbour shrinks to 500 ms: its part of the transition shrinks with it.
    before = capture(*project);
    // The left part of 1000 stays. The right part was 2000 - 1000 = 1000 and can be no longer than
    // b's 500, so the length becomes 1500 and the start does not change.
    group = {std::make_shared<SliceDurationChange>(project, b, 3000, 500)};
    b->setDuration(500);
    refit = project->updateTransitionSlicePts(b);
    ASSERT_EQ(refit.size(), 1u);
    EXPECT_TRUE(dynamic_cast<SliceDurationChange*>(refit[0].get()));
    group.insert(group.end(), refit.begin(), refit.end());
    checkEdit(before, group);
    EXPECT_EQ(between->duration(), 1500);
    EXPECT_EQ(between->start(), 1500);
}

// The slice ends up at 2000 to 3200. The end transition is cut from 2000 to 1200 ms and starts at
// 3200 - 1200 = 2000; the start transition is cut from 1500 to 1200 ms and starts at 2000 too, so
// both cover the whole slice.
TEST_F(Operations, OneSidedTransitionsFollowTheirSliceEdge) {
    auto slice = place(probe(EditSliceType::image, 1000, 4000), track(EditTrackType::image));
    auto atEnd = link(2000, 3000, slice, nullptr);
    auto atStart = link(1500, 1000, nullptr, slice);

    // Moved by 1000 ms and cut to 1200 ms: the end transition shrinks to the slice and sits at
    // its end, the start transition moves to the new start and shrinks too.
    const ModelState before = capture(*project);
    ChangeList group{std::make_shared<SlicePtsChange>(project, slice, 1000, 2000),
                     std::make_shared<SliceDurationChange>(project, slice, 4000, 1200)};
    slice->setStart(2000);
    slice->setDuration(1200);
    auto refit = project->updateTransitionSlicePts(slice);
    // Two transitions, each with a new start and a new length, make four records.
    EXPECT_EQ(refit.size(), 4u);
    group.insert(group.end(), refit.begin(), refit.end());
    checkEdit(before, group);
    EXPECT_EQ(atEnd->duration(), 1200);
    EXPECT_EQ(atEnd->start(), 2000);
    EXPECT_EQ(atStart->start(), 2000);
    EXPECT_EQ(atStart->duration(), 1200);

    // Nothing to refit: no records; other kinds are never refitted.
    EXPECT_TRUE(project->updateTransitionSlicePts(slice).empty());
    EXPECT_TRUE(project->updateTransitionSlicePts(place(probe(EditSliceType::text, 0, 100), track(EditTrackType::text)))
                    .empty());
}

} // namespace
} // namespace tressel::test
