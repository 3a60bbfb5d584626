// Video slices on our engine and host: which source frame each play time shows (inside the
// slice and inside the transitions at its edges), when the picture decoder opens and closes,
// and the sound windows at the slice's edges.
#include <QFileInfo>
#include <algorithm>

#include "media_support.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

class VideoSliceTest : public MediaTest {
protected:
    // Takes start, duration and offset in milliseconds, while the constructor wants the duration
    // first and the start last. The offset is the source time shown at the slice's start.
    std::shared_ptr<EditVideoSlice> clip(std::int64_t start, std::int64_t duration, std::int64_t offset) {
        auto slice = std::make_shared<EditVideoSlice>(duration, probe(mediaFiles().video), mediaFiles().video, start);
        slice->setOffset(offset);
        return slice;
    }
};

// The source time is play time - start + offset, and it runs on past the slice's edges inside a
// transition: 900 gives 900 - 1000 + 200 = 100, and 1600 gives 800.
TEST_F(VideoSliceTest, ShowsTheSourceTimeInsideAndAtTheEdgesOfItsTransitions) {
    // Slice 1000..1500 showing source 200..700; transitions 800..1100 before it, 1400..1700 after.
    auto slice = clip(1000, 500, 200);
    auto before = EditTransitionSlice::create(300, 800, "clip_box", QSizeF(1280, 720), nullptr, slice);
    auto after = EditTransitionSlice::create(300, 1400, "clip_box", QSizeF(1280, 720), slice, nullptr);
    // The medium's length is in microseconds and the slice's times are in milliseconds. The
    // encoded clip need not last exactly 1000 ms, so expected times are capped at its real end.
    const std::int64_t mediaEnd = slice->mediaInfo()->duration / 1000;
    struct Case {
        std::int64_t playTime;
        std::int64_t sourceTime;
    };
    const Case cases[] = {
        {1300, 500}, {1000, 200}, {1499, 699}, // inside
        {900, 100},  {800, 0},                 // inside the transition at its start
        {1600, 800}, {1699, 899},              // inside the transition at its end
    };
    for (const Case& c : cases) {
        // Emptied in each round so that the sizes below count this request alone.
        host->framePts.clear();
        host->answeredPts.clear();
        run(slice->updateFrame(c.playTime));
        settle(5);
        ASSERT_EQ(host->framePts.size(), 1u) << "play time " << c.playTime;
        EXPECT_EQ(host->framePts[0], std::min(c.sourceTime, mediaEnd)) << "play time " << c.playTime;
        ASSERT_EQ(host->answeredPts.size(), 1u);
        // The frame shown is the last one that starts at or before the source time.
        EXPECT_LE(host->answeredPts[0], host->framePts[0]);
        // Frames at 30 fps are about 33.3 ms apart, so the right one starts less than 34 ms before
        // the request: for 500 it lies after 466. An earlier frame would fall outside.
        EXPECT_GT(host->answeredPts[0], host->framePts[0] - 34) << "play time " << c.playTime;
    }
    EXPECT_EQ(host->videoCreated, 1) << "one decoder serves every frame while the position stays";
}

TEST_F(VideoSliceTest, ClampsSourceTimesToTheMedium) {
    auto early = clip(1000, 500, 0);
    // The transition covers 800..1100, so the slice has to show a picture at 850, before its own
    // start. The formula gives 850 - 1000 + 0 = -150, which must become 0.
    auto before = EditTransitionSlice::create(300, 800, "clip_box", QSizeF(1280, 720), nullptr, early);
    run(early->updateFrame(850));
    auto late = clip(0, 500, 900);
    run(late->updateFrame(400)); // source 1300, past the end of a 1 s clip
    settle(5);
    ASSERT_EQ(host->framePts.size(), 2u);
    EXPECT_EQ(host->framePts[0], 0);
    EXPECT_EQ(host->framePts[1], late->mediaInfo()->duration / 1000);
    EXPECT_GE(host->answeredPts[1], 900) << "the last frame";
}

// A position outside the slice closes the decoder, and coming back creates a second one, hence the
// count of 2. 1499 is the last millisecond inside 1000..1500.
TEST_F(VideoSliceTest, ClosesThePictureDecoderWhenThePositionLeavesAndReopensOnReturn) {
    auto slice = clip(1000, 500, 0);
    run(slice->updateFrame(1200));
    settle();
    EXPECT_EQ(host->openVideo.size(), 1u);
    ASSERT_TRUE(slice->videoDecoder());
    run(slice->updateFrame(400)); // outside, no transitions
    settle();
    EXPECT_TRUE(host->openVideo.empty());
    EXPECT_FALSE(slice->videoDecoder());
    run(slice->updateFrame(1499));
    settle();
    EXPECT_EQ(host->videoCreated, 2);
    EXPECT_EQ(host->openVideo.size(), 1u);
    run(slice->closeDecoder());
    settle();
    EXPECT_TRUE(host->openVideo.empty());
    EXPECT_TRUE(host->openAudio.empty());
}

// The transition covers 1400..1700 with the end excluded. 1650 is past the slice but still needs
// its picture, and 1700 needs it no longer. The count of 1 shows that the decoder was kept in
// between and not opened again.
TEST_F(VideoSliceTest, StaysOpenWhileAnActiveTransitionAtItsEdgeNeedsIt) {
    auto slice = clip(1000, 500, 0);
    auto after = EditTransitionSlice::create(300, 1400, "clip_box", QSizeF(1280, 720), slice, nullptr);
    run(slice->updateFrame(1450));
    run(slice->updateFrame(1650)); // after the slice, inside the transition
    settle();
    EXPECT_EQ(host->openVideo.size(), 1u);
    run(slice->updateFrame(1700)); // the transition has ended too
    settle();
    EXPECT_TRUE(host->openVideo.empty());
    EXPECT_EQ(host->videoCreated, 1);
}

// QCoro tasks start running when they are called, so three reads are under way before the first is
// awaited. They have to share one opening: a decoder for each would leave some that closeDecoder()
// does not reach.
TEST_F(VideoSliceTest, OverlappingFrameReadsOpenOneDecoder) {
    auto slice = clip(0, 900, 0);
    auto first = slice->updateFrame(100);
    auto second = slice->updateFrame(200);
    auto third = slice->_readFrame(300);
    run(std::move(first));
    run(std::move(second));
    run(std::move(third));
    settle();
    EXPECT_EQ(host->videoCreated, 1);
    EXPECT_EQ(host->openVideo.size(), 1u);
    EXPECT_EQ(host->framePts.size(), 3u) << "every request still reads its frame";
    run(slice->closeDecoder());
    settle();
    EXPECT_TRUE(host->openVideo.empty());
}

TEST_F(VideoSliceTest, ASliceRemovedWhileItsDecoderOpensLeavesNoDecoderOpen) {
    auto slice = clip(0, 900, 0);
    auto track = this->track(EditTrackType::video);
    // Holds back the host's answer, so that the slice can be removed while its decoder is still
    // being opened.
    host->holdVideoDecoders = true;
    stack.addGroup({std::make_shared<AddSliceChange>(project, track, slice)}); // starts a frame load
    settle();
    EXPECT_TRUE(host->framePts.empty()) << "the decoder is still opening";
    stack.addGroup({std::make_shared<RemoveSliceChange>(project, track, slice)});
    EXPECT_CONSISTENT(project);
    std::weak_ptr<EditVideoSlice> weak = slice;
    // Drops the test's own reference, so that the weak pointer can show whether anything else
    // still holds the slice.
    slice.reset();
    host->releaseVideoDecoders();
    // Wait for the creation first. No decoder is open before it either, so the next check alone
    // would pass before anything had happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->videoCreated == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->openVideo.empty(); }, 10000));
    EXPECT_TRUE(host->framePts.empty()) << "no frame is read for a closed decoder";
    // The undo history was given the slice by both changes, so it has to go before the slice can
    // be expected to be freed.
    stack.clearHistory();
    settle();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(host->openVideo.empty());
}

// The same file is opened twice with only pixelFormat changed, so the kind of frame asked for
// follows the media information. Format 1 asks for kind 1, and any other value for kind 2.
TEST_F(VideoSliceTest, RequestsTheFrameKindOfTheMedium) {
    auto slice = clip(0, 900, 0);
    const int kind = slice->mediaInfo()->pixelFormat == 1 ? 1 : 2;
    // A medium that says it is RGBA asks for RGBA frames.
    MediaInfo rgba = *slice->mediaInfo();
    rgba.pixelFormat = 1;
    auto rgbaSlice = std::make_shared<EditVideoSlice>(900, rgba, mediaFiles().video, 0);
    run(slice->updateFrame(100));
    run(rgbaSlice->updateFrame(100));
    settle(5);
    ASSERT_EQ(host->frameFormats.size(), 2u);
    EXPECT_EQ(host->frameFormats[0], kind);
    EXPECT_EQ(host->frameFormats[1], 1);
}

// The range 1000..1500 includes its start and excludes its end, so 1500 is hidden just as 999 is.
TEST_F(VideoSliceTest, VisibleExactlyInsideAndClearedOutside) {
    auto slice = clip(1000, 500, 0);
    slice->updateGraphicsVisible(1200);
    EXPECT_TRUE(slice->gsItem()->isVisible());
    slice->updateGraphicsVisible(1500);
    EXPECT_FALSE(slice->gsItem()->isVisible());
    slice->updateGraphicsVisible(999);
    EXPECT_FALSE(slice->gsItem()->isVisible());
}

// Without media information the slice still exists as an object with a name, taken from the path,
// but it has no size and never asks the host for a decoder, neither for pictures nor for sound.
TEST_F(VideoSliceTest, AMissingMediumShowsNothingAndGivesNoSound) {
    auto slice = std::make_shared<EditVideoSlice>(900, std::nullopt, "/nowhere/gone.mp4", 0);
    EXPECT_FALSE(slice->isExists());
    EXPECT_EQ(slice->originSize(), QSizeF(0, 0));
    run(slice->updateFrame(100));
    EXPECT_FALSE(run(slice->readAudioSamples(100, 100)));
    EXPECT_EQ(host->videoCreated + host->audioCreated, 0);
    EXPECT_EQ(slice->name(), "gone.mp4");
}

TEST_F(VideoSliceTest, SizeAndRotationFollowTheMedium) {
    const MediaInfo info = probe(mediaFiles().rotatedVideo);
    // Either direction of the quarter turn will do, since both swap the sides from 320x240 to
    // 240x320. The rotation is in radians, so 90 degrees gives about 1.5708.
    ASSERT_TRUE(info.rotate == 90 || info.rotate == 270) << info.rotate;
    auto turned = std::make_shared<EditVideoSlice>(900, info, mediaFiles().rotatedVideo, 0);
    EXPECT_EQ(turned->originSize(), QSizeF(240, 320));
    EXPECT_EQ(turned->gsItem()->size(), QSizeF(240, 320));
    EXPECT_NEAR(turned->sourceRotation(), info.rotate * 3.141592653589793 / 180, 1e-9);
    auto upright = clip(0, 900, 0);
    EXPECT_EQ(upright->sourceRotation(), 0);
    EXPECT_FALSE(turned->gsItem()->isVisible());
}

// Volume is kept within 0..128, so 200 becomes 128 and -5 becomes 0.
TEST_F(VideoSliceTest, VolumeIsClampedAndCopiesCarryTheSliceOver) {
    auto slice = clip(1000, 500, 200);
    slice->setVolume(200);
    EXPECT_EQ(slice->volume(), 128);
    slice->setVolume(-5);
    EXPECT_EQ(slice->volume(), 0);
    slice->setVolume(64);
    slice->setMute(true);
    slice->setName("renamed");
    slice->setBrightness(30);
    slice->setCropRect(CropRect{10, 10, 100, 100});
    // Reads a frame before copying, so that the original has used a decoder which the copy must
    // not take over.
    run(slice->updateFrame(1100));
    auto copy = std::dynamic_pointer_cast<EditVideoSlice>(slice->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->start(), 1000);
    EXPECT_EQ(copy->duration(), 500);
    EXPECT_EQ(copy->offset(), 200);
    EXPECT_EQ(copy->volume(), 64);
    EXPECT_TRUE(copy->mute());
    EXPECT_EQ(copy->name(), "renamed");
    EXPECT_EQ(copy->brightness(), 30);
    // The last two crop values are the far edges, not a size: 100 - 10 = 90.
    EXPECT_EQ(copy->cropRect().width(), 90);
    EXPECT_EQ(copy->mediaInfo()->handle, slice->mediaInfo()->handle);
    EXPECT_FALSE(copy->videoDecoder()) << "a copy opens its own decoders";
    EXPECT_NE(copy->gsItem()->address(), slice->gsItem()->address());
}

// Takes microseconds and gives whole frames of 1/30 s in milliseconds, rounded down. 1234567 holds
// 37 full frames, 1233.3 ms, so 1233. 34000 holds one, so 33, while 33000 falls just short of the
// first and gives 0.
TEST(MediaGrid, LengthOnTheFrameGrid) {
    EXPECT_EQ(mediaGridLength(10'000'000), 10'000);
    EXPECT_EQ(mediaGridLength(1'234'567), 1'233);
    EXPECT_EQ(mediaGridLength(34'000), 33);
    EXPECT_EQ(mediaGridLength(33'000), 0) << "shorter than one frame";
    EXPECT_EQ(mediaGridLength(0), 0);
}

TEST_F(VideoSliceTest, AMediumShorterThanOneFrameGivesNoSlice) {
    EditMediaData tiny(EditMaterialType::video, mediaFiles().video, probe(mediaFiles().video));
    // 20 ms is less than one frame of 33.3 ms, so the grid length is 0 and no slice is made. A
    // medium without any information gives none either.
    tiny.mediaInfo->duration = 20'000;
    EXPECT_FALSE(EditVideoSlice::fromMaterial(tiny));
    EditMediaData whole(EditMaterialType::video, mediaFiles().video, probe(mediaFiles().video));
    auto slice = EditVideoSlice::fromMaterial(whole, 700);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->duration(), mediaGridLength(whole.mediaInfo->duration));
    EXPECT_EQ(slice->start(), 700);
    EditMediaData unprobed(EditMaterialType::video, mediaFiles().video, MediaInfo());
    unprobed.mediaInfo.reset();
    EXPECT_FALSE(EditVideoSlice::fromMaterial(unprobed));
}

} // namespace
} // namespace tressel::test
