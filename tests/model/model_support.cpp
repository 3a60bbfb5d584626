/*
 * Test support for the edit model: it brings up the media engine, supplies slices whose behaviour
 * a test can steer, and checks that edits survive undo and redo. The central path is checkGroup,
 * which hands a change group to the history and compares capture snapshots taken before, after,
 * after undo and after redo. At each stage after the edit, consistencyFault also walks the project
 * for broken links between tracks, slices, transitions and the canvas scene. Snapshots hold raw
 * addresses, so they are only comparable while the same project is alive. The engine environment
 * has to be set up first, because slices create engine items as they are built.
 */
#include "model_support.h"

#include <QCoro/QCoroTimer>
#include <algorithm>
#include <set>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/ui/view_model/edit_transition_slice.h"

namespace tressel::test {

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    // GoogleTest calls this once, before the first test. A fatal failure here keeps the tests from
    // running, so none of them builds engine items without a device.
    void SetUp() override {
        quelm::MediaCore::ensureInitialized(MODEL_ENGINE, MODEL_PLUGIN);
        ASSERT_TRUE(quelm::GsDevice::createGsDevice());
    }
};

// Registered during static initialisation, because an environment must be known before the tests
// are started. GoogleTest takes ownership and deletes it, so nothing here may.
[[maybe_unused]] auto* const engineEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace

ProbeSlice::ProbeSlice(EditSliceType type, std::int64_t start, std::int64_t duration, bool exists, QSizeF origin)
    : EditGraphicsSlice(start, duration), exists(exists), _type(type), _origin(origin) {
    initConstantBuffer();
    auto item = quelm::GsItem::create(origin.width(), origin.height());
    // Hidden from the start, so a test that later finds the item visible knows that a visibility
    // pass did it.
    item.setVisible(false);
    setGsItem(std::move(item));
    _bindConstantBuffer();
}

// The constructor gives the copy its own engine item. Offset and name are set by hand because this
// class stores them itself. The recorded frames, the close count, the delay and the failure switch
// are not carried over, so a copy begins with their defaults.
std::shared_ptr<EditSlice> ProbeSlice::copy() const {
    auto copy = std::make_shared<ProbeSlice>(_type, start(), duration(), exists, _origin);
    copy->_copyGeometryFrom(*this);
    copy->_copyAdjustmentsFrom(*this);
    copy->_offset = _offset;
    copy->_name = _name;
    return copy;
}

QCoro::Task<> ProbeSlice::updateFrame(std::int64_t t) {
    // Recorded before the delay and the failure, so requests that end in an exception are listed
    // too.
    frames.push_back(t);
    if (frameDelayMs > 0) {
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(frameDelayMs));
        co_await waiting;
    }
    // With no delay the exception is raised before the coroutine ever suspends, with a delay only
    // after it resumes. Either way it is kept in the task and reaches whoever awaits it.
    if (failFrames) throw std::runtime_error("decoder failed");
}

void ProbeSlice::updateGraphicsVisible(std::int64_t t) {
    // Names EditSlice explicitly, which bypasses any override in between. The transition rule runs
    // second so that it can still change the outcome of the base step.
    EditSlice::updateGraphicsVisible(t);
    _applyTransitionRule();
}

std::shared_ptr<ProbeSlice> probe(EditSliceType type, std::int64_t start, std::int64_t duration, bool exists) {
    return std::make_shared<ProbeSlice>(type, start, duration, exists);
}

std::shared_ptr<EditImageSlice> imageSlice(std::int64_t start, std::int64_t duration, int width, int height) {
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGBA8888);
    image->fill(Qt::red);
    // EditImageSlice takes the duration first and the start last, the reverse of this helper and
    // of probe. Both are plain integers, so swapping them would compile.
    return std::make_shared<EditImageSlice>(duration, image, QStringLiteral("/media/pictures/red.png"), start);
}

// Items are compared by engine address because separate handles can stand for the same engine
// item.
std::vector<std::uintptr_t> sceneItems(const EditProject& project) {
    std::vector<std::uintptr_t> addresses;
    for (const auto& item : project.gsScene()->items()) addresses.push_back(item.address());
    return addresses;
}

bool inScene(const EditProject& project, const EditSlice& slice) {
    if (!slice.gsItem()) return false;
    const auto items = sceneItems(project);
    return std::find(items.begin(), items.end(), slice.gsItem()->address()) != items.end();
}

namespace {

// Fields that do not apply to a slice keep their defaults, so a slice without an item reads as
// hidden and unrotated. Slices and transitions are recorded as pointers without ownership: undo
// has to bring back the same objects, as equal copies would not match.
SliceState sliceState(const EditSlice& slice) {
    SliceState s;
    s.slice = &slice;
    s.start = slice.start();
    s.duration = slice.duration();
    s.offset = slice.offset();
    s.z = slice.z();
    s.name = slice.name();
    s.selected = slice.selected();
    if (const auto* item = slice.gsItem()) {
        s.visible = item->isVisible();
        s.keepAspect = item->isKeepAspect();
        s.pos = item->pos();
        s.size = item->size();
        s.rotation = item->rotation();
    }
    if (const auto* g = dynamic_cast<const EditGraphicsSlice*>(&slice)) {
        const CropRect& c = g->cropRect();
        s.leftTransition = g->leftTransition().get();
        s.rightTransition = g->rightTransition().get();
        s.graphics = {g->translucent(), g->contrast(), g->brightness(), g->highlight(), g->hue(), g->temperature(),
                      g->saturation(), std::int64_t(c.left), std::int64_t(c.top), std::int64_t(c.right),
                      std::int64_t(c.bottom)};
    }
    if (const auto* t = dynamic_cast<const EditTransitionSlice*>(&slice)) {
        s.shader = t->shader();
        s.left = t->leftSlice().get();
        s.right = t->rightSlice().get();
    }
    return s;
}

} // namespace

ModelState capture(const EditProject& project) {
    ModelState state;
    for (const auto& track : project.tracks()) {
        TrackState t{track.get(), track->folded, {}};
        for (const auto& slice : track->slices) t.slices.push_back(sliceState(*slice));
        // A track keeps its slices in insertion order, and putting removed slices back appends
        // them: the order within a track carries no meaning.
        std::sort(t.slices.begin(), t.slices.end(), [](const SliceState& a, const SliceState& b) {
            // The built-in comparison of unrelated pointers has no guaranteed order, while
            // std::less gives a total one, which sorting needs.
            return std::less<const EditSlice*>()(a.slice, b.slice);
        });
        state.tracks.push_back(std::move(t));
    }
    // Unlike the slices of a track, transitions are not sorted, so an undo that puts them back in
    // another order counts as a difference.
    for (const auto& transition : project.transitions) state.transitions.push_back(sliceState(*transition));
    state.scene = sceneItems(project);
    std::sort(state.scene.begin(), state.scene.end());
    state.duration = project.duration();
    state.previewPts = project.previewPts();
    state.canvas = project.gsScene() ? project.gsScene()->size() : QSizeF();
    state.canvasFixed = project.canvasFixed;
    return state;
}

// GoogleTest finds this by its name and namespace when a comparison of two states fails. It prints
// a summary only: states that differ just in crop, name or position print alike. A slice from 0
// lasting 1000 with z 3 appears as [0+1000 z3].
void PrintTo(const ModelState& state, std::ostream* os) {
    *os << "duration " << state.duration << ", play position " << state.previewPts << ", " << state.scene.size()
        << " items in the scene, canvas " << state.canvas.width() << "x" << state.canvas.height()
        << (state.canvasFixed ? " (fixed)" : "") << "\n";
    for (const auto& track : state.tracks) {
        *os << "  track" << (track.folded ? " (folded)" : "") << ":";
        for (const auto& s : track.slices) {
            *os << " [" << s.start << "+" << s.duration << " z" << s.z << (s.visible ? " shown" : "")
                << (s.selected ? " selected" : "") << "]";
        }
        *os << "\n";
    }
    *os << "  " << state.transitions.size() << " transitions";
}

std::string consistencyFault(const EditProject& project) {
    const std::pair<EditTrackType, const EditTrackList*> lists[] = {
        {EditTrackType::video, &project.videoTracks}, {EditTrackType::image, &project.imageTracks},
        {EditTrackType::music, &project.musicTracks}, {EditTrackType::audio, &project.audioTracks},
        {EditTrackType::text, &project.textTracks}};
    // Counts placements per slice, so the same slice twice in one track shows up as well as one
    // shared by two tracks.
    std::map<const EditSlice*, int> placed;
    std::set<std::uintptr_t> expected;
    for (const auto& [type, list] : lists) {
        if (list->empty() || !list->front()->isMain) return "the main track is not first in " + toString(type).toStdString();
        int mains = 0;
        for (const auto& track : *list) {
            if (track->type != type) return "a track sits in the list of another type";
            if (track->gsScene != project.gsScene()) return "a track draws into another scene";
            mains += track->isMain ? 1 : 0;
            for (const auto& slice : track->slices) {
                ++placed[slice.get()];
                if (trackTypeOf(slice->type()) != type) return "a slice sits on a track of another kind";
                // Only present media is expected, so an item left in the scene by a slice with
                // missing media fails the final comparison.
                if (slice->gsItem() && slice->isExists()) expected.insert(slice->gsItem()->address());
            }
        }
        // The front track is already known to be main, so this catches a second one further back
        // in the list.
        if (mains != 1) return "a type has other than one main track";
    }
    for (const auto& [slice, count] : placed) {
        if (count != 1) return "a slice is on more than one track";
    }
    for (const auto& transition : project.transitions) {
        if (transition->gsItem()) expected.insert(transition->gsItem()->address());
        // A transition may lack a neighbour on either side. One that it does name must be a
        // graphics slice pointing back at it.
        if (auto left = transition->leftSlice()) {
            auto* g = dynamic_cast<EditGraphicsSlice*>(left.get());
            if (!g || g->rightTransition() != transition) return "a left neighbour does not hold its transition";
        }
        if (auto right = transition->rightSlice()) {
            auto* g = dynamic_cast<EditGraphicsSlice*>(right.get());
            if (!g || g->leftTransition() != transition) return "a right neighbour does not hold its transition";
        }
    }
    // The loop above went from transitions to slices. This one goes the other way and finds slices
    // still holding a transition that was dropped from the project or belongs to another pair.
    for (const auto& slice : project.allSlices()) {
        auto* g = dynamic_cast<EditGraphicsSlice*>(slice.get());
        if (!g) continue;
        for (const auto& t : {g->leftTransition(), g->rightTransition()}) {
            if (t && !project.containsTransition(t.get())) return "a slice holds a transition the project does not list";
        }
        if (auto t = g->rightTransition(); t && t->leftSlice() != slice) {
            return "a slice holds an end transition that points elsewhere";
        }
        if (auto t = g->leftTransition(); t && t->rightSlice() != slice) {
            return "a slice holds a start transition that points elsewhere";
        }
    }
    const auto items = sceneItems(project);
    const std::set<std::uintptr_t> actual(items.begin(), items.end());
    // Has to come before the next check: a set drops duplicates, so three entries with one
    // repeated become two and could still equal the expected set.
    if (actual.size() != items.size()) return "an item is in the scene twice";
    if (actual != expected) return "the scene does not hold exactly the items of present media";
    return {};
}

void ModelTest::SetUp() {
    // The history is one object per thread and outlives each test, so leftovers or a disabled
    // state from an earlier test would leak in.
    stack.clearHistory();
    stack.enable();
    project = EditProject::create();
}

void ModelTest::TearDown() {
    stack.clearHistory();
    project.reset();
}

// The snapshot is an argument, so it is complete before the other overload applies the group.
void ModelTest::checkGroup(ChangeList group) { checkGroup(capture(*project), std::move(group)); }

void ModelTest::checkGroup(const ModelState& before, ChangeList group) {
    stack.addGroup(std::move(group));
    const ModelState after = capture(*project);
    EXPECT_CONSISTENT(project);
    stack.undo();
    // These are non-fatal expectations, so redo is still exercised when undo has already failed.
    EXPECT_EQ(capture(*project), before) << "undo did not restore the model";
    EXPECT_CONSISTENT(project);
    stack.redo();
    EXPECT_EQ(capture(*project), after) << "redo did not restore the edit";
    EXPECT_CONSISTENT(project);
}

} // namespace tressel::test
