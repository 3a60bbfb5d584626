// The preview's drop as plain functions of the project: the track a resource goes to, where it
// is placed and what it pushes, the whole drop as one undo step with the play position on the
// new slice's last frame, the canvas taking the first picture's size, and the hint of a file
// that failed to open.
#include <gtest/gtest.h>

#include "panel_support.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/preview/preview_drop.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Calls the functions behind a preview drop directly, without a widget, and compares the project
// before and after. The tests go from the parts to the whole: first the choice of a track by
// _getTargetTrack, then the placing by _placeEditSliceAtTrack, then the full drop by
// _onDragMaterial, which gives back the new slice or a hint word. Most work is done by tables of
// cases whose spans are put on numbered video tracks. A table whose cases must not see each other
// calls restart in each round, after which slices and tracks of the earlier project may no longer
// be used.
class PreviewDropTest : public PanelTest {
protected:
    // A fresh project and history for the next case of a table.
    void restart() {
        // Runs the whole fixture cycle by hand, so every pointer taken from the project before
        // this call is stale. Call it first in a round and fetch tracks afterwards.
        TearDown();
        SetUp();
    }
    // Three video tracks; each span is (track, start, duration) on them.
    struct Span {
        int track;
        std::int64_t start, duration;
    };
    // Counts from 1 because a fresh project already has its main video track: videoTracks(3) adds
    // two.
    void videoTracks(int count) {
        for (int i = 1; i < count; ++i) stack.add(project->addTrack(EditTrackType::video));
    }
    // The track must exist already, as at() throws for an index out of range. Each call is one
    // undo step, which is why tests clear the history afterwards when they count.
    EditSlicePtr put(const Span& span) {
        auto slice = probe(EditSliceType::video, span.start, span.duration);
        stack.add(std::make_shared<AddSliceChange>(project, project->videoTracks.at(span.track), slice));
        return slice;
    }
    // Gives -1 for a track that is not a video track of this project, null included, so a missing
    // target shows up as a wrong number and not as a crash.
    int indexOf(const EditTrackPtr& track) const {
        const auto& list = project->videoTracks;
        const auto it = std::find(list.begin(), list.end(), track);
        return it == list.end() ? -1 : int(it - list.begin());
    }
};

TEST_F(PreviewDropTest, TheTargetIsTheFirstFreeUnfoldedTrackElseTheLastUnfolded) {
    // The drop covers 2000 to 3000 in each case, and touching counts as taken: a slice from 1000
    // to 2000 sends it to track 1, while slices ending at 1999 and starting at 3001 leave track 0
    // free. When no unfolded track is free, the last unfolded one is the answer, and making room
    // is left to the placing.
    const struct Case {
        const char* what;
        std::vector<Span> spans;
        std::vector<int> folded;
        std::int64_t t, d;
        int expected;
    } cases[] = {
        {"an empty project takes the main track", {}, {}, 2000, 1000, 0},
        {"an end at the play position touches", {{0, 1000, 1000}}, {}, 2000, 1000, 1},
        {"a start at the drop's end touches", {{0, 3000, 1000}}, {}, 2000, 1000, 1},
        {"a gap on both sides is free", {{0, 0, 1999}, {0, 3001, 500}}, {}, 2000, 1000, 0},
        {"a folded track is skipped", {{0, 1000, 1000}}, {1}, 2000, 1000, 2},
        {"with every track taken the last unfolded one", {{0, 0, 5000}, {1, 2500, 10}, {2, 1500, 600}}, {}, 2000,
         1000, 2},
        {"the last unfolded one, folded ones after it not counted", {{0, 0, 5000}, {1, 2500, 10}}, {2}, 2000, 1000,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        videoTracks(3);
        for (const Span& span : c.spans) put(span);
        // Folded only after the spans are in place, directly on the track and without an undo
        // step.
        for (int index : c.folded) project->videoTracks.at(index)->folded = true;
        // The length matters as much as the position here, since the slices after t decide whether
        // the drop fits.
        EXPECT_EQ(indexOf(_getTargetTrack(*project, EditTrackType::video, c.t, c.d)), c.expected);
    }
}

TEST_F(PreviewDropTest, ATypeWithoutAnUnfoldedTrackHasNoTargetAndKindsMapToTheirTracks) {
    // The project's only text track is folded, so there is no unfolded one to fall back on and the
    // result is null. The music track is unaffected, as the search stays within one type.
    project->textTracks.front()->folded = true;
    EXPECT_EQ(_getTargetTrack(*project, EditTrackType::text, 0, 5000), nullptr);
    EXPECT_EQ(_getTargetTrack(*project, EditTrackType::music, 0, 5000), project->musicTracks.front());

    // none and audio have no track of their own and give unknow. Subtitle is the pair whose names
    // differ: it goes to a text track.
    const std::pair<EditMaterialType, EditTrackType> kinds[] = {
        {EditMaterialType::video, EditTrackType::video},  {EditMaterialType::image, EditTrackType::image},
        {EditMaterialType::music, EditTrackType::music},  {EditMaterialType::subtitle, EditTrackType::text},
        {EditMaterialType::none, EditTrackType::unknow},  {EditMaterialType::audio, EditTrackType::unknow},
    };
    for (const auto& [material, track] : kinds) EXPECT_EQ(_materialType2TrackType(material), track);
}

TEST_F(PreviewDropTest, PlacementStartsAfterACoveringPredecessorAndPushesOnlyWhatItMust) {
    // In "pushes run on" the new slice takes 2000 to 3000, so 2500 moves to 3000 and now ends at
    // 4000, which in turn moves 3600 to 4000. In the case before it the pushed slice also ends at
    // 4000, but the next one starts at 5000 and stays. With equal starts the first in the list
    // counts, so the new slice begins at 2500 and not at 2200.
    const struct Case {
        const char* what;
        std::vector<Span> spans; // on the main track
        std::int64_t t, length;
        std::int64_t start;                 // of the new slice
        std::vector<std::int64_t> starts;   // of the spans afterwards
    } cases[] = {
        {"an empty track moves nothing", {}, 2000, 1000, 2000, {}},
        {"a predecessor ending before t stays", {{0, 0, 1000}}, 2000, 1000, 2000, {0}},
        {"a predecessor covering t comes first", {{0, 0, 3000}}, 2000, 1000, 3000, {0}},
        {"a later slice is pushed, the gap after it kept", {{0, 2500, 1000}, {0, 5000, 500}}, 2000, 1000, 2000,
         {3000, 5000}},
        {"pushes run on while they overlap", {{0, 2500, 1000}, {0, 3600, 1000}}, 2000, 1000, 2000, {3000, 4000}},
        {"after a predecessor, its follower is pushed", {{0, 0, 3000}, {0, 3000, 1000}}, 2000, 1000, 3000,
         {0, 4000}},
        {"of equal starts the first in the list precedes", {{0, 0, 2500}, {0, 0, 2200}}, 2000, 1000, 2500, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        std::vector<EditSlicePtr> spans;
        for (const Span& span : c.spans) spans.push_back(put(span));
        // Fetched after restart, since the track belongs to the new project.
        const EditTrackPtr track = project->videoTracks.front();
        const ModelState before = capture(*project);
        auto slice = probe(EditSliceType::video, c.t, c.length);
        // The slice is not on the track yet when the placing is worked out, so it cannot count as
        // its own neighbour. The add stands first in the group because the placing changes follow
        // from it.
        ChangeList group{std::make_shared<AddSliceChange>(project, track, slice)};
        ChangeList placing = _placeEditSliceAtTrack(project, slice, c.t, track);
        // The start is set by the call itself, before the stack has run anything, and is checked
        // again after the group.
        EXPECT_EQ(slice->start(), c.start) << "set at once";
        // Either kind of move has to be recorded. With a predecessor from 0 to 3000 no old slice
        // moves, but the new one goes from 2000 to 3000, so the list may not be empty.
        EXPECT_EQ(placing.empty(), c.start == c.t && c.starts == [&] {
            std::vector<std::int64_t> unmoved;
            for (const Span& span : c.spans) unmoved.push_back(span.start);
            return unmoved;
        }()) << "records exactly when something moves";
        group.insert(group.end(), placing.begin(), placing.end());
        // Add and placing go in as one group, so the single undo below has to take back both.
        stack.addGroup(group);
        EXPECT_CONSISTENT(project);
        EXPECT_EQ(slice->start(), c.start);
        // Read from the kept slices in the order of the case, not from the track, whose own order
        // may differ.
        std::vector<std::int64_t> starts;
        for (const auto& span : spans) starts.push_back(span->start());
        EXPECT_EQ(starts, c.starts);
        stack.undo();
        EXPECT_EQ(capture(*project), before) << "undo puts every slice back";
    }
}

TEST_F(PreviewDropTest, ADroppedClipIsOneStepAtThePlayPositionEndingOnItsLastFrame) {
    // The drop would take 2000 to 3000. blocker ends at 2000 and later runs from 2500 to 5500, so
    // neither track is free and the last one is used.
    videoTracks(2);
    auto blocker = put({0, 1000, 1000});
    auto later = put({1, 2500, 3000});
    project->setPreviewPts(2000);
    stack.clearHistory();
    // Taken after the play position is set, because the position is part of the captured state.
    const ModelState before = capture(*project);

    const PreviewDrop drop = _onDragMaterial(project, readMaterial(panelFiles().video));
    ASSERT_TRUE(drop.slice);
    EXPECT_FALSE(drop.hintWord);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_CONSISTENT(project);
    // The first track is taken at 2000 (its slice ends there): the second takes the clip, whose
    // slice there is pushed behind it.
    EXPECT_EQ(project->getSliceTrack(drop.slice), project->videoTracks.at(1));
    EXPECT_EQ(drop.slice->start(), 2000);
    EXPECT_EQ(drop.slice->duration(), 1000);
    // The clip ends at 3000, so the slice moves by 500 and now ends at 6000, which is the
    // project's new duration.
    EXPECT_EQ(later->start(), 3000);
    EXPECT_TRUE(drop.slice->selected());
    EXPECT_FALSE(blocker->selected());
    // The clip runs from 2000 to 3000; staying on its last frame keeps the position inside the
    // slice, whereas 3000 would already be behind it.
    EXPECT_EQ(project->previewPts(), 2966) << "the start of the clip's last frame";
    EXPECT_EQ(project->duration(), 6000);
    EXPECT_EQ(project->gsScene()->size(), QSizeF(1280, 720)) << "a project holding slices keeps its canvas";

    stack.undo();
    EXPECT_CONSISTENT(project);
    EXPECT_EQ(project->getSliceTrack(drop.slice), nullptr);
    EXPECT_EQ(later->start(), 2500);
    // The play position is not part of the step: put back, everything is as before.
    project->setPreviewPts(before.previewPts);
    // Setting the position may start preview work, so the states are compared only when that has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !project->isPreviewRunning(); }));
    EXPECT_EQ(capture(*project), before);
}

TEST_F(PreviewDropTest, TheFirstPictureOfAnEmptyUnfixedProjectSizesTheCanvas) {
    // Only the first three cases change the 1280 x 720 canvas. It takes a picture source, a canvas
    // not marked as fixed and a project without slices, and each of the last three cases lacks
    // exactly one of these.
    const struct Case {
        const char* what;
        QString path;
        bool fixed;
        bool empty;
        QSizeF canvas;
    } cases[] = {
        {"a clip", panelFiles().video, false, true, {1920, 1080}},
        {"a quarter-turned clip swaps the sides", panelFiles().rotatedVideo, false, true, {1080, 1920}},
        {"a picture", panelFiles().png, false, true, {64, 48}},
        {"music leaves it", panelFiles().wav, false, true, {1280, 720}},
        {"a canvas the user chose stays", panelFiles().video, true, true, {1280, 720}},
        {"a project with a slice stays", panelFiles().video, false, false, {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Set after restart, which would otherwise replace the project that carries it.
        project->canvasFixed = c.fixed;
        // One slice is enough to keep the canvas, wherever it lies on the timeline.
        if (!c.empty) put({0, 8000, 1000});
        const PreviewDrop drop = _onDragMaterial(project, readMaterial(c.path));
        ASSERT_TRUE(drop.slice);
        EXPECT_EQ(project->gsScene()->size(), c.canvas);
        EXPECT_CONSISTENT(project);
    }
}

TEST_F(PreviewDropTest, EachKindLandsOnItsTrackWithItsLength) {
    auto subtitle = std::make_shared<SubtitleData>(QStringLiteral("Title-1"));
    subtitle->fontSize = 24;
    subtitle->color = Qt::white;
    auto sticker = std::make_shared<StickerData>("two", panelFiles().gif, "", 200, 16, 16);
    // The table holds tracks of the current project, so this loop must not call restart: the drops
    // pile up in one project. That does not change the target, as each type has a single track,
    // which is both the first and the last choice.
    const struct Case {
        const char* what;
        std::shared_ptr<DraggableEditResource> resource;
        EditTrackPtr track;
        std::int64_t length;
    } cases[] = {
        {"music", readMaterial(panelFiles().wav), project->musicTracks.front(), 1000},
        {"a picture", readMaterial(panelFiles().png), project->imageTracks.front(), 5000},
        {"a subtitle template", subtitle, project->textTracks.front(), 5000},
        {"a sticker", sticker, project->imageTracks.front(), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew in each round because the earlier drops stay in the history.
        const std::size_t steps = stack.undoCount();
        const PreviewDrop drop = _onDragMaterial(project, c.resource);
        ASSERT_TRUE(drop.slice);
        EXPECT_EQ(project->getSliceTrack(drop.slice), c.track);
        EXPECT_EQ(drop.slice->duration(), c.length);
        EXPECT_EQ(stack.undoCount(), steps + 1);
        EXPECT_CONSISTENT(project);
    }
}

TEST_F(PreviewDropTest, AFileThatFailedToOpenGetsTheHintAndAnythingElseIsIgnored) {
    auto selected = put({0, 0, 1000});
    selected->setSelected(true);
    stack.clearHistory();
    const ModelState before = capture(*project);

    MediaInfo noLength;
    // A picture size alone does not make a clip usable: the length is left unset, and that
    // decides.
    noLength._width = 640;
    noLength._height = 480;
    auto music = std::make_shared<EditMediaData>(EditMaterialType::music, "/m/a.mp3", MediaInfo());
    // Without any media information, unlike the cases below that have some but no length.
    music->mediaInfo.reset();
    // An empty hint means that the resource is ignored without a word. A sticker of no length
    // falls here although a clip of no length gets a hint, and a recording gets its word although
    // its kind maps to no track.
    const struct Case {
        const char* what;
        std::shared_ptr<DraggableEditResource> resource;
        std::optional<QString> hint;
    } cases[] = {
        {"a picture that did not decode", std::make_shared<EditImageData>("/p/a.png", nullptr), "图片"},
        {"music without media information says video", music, "视频"},
        {"a video of no length", std::make_shared<EditMediaData>(EditMaterialType::video, "/v/a.mp4", noLength), "视频"},
        {"a recording of no length", std::make_shared<EditMediaData>(EditMaterialType::audio, "/r/a.wav", noLength),
         "音频"},
        {"a sticker of no length", std::make_shared<StickerData>("none", panelFiles().gif, "", 0, 16, 16), {}},
        {"a transition", std::make_shared<TransitionData>("Cross", "over_cross", ""), {}},
        {"a material of no kind", std::make_shared<EditMaterialData>(EditMaterialType::none, "/x/a.txt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PreviewDrop drop = _onDragMaterial(project, c.resource);
        EXPECT_FALSE(drop.slice);
        EXPECT_EQ(drop.hintWord, c.hint);
        // The state was captured once before the loop, so each case is also compared with the
        // start and not just with the case before it.
        EXPECT_EQ(capture(*project), before) << "nothing changes";
        EXPECT_EQ(stack.undoCount(), 0u);
        EXPECT_TRUE(selected->selected()) << "the selection stays";
    }
}

} // namespace
