// Lottie sticker slices against a fake host: the positions asked of the decoder, one decoder
// for overlapping requests, releases while a decoder opens, and what open() learns.
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>

#include "support/fake_dorv_host.h"
#include "model_support.h"
#include "support/run_task.h"
#include "tressel/ui/view_model/edit_svg_slice.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

using ::testing::_;
using ::testing::Return;

// One packed plane of four bytes a pixel: the default 4x2 frame has 16 bytes a row and 32 in all.
dorv::FrameAnswer bgraFrame(int width = 4, int height = 2) {
    dorv::FrameAnswer answer;
    answer.width = width;
    answer.height = height;
    answer.pixelFormat = dorv::kPixelBgra;
    answer.planes[0] = dorv::FramePlane{QByteArray(width * height * 4, '\x7f'), width, height, width * 4};
    return answer;
}

// The fake host logs what the slices ask of it, so tests compare positions and handles rather than
// pixels. The defaults from SetUp answer wherever a test sets no action of its own.
class LottieSliceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ON_CALL(*fake, readLottieFrame(_)).WillByDefault([this](const dorv::LottieFrameRequest& request) {
            positions.push_back(request.pos);
            return ready(std::optional<dorv::FrameAnswer>(bgraFrame()));
        });
        // Handles count up from 101, so decoders can be told apart and none gets 0, the value of a
        // failed creation.
        ON_CALL(*fake, createLottieDecoder(_)).WillByDefault([this](const QString&) { return ready(++handles); });
        ON_CALL(*fake, destroyLottieDecoder(_)).WillByDefault([this](int64_t handle) { destroyed.push_back(handle); });
    }

    // create() takes the height before the width, so this sticker is 40 wide and 30 high.
    EditSvgSlicePtr lottie(std::int64_t start, std::int64_t duration, std::int64_t loop, std::int64_t offset = 0) {
        auto slice = EditSvgSlice::create(duration, 30, 40, "spark", "/stickers/spark.json", start, loop, offset);
        settle(slice); // the first frame request of the constructor
        return slice;
    }
    // Lets host answers reach the slice's waiting requests.
    static void settle(const EditSvgSlicePtr& slice) {
        (void)QTest::qWaitFor([&] { return slice->lottieDecoder() != nullptr; }, 2000);
        // The wait above ends as soon as a decoder is there; this lets queued work run, so that a
        // late first request does not land in positions after a test clears it.
        QTest::qWait(5);
    }
    // A result of -1 means the update asked for no frame, as real positions run from 0 to 1.
    double positionAt(const EditSvgSlicePtr& slice, std::int64_t play) {
        positions.clear();
        runTask(slice->updateFrame(play));
        return positions.empty() ? -1.0 : positions.back();
    }

    ScopedFakeHost fake;
    std::vector<double> positions;
    std::vector<std::int64_t> destroyed;
    std::int64_t handles = 100;
};

TEST_F(LottieSliceTest, AsksTheDecoderForTheTimeWithinTheLoop) {
    auto slice = lottie(1000, 5000, 2000);
    ASSERT_TRUE(slice->lottieDecoder());
    EXPECT_TRUE(slice->lottieDecoder()->valid());
    // 500 ms into a 2000 ms loop is 0.25. After exactly one loop the position is 1.0, not 0, and
    // 2500 ms wraps to 500, giving 0.25 again. An offset of 300 puts the slice's first moment at
    // 300 / 2000.
    EXPECT_DOUBLE_EQ(positionAt(slice, 1500), 0.25);
    EXPECT_DOUBLE_EQ(positionAt(slice, 3000), 1.0);
    EXPECT_DOUBLE_EQ(positionAt(slice, 3500), 0.25);
    EXPECT_DOUBLE_EQ(positionAt(lottie(1000, 5000, 2000, 300), 1000), 0.15);
    // Unknown length: the first frame, never a division by zero.
    EXPECT_DOUBLE_EQ(positionAt(lottie(0, 5000, 0), 1234), 0.0);

    // Inside the transition after the slice's end the animation goes on.
    auto late = lottie(10000, 5000, 2000);
    // The slice ends at 15000 and the transition runs from 14500 to 15500. At 15200 the slice is
    // 5200 ms past its start, 1200 into the third loop, hence 1200 / 2000.
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), late));
    stack.add(std::make_shared<AddTransitionChange>(
        project, EditTransitionSlice::create(1000, 14500, "clip_box", QSizeF(1280, 720), late, nullptr)));
    EXPECT_DOUBLE_EQ(positionAt(late, 15200), 0.6);
}

TEST_F(LottieSliceTest, LeavingTheSliceReleasesTheDecoderAndComingBackOpensANewOne) {
    auto slice = lottie(1000, 5000, 2000);
    const std::int64_t first = slice->lottieDecoder()->_handle;
    // The slice covers 1000 to 6000, so 7000 lies outside it and 2000 inside again.
    runTask(slice->updateFrame(7000));
    EXPECT_FALSE(slice->lottieDecoder());
    EXPECT_EQ(destroyed, std::vector<std::int64_t>{first});
    runTask(slice->updateFrame(2000));
    ASSERT_TRUE(slice->lottieDecoder());
    EXPECT_NE(slice->lottieDecoder()->_handle, first);
}

TEST_F(LottieSliceTest, OverlappingRequestsOpenOneDecoderAndAReleaseDuringTheOpenWins) {
    QPromise<std::int64_t> opening;
    opening.start();
    // The future stays unfinished until the test completes the promise, so both requests wait on
    // one creation; WillOnce fails the test if a second is asked for.
    EXPECT_CALL(*fake, createLottieDecoder(_)).WillOnce(Return(opening.future()));
    auto slice = EditSvgSlice::create(5000, 30, 40, "spark", "/stickers/spark.json", 0, 2000);
    auto second = slice->updateFrame(500); // overlaps the constructor's request
    opening.addResult(7);
    opening.finish();
    runTask(std::move(second));
    ::testing::Mock::VerifyAndClearExpectations(&*fake);
    ASSERT_TRUE(slice->lottieDecoder());
    EXPECT_EQ(slice->lottieDecoder()->_handle, 7);

    // Removed while its next decoder opens: the decoder is released as soon as it arrives.
    runTask(slice->closeDecoder());
    QPromise<std::int64_t> reopening;
    reopening.start();
    EXPECT_CALL(*fake, createLottieDecoder(_)).WillOnce(Return(reopening.future()));
    auto request = slice->updateFrame(600);
    // There is no decoder to close yet, so the release has to be remembered until handle 8
    // arrives.
    slice->closeDecoderAsync();
    reopening.addResult(8);
    reopening.finish();
    runTask(std::move(request));
    QTest::qWait(5);
    EXPECT_FALSE(slice->lottieDecoder());
    EXPECT_EQ(destroyed, (std::vector<std::int64_t>{7, 8}));
}

TEST_F(LottieSliceTest, NoDecoderFromTheHostGivesNoFrames) {
    EXPECT_CALL(*fake, createLottieDecoder(_)).WillOnce(Return(ready<std::int64_t>(0)));
    EXPECT_CALL(*fake, readLottieFrame(_)).Times(0);
    auto slice = lottie(0, 5000, 2000);
    // Handle 0 still leaves a decoder object in place, marked invalid; its presence is what keeps
    // later updates from asking the host again.
    ASSERT_TRUE(slice->lottieDecoder());
    EXPECT_FALSE(slice->lottieDecoder()->valid());
    runTask(slice->updateFrame(100)); // the invalid decoder stays: no second creation
}

TEST_F(LottieSliceTest, OpenLearnsLengthAndRoundedSizeThroughADecoderItDoesNotKeep) {
    auto slice = lottie(0, 5000, 0);
    const auto kept = slice->lottieDecoder();
    EXPECT_CALL(*fake, readLottieDuration(_)).WillOnce(Return(std::optional<std::int64_t>(3200)));
    EXPECT_CALL(*fake, readLottieSize(_)).WillOnce(Return(std::optional<dorv::LottieSizeAnswer>({100, 50})));
    // Earlier releases are forgotten, so the count below is that of open() alone.
    destroyed.clear();
    runTask(slice->open());
    EXPECT_EQ(slice->animationDuration(), 3200);
    EXPECT_EQ(slice->originSize(), QSizeF(100, 50));
    EXPECT_TRUE(slice->isExists());
    EXPECT_EQ(slice->lottieDecoder(), kept);
    EXPECT_EQ(destroyed.size(), 1u) << "open's own decoder is released";

    EXPECT_CALL(*fake, createLottieDecoder(_)).WillOnce(Return(ready<std::int64_t>(0)));
    runTask(slice->open());
    // A failed open also drops the 3200 learned before instead of keeping a stale length.
    EXPECT_EQ(slice->animationDuration(), 0);
    EXPECT_FALSE(slice->isExists());
}

TEST_F(LottieSliceTest, CopyHasTheSameLoopSizeAndOffsetAndItsOwnDecoder) {
    auto slice = lottie(200, 3000, 1500, -40);
    // A negative offset is raised to 0; a positive one is then set so that the copy has a value to
    // carry over.
    EXPECT_EQ(slice->offset(), 0);
    slice->setOffset(250);
    auto copy = std::dynamic_pointer_cast<EditSvgSlice>(slice->copy());
    ASSERT_TRUE(copy);
    settle(copy);
    EXPECT_EQ(copy->animationDuration(), 1500);
    EXPECT_EQ(copy->originSize(), QSizeF(40, 30));
    EXPECT_EQ(copy->offset(), 250);
    ASSERT_TRUE(copy->lottieDecoder());
    EXPECT_NE(copy->lottieDecoder(), slice->lottieDecoder());
}

} // namespace
} // namespace tressel::test
