// Drops on the timeline: a material or a sticker becomes a slice on the row under the dragged
// picture; a transition drag highlights slices under its box and its drop joins them.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "timeline_support.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

namespace tressel::test {
namespace {

// Builds draggable resources backed by small files in a temporary folder, drops them on the
// timeline's state object, and checks the resulting slices, transitions, canvas size, warning tips
// and undo steps. A drop takes two calls in a fixed order: the drag-over, which stops playback
// and, for a transition, records the slices under its box, then the release, which works from that
// record. The thumbnail cache is static and outlives a test, so it is emptied before and after
// each one. Edits run inside expectStep or expectNoStep, depending on whether they should reach
// the history.
class DropTest : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        VideoThumbnailManager::imageCache.clear();
    }
    void TearDown() override {
        VideoThumbnailManager::imageCache.clear();
        TimelineTest::TearDown();
    }

    // Writes one byte and closes the file when `out` leaves scope, so the path exists on disk
    // although nothing could decode it. EXPECT is used because a failing ASSERT returns no value,
    // which does not compile in a function that returns a QString.
    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        return path;
    }
    // The counter gives each call its own path, so two clips can't share an entry in the thumbnail
    // cache, which is keyed by path. Durations here are in microseconds while slices count
    // milliseconds: the default of 10'000'000 is a 10 s clip.
    std::shared_ptr<EditMediaData> media(EditMaterialType type, std::int64_t durationUs = 10'000'000, int width = 320,
                                         int height = 240, int rotate = 0) {
        return std::make_shared<EditMediaData>(type, file(QStringLiteral("clip%1.mp4").arg(++files)),
                                               MediaInfo(0, durationUs, width, height, 2, rotate));
    }
    // The pixels travel in memory and the file is only a placeholder, so a test can take away
    // either one without touching the other.
    std::shared_ptr<EditImageData> picture(int width, int height) {
        auto image = std::make_shared<QImage>(width, height, QImage::Format_RGBA8888);
        image->fill(Qt::green);
        return std::make_shared<EditImageData>(file(QStringLiteral("still%1.png").arg(++files)), image);
    }
    // The second argument is the name that a transition made from this resource reports as its
    // shader.
    std::shared_ptr<TransitionData> transition() {
        return std::make_shared<TransitionData>("Banding", "clip_banding", "assets/images/transition/clip_banding.png");
    }
    // The drag-over must come first: without it a transition drop would have no highlighted slices
    // to join.
    void drop(const std::shared_ptr<DraggableEditResource>& resource, QPointF topLeft) {
        state->_onMoveMaterial(resource, topLeft);
        state->_onDragMaterial(resource, topLeft);
    }
    // The slice the last drop made: the one new slice of the project.
    EditSlicePtr dropped(const std::vector<EditSlicePtr>& before) const {
        // Slices are compared by pointer, so one that was merely pushed to another time still
        // counts as old. The result is null when the drop added nothing.
        for (const auto& slice : project->allSlices()) {
            if (std::find(before.begin(), before.end(), slice) == before.end()) return slice;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(DropTest, AMaterialLandsOnTheRowOfItsKindUnderThePictureAtItsFlooredTime) {
    // With a second row of both kinds, the drop height has to decide between two candidates.
    auto v2 = addTrack(EditTrackType::video);
    auto m2 = addTrack(EditTrackType::music);
    // Rows: video 0 and 40, image 74, music 108 and 142, audio 172, text 206; a slice lands on the
    // row 17 px below the picture's top.
    struct Case {
        const char* what;
        std::shared_ptr<DraggableEditResource> resource;
        QPointF topLeft;
        EditTrackPtr row;
        std::int64_t start;
    };
    // 120 + 17 = 137 lies over the music rows, so a video falls back to the last video row above
    // it, at 40. For music, 140 + 17 = 157 reaches the second row at 142, while 0 + 17 is above
    // both and gives the first. Times are rounded down, hence 1233 for an x made from 1234, and an
    // x left of zero gives start 0.
    const Case cases[] = {
        {"above the first video row", media(EditMaterialType::video), {xOf(1234), -40}, track(EditTrackType::video), 1233},
        {"over the music rows: the last video row", media(EditMaterialType::video), {xOf(20000), 120}, v2, 20000},
        {"a picture on the image row", picture(64, 48), {xOf(30000), 200}, track(EditTrackType::image), 30000},
        {"music on the first music row, above it", media(EditMaterialType::music), {xOf(500), 0},
         track(EditTrackType::music), 500},
        {"music on the second music row", media(EditMaterialType::music), {xOf(5000), 140}, m2, 5000},
        {"a sticker on the image row", std::make_shared<StickerData>("spark", "/s/spark.gif", "/s/spark_cache.png", 1500, 40, 40),
         {-30, 74}, track(EditTrackType::image), 0},
        {"a subtitle on the text row", std::make_shared<SubtitleData>("Title"), {xOf(100), 0}, track(EditTrackType::text), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one project and the slices pile up, so the snapshot is taken anew for
        // each drop.
        const auto before = project->allSlices();
        expectStep([&] {
            drop(c.resource, c.topLeft);
            EXPECT_EQ(project->selectedSlices(), std::vector<EditSlicePtr>{dropped(before)}) << "only the new slice";
        });
        const EditSlicePtr slice = dropped(before);
        // Stops the test here, since the next checks dereference the slice.
        ASSERT_TRUE(slice);
        EXPECT_TRUE(c.row->contains(slice.get()));
        EXPECT_EQ(slice->start(), c.start);
    }

    // A recording cannot be dropped; the rest of what can be dragged is refused quietly.
    expectNoStep([&] { drop(media(EditMaterialType::audio), {xOf(0), 172}); });
    expectNoStep([&] { drop(std::make_shared<EditMaterialData>(EditMaterialType::none, file("x.txt")), {0, 0}); });
    expectNoStep([&] { drop(std::make_shared<DraggableEditResource>(), {0, 0}); });
    // Even the recording leaves no tip: its file and media info are good, so only its kind is
    // refused. One without media info does get a tip, as a later test shows.
    EXPECT_TRUE(tips.empty());
}

TEST_F(DropTest, ADroppedSlicePushesTheRowAndIsOneStep) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 3000);
    auto b = put(video, 3000, 3000);
    names = {{a.get(), "A"}, {b.get(), "B"}};
    // The clip is 2 s long, so the slices behind it have to make room for 2000 ms.
    auto clip = media(EditMaterialType::video, 2'000'000);
    const auto before = project->allSlices();
    expectStep([&] { drop(clip, {xOf(1000), 0}); });
    const EditSlicePtr slice = dropped(before);
    // The new slice can be named only now, because its pointer does not exist before the drop. A
    // then starts at 0 + 2000 and ends at 5000, which overlaps B at 3000, so B moves to 5000.
    names[slice.get()] = "new";
    // On the first half of A within 30 px (1171 ms): A goes behind it.
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"add new", "start new 0->1000", "start new 1000->0",
                                                              "start A 0->2000", "start B 3000->5000"}));
}

TEST_F(DropTest, TheFirstPictureOfAnOpenCanvasSizesItAndADroppedVideoShowsItsThumbnail) {
    // Stored as 640x360 with a rotation of 90 degrees, so it is shown as 360x640.
    auto rotated = media(EditMaterialType::video, 10'000'000, 640, 360, 90);
    QImage thumbnail(16, 9, QImage::Format_RGB32);
    thumbnail.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer needs no explicit open: Qt's image writer opens a closed device for writing by
    // itself.
    thumbnail.save(&buffer, "PNG");
    rotated->thumbnail = png;
    drop(rotated, {0, 0});
    EXPECT_EQ(project->gsScene()->size(), QSizeF(360, 640)) << "a quarter turn swaps the sides";
    // The cached image has the size of the embedded PNG and not of the video, which shows that it
    // was decoded from the resource's own thumbnail bytes.
    EXPECT_EQ(VideoThumbnailManager::imageCache.value(rotated->path).size(), QSize(16, 9));

    drop(media(EditMaterialType::video, 10'000'000, 1920, 1080), {xOf(20000), 0});
    EXPECT_EQ(project->gsScene()->size(), QSizeF(360, 640)) << "a second video does not";

    // Clearing makes the next picture the first one again but leaves the canvas at 360x640, so the
    // flag alone decides what happens next.
    stack.addGroup(project->clear());
    project->canvasFixed = true;
    drop(picture(800, 600), {0, 50});
    EXPECT_EQ(project->gsScene()->size(), QSizeF(360, 640)) << "a size the user chose stays";
    // The project must be emptied once more, because a picture dropped beside another would not
    // size the canvas even with the flag off.
    stack.addGroup(project->clear());
    project->canvasFixed = false;
    drop(picture(800, 600), {0, 50});
    EXPECT_EQ(project->gsScene()->size(), QSizeF(800, 600));
}

TEST_F(DropTest, AMaterialWhoseFileFailedToOpenOrIsGoneGetsTheTipAndNoChange) {
    // The resources fail in different ways: no media info, a duration of zero, a file deleted
    // after the resource was made, and a picture without pixels.
    auto noInfo = media(EditMaterialType::video);
    noInfo->mediaInfo.reset();
    auto empty = media(EditMaterialType::music, 0);
    auto gone = media(EditMaterialType::video);
    QFile::remove(gone->path);
    auto recording = media(EditMaterialType::audio);
    recording->mediaInfo.reset();
    auto blank = picture(10, 10);
    blank->image.reset();
    auto goneImage = picture(10, 10);
    QFile::remove(goneImage->path);
    struct Case {
        std::shared_ptr<DraggableEditResource> resource;
        const char* word;
    };
    // The word follows the resource's type, and music shares the video wording; only a recording
    // is called audio.
    const Case cases[] = {{noInfo, "video"}, {empty, "video"}, {gone, "video"},
                          {recording, "audio"}, {blank, "image"}, {goneImage, "image"}};
    for (const Case& c : cases) {
        // Emptied for each case, so that the count below proves one tip per drop and not a running
        // total.
        tips.clear();
        expectNoStep([&] { drop(c.resource, {0, 0}); });
        ASSERT_EQ(tips.size(), 1u) << c.word;
        const MessageDialog<int>& tip = tips.front();
        EXPECT_EQ(tip.size, QSizeF(300, 140));
        EXPECT_EQ(tip.title, "Hint");
        // The std::string on the right makes == compare the text; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(tip.text, QString("The file failed to open, please make sure the %1 file is valid")
                                .arg(c.word == std::string("video") ? "Video" : c.word == std::string("audio") ? "Audio" : "Image"));
        ASSERT_EQ(tip.buttons.size(), 1u);
        EXPECT_EQ(tip.buttons[0], (std::pair<QString, int>("OK", 0)));
    }
    // None of the refused drops sized the canvas, although some of them carried a width and
    // height.
    EXPECT_EQ(project->gsScene()->size(), QSizeF(1280, 720));
}

TEST_F(DropTest, EveryDragOverStopsPlaybackAndATransitionDragHighlightsVideoAndImageSlicesUnderItsBox) {
    auto video = track(EditTrackType::video);
    auto image = track(EditTrackType::image);
    auto a = put(video, 0, 3000);
    auto b = put(video, 3000, 3000);
    auto c = put(image, 2000, 1000);
    put(track(EditTrackType::music), 0, 9000);
    // Lies beyond the first boxes, which end at 4000 ms, and comes into play only once it is
    // selected.
    auto far = put(video, 9000, 1000);

    // Dragging a material stops playback as well, but highlights nothing.
    state->_onMoveMaterial(media(EditMaterialType::video), {0, 0});
    EXPECT_EQ(stops, (std::vector<bool>{true}));
    EXPECT_FALSE(state->tempModel().isDropHighlight);

    // The box: 2 s wide from x, 17 px high from y + 17. Here over the joint of a and b only.
    state->_onMoveMaterial(transition(), {xOf(2000), 0});
    EXPECT_EQ(stops.size(), 2u);
    // Held by reference, so the checks further down see what each later drag-over changes in the
    // model.
    const auto& temp = state->tempModel();
    EXPECT_TRUE(temp.isDropHighlight);
    EXPECT_EQ(temp.dropBoxOrigin, QPointF(xOf(2000), 17));
    // The box spans 2000 to 4000 ms and 17 to 34 px, which touches a and b but ends above the
    // image row at 40.
    ASSERT_EQ(temp.highlights.size(), 2u);
    EXPECT_EQ(temp.highlights[0].slice, a);
    EXPECT_EQ(temp.highlights[0].track, video);
    EXPECT_EQ(temp.highlights[1].slice, b);
    std::vector<QColor> colours;
    for (const auto& h : temp.highlights) {
        EXPECT_NE(std::find(state->highlightColors().begin(), state->highlightColors().end(), h.color),
                  state->highlightColors().end());
        colours.push_back(h.color);
    }

    // Lower, over both rows: the slices keep their colours; the new one gets one of the four.
    for (int i = 0; i < 8; ++i) {
        // At y = 15 the box covers 32 to 49 px and so reaches the image row too. The tiny shifts
        // in x repeat the drag-over without changing what is hit, so a colour picked anew on each
        // move would show up here.
        state->_onMoveMaterial(transition(), {xOf(2000) + i * 0.01, 15});
        ASSERT_EQ(temp.highlights.size(), 3u);
        EXPECT_EQ(temp.highlights[0].color, colours[0]);
        EXPECT_EQ(temp.highlights[1].color, colours[1]);
        EXPECT_EQ(temp.highlights[2].slice, c);
    }
    // Selected slices are taken 7 px beyond their edges.
    far->setSelected(true);
    // The box is 2 s wide, so its right edge ends 6 px before the slice's start: a miss for an
    // unselected slice, a hit within the 7 px margin.
    state->_onMoveMaterial(transition(), {xOf(9000) - 2 * pps() - 6, 0});
    EXPECT_EQ(temp.highlights.back().slice, far);

    state->_onDragLeave();
    EXPECT_FALSE(temp.isDropHighlight);
    EXPECT_FALSE(temp.highlights.empty()) << "the list stays until the next drag-over";
}

TEST_F(DropTest, ATransitionDropJoinsNeighboursWithinARowThenAcrossRowsAndGivesTheOthersOneAtTheNearerEnd) {
    auto video = track(EditTrackType::video);
    auto image = track(EditTrackType::image);
    auto a = put(video, 0, 3000);
    auto b = put(video, 3000, 600);
    auto d = put(image, 3600, 5000);

    // The joint of a and b, and b's end with d on the next row.
    expectStep([&] { drop(transition(), {xOf(2500), 15}); });
    // Three slices are highlighted but only two transitions appear, because a slice used in a join
    // is not used again.
    ASSERT_EQ(project->transitions.size(), 2u);
    const auto joint = project->getTransitionByLeftSlice(a);
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->rightSlice(), b);
    EXPECT_EQ(joint->start(), 2000);
    EXPECT_EQ(joint->duration(), 1600) << "1 s from a, all 600 ms of b";
    EXPECT_EQ(joint->shader(), "clip_banding");
    // The transition takes over the project's canvas size at the time of the drop.
    EXPECT_EQ(joint->canvasSize(), QSizeF(1280, 720));
    // b is taken by the joint: d, the only one left, gets a transition at its nearer end.
    const auto atD = project->getTransitionByRightSlice(d);
    // The drop at 2500 is 1100 ms from d's start and 6100 ms from its end, so the start is chosen.
    // A transition at a slice's start holds that slice as its right one and has no left.
    ASSERT_TRUE(atD);
    EXPECT_EQ(atD->leftSlice(), nullptr);
    EXPECT_EQ(atD->start(), 3600);
    EXPECT_EQ(atD->duration(), 2000);
    // Unlike a drag that leaves the view, a finished drop also empties the list.
    EXPECT_FALSE(state->tempModel().isDropHighlight);
    EXPECT_TRUE(state->tempModel().highlights.empty());

    // Across rows: with only a and d highlighted, d follows a.
    stack.addGroup(project->clear());
    auto a2 = put(video, 20000, 3000);
    auto d2 = put(image, 23000, 3000);
    expectStep([&] { drop(transition(), {xOf(22000), 15}); });
    const auto across = project->getTransitionByLeftSlice(a2);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->rightSlice(), d2);
    // One second is taken from each side of the meeting point at 23000, just as for neighbours
    // within a row.
    EXPECT_EQ(across->start(), 22000);
    EXPECT_EQ(across->duration(), 2000);

    // One slice alone: a transition of up to 2 s at the end nearer the drop point.
    auto e = put(video, 9000, 4000);
    expectStep([&] { drop(transition(), {xOf(12500), 0}); });
    const auto atEnd = project->getTransitionByLeftSlice(e);
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(atEnd->rightSlice(), nullptr);
    // 12500 is nearer to the end at 13000 than to the start at 9000, so the 2 s run backwards from
    // the end: 13000 - 2000 = 11000.
    EXPECT_EQ(atEnd->start(), 11000);
    EXPECT_EQ(atEnd->duration(), 2000);
    auto shortOne = put(video, 30000, 1500);
    expectStep([&] { drop(transition(), {xOf(29500), 0}); });
    const auto atStart = project->getTransitionByRightSlice(shortOne);
    ASSERT_TRUE(atStart);
    EXPECT_EQ(atStart->start(), 30000);
    // The slice is shorter than 2 s, so the transition is cut to its whole length.
    EXPECT_EQ(atStart->duration(), 1500);

    // Nothing under the box: nothing.
    expectNoStep([&] { drop(transition(), {xOf(50000), 0}); });
}

TEST_F(DropTest, ATransitionDroppedOnASliceEndThatHasOneReplacesItInOneStepAndUndoGivesItBack) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 3000);
    auto b = put(video, 3000, 3000);
    // The last two arguments are duration and start: this one runs from 2500 to 3500 across the
    // cut, and the fade from 5500 to b's end at 6000.
    auto old = join(a, b, 1000, 2500);
    auto fade = join(b, nullptr, 500, 5500);
    names = {{old.get(), "old"}, {fade.get(), "fade"}};

    expectStep([&] { drop(transition(), {xOf(2500), 0}); });
    // The removal comes before the addition within one group, so a single undo brings the old
    // transition back.
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"remove transition old", "add transition"}));
    const auto joint = project->getTransitionByLeftSlice(a);
    ASSERT_TRUE(joint);
    EXPECT_NE(joint, old);
    EXPECT_EQ(joint->rightSlice(), b);
    EXPECT_EQ(project->getTransitionByLeftSlice(b), fade) << "the other end of b keeps its transition";

    // Near b's end alone: a one-sided transition there replaces the fade.
    expectStep([&] { drop(transition(), {xOf(5800), 0}); });
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"remove transition fade", "add transition"}));
    EXPECT_NE(project->getTransitionByLeftSlice(b), fade);

    stack.undo();
    stack.undo();
    // Both steps are undone, the newest first, and the very same objects return, not copies of
    // them.
    EXPECT_EQ(project->getTransitionByLeftSlice(a), old);
    EXPECT_EQ(project->getTransitionByLeftSlice(b), fade);
    // The slices keep their own links to their transitions, so those must be restored along with
    // the project's list.
    EXPECT_EQ(std::static_pointer_cast<EditGraphicsSlice>(EditSlicePtr(a))->rightTransition(), old);
    EXPECT_EQ(std::static_pointer_cast<EditGraphicsSlice>(EditSlicePtr(b))->leftTransition(), old);
    EXPECT_EQ(std::static_pointer_cast<EditGraphicsSlice>(EditSlicePtr(b))->rightTransition(), fade);
    EXPECT_CONSISTENT(project);
}

} // namespace
} // namespace tressel::test
