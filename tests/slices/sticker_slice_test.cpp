// Sticker slices: the GIF frames shown over the animation's loop, inside the slice and the
// transitions at its edges, and the sticker's geometry and copies.
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model_support.h"
#include "slice_fixtures.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

// Writes a fresh two-frame GIF for each test. One pass of it takes 100 + 100 = 200 ms, the loop
// that most tests hand to gif().
class StickerSliceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Two frames of 100 ms: red, then blue.
        gifPath = writeFile(dir, "star.gif", tinyGif(8, 6, {{Qt::red, 10}, {Qt::blue, 10}}));
    }

    // The height goes in before the width, so 6, 8 makes a sticker 8 wide and 6 high.
    EditGifSlicePtr gif(std::int64_t start, std::int64_t duration, std::int64_t loop, std::int64_t offset = 0) {
        return EditGifSlice::create(duration, 6, 8, "star", gifPath, start, loop, offset);
    }

    // Deletes its files when the fixture is destroyed, so gifPath holds for the length of one
    // test.
    QTemporaryDir dir;
    QString gifPath;
};

TEST(GifSticker, LoopTimeWrapsAndALoopOfZeroShowsTheStart) {
    struct Case {
        std::int64_t t, loop, expected;
    } cases[] = {
        {500, 2000, 500},  {2000, 2000, 2000}, // the loop's end itself stays
        {2500, 2000, 500}, {5200, 2000, 1200}, {-30, 2000, 0},
        {700, 0, 0},       {700, -5, 0}, // no length yet: the first frame, no division
    };
    // A time of 5200 in a loop of 2000 leaves 1200 after two passes, and a negative time counts as
    // 0.
    for (const auto& c : cases) EXPECT_EQ(EditGifSlice::loopTime(c.t, c.loop), c.expected) << c.t << " in " << c.loop;
}

TEST(GifSticker, FrameShownIsTheFirstWhoseEndLiesAfterTheTime) {
    // The frames end at 100, 200 and 250. A time equal to an end belongs to the next frame, and
    // from 250 on the last frame stays. An empty list has no frame to show and answers -1.
    const QList<GifStickerFrame> frames{{QImage(), 100}, {QImage(), 100}, {QImage(), 50}};
    struct Case {
        std::int64_t time;
        int index;
    } cases[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {249, 2}, {250, 2}, {900, 2}};
    for (const auto& c : cases) EXPECT_EQ(EditGifSlice::frameIndexAt(frames, c.time), c.index) << c.time;
    EXPECT_EQ(EditGifSlice::frameIndexAt({}, 0), -1);
}

TEST_F(StickerSliceTest, DecodesTheFixtureAndLearnsItsLengthAndSize) {
    const auto frames = EditGifSlice::decodeGifFile(gifPath);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].durationMs, 100);
    EXPECT_EQ(frames[0].image.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(frames[1].image.pixelColor(3, 3), QColor(Qt::blue));

    // Read from a project file: no length or size until open().
    auto slice = EditGifSlice::create(3000, 0, 0, "star", gifPath, 0, 0);
    EXPECT_FALSE(slice->isExists());
    // Blocks until the coroutine has finished, so the length and size are there for the next
    // lines.
    QCoro::waitFor(slice->open());
    EXPECT_EQ(slice->animationDuration(), 200);
    EXPECT_EQ(slice->originSize(), QSizeF(8, 6));
    EXPECT_TRUE(slice->isExists());

    // For a file that is not there open() still completes; the slice then counts as not existing
    // and shows no frame.
    auto missing = EditGifSlice::create(3000, 0, 0, "gone", dir.filePath("gone.gif"), 0, 0);
    QCoro::waitFor(missing->open());
    EXPECT_FALSE(missing->isExists());
    QCoro::waitFor(missing->updateFrame(0));
    EXPECT_EQ(missing->shownFrame(), -1);
}

TEST_F(StickerSliceTest, ShowsTheFrameOfTheAnimationTimeLoopedOverItsLength) {
    // The slice covers 1000 to 6000. Play time 1399 is 399 into it and so 199 into the second
    // pass, the blue frame; 5999 lands at 199 of the last pass. The end, 6000, is already outside.
    auto slice = gif(1000, 5000, 200);
    EXPECT_EQ(slice->type(), EditSliceType::image);
    EXPECT_EQ(slice->gsItem()->size(), QSizeF(8, 6));
    EXPECT_EQ(slice->shownFrame(), 0) << "the first frame is asked for at construction";
    struct Case {
        std::int64_t play;
        int frame;
    } cases[] = {{1000, 0}, {1150, 1}, {1250, 0}, {1399, 1}, {5999, 1}, {3000, 0}};
    for (const auto& c : cases) {
        QCoro::waitFor(slice->updateFrame(c.play));
        EXPECT_EQ(slice->shownFrame(), c.frame) << c.play;
    }
    // Leaving the slice empties the item; the next frame request shows one again.
    QCoro::waitFor(slice->updateFrame(6000));
    EXPECT_EQ(slice->shownFrame(), -1);
    QCoro::waitFor(slice->updateFrame(1100));
    EXPECT_EQ(slice->shownFrame(), 1);

    // The slice's first instant is already 150 into the loop, where the second frame is due.
    auto offset = gif(1000, 5000, 200, 150);
    QCoro::waitFor(offset->updateFrame(1000));
    EXPECT_EQ(offset->shownFrame(), 1) << "the offset shifts the animation";
    // A loop of length 0 shows the first frame instead of dividing by zero.
    auto unopened = gif(0, 5000, 0);
    QCoro::waitFor(unopened->updateFrame(4321));
    EXPECT_EQ(unopened->shownFrame(), 0);
}

// The slice ends at 15000 but its transition runs from 14500 to 15500, so frames go on until then:
// 5150 is 25 loops of 200 plus 150. Both go in through changes, so that the transition belongs to
// the slice in the model when updateFrame() looks for it.
TEST_F(StickerSliceTest, GoesOnInsideTheTransitionAfterItsEnd) {
    auto slice = gif(10000, 5000, 200);
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), slice));
    auto after = EditTransitionSlice::create(1000, 14500, "clip_box", QSizeF(1280, 720), slice, nullptr);
    stack.add(std::make_shared<AddTransitionChange>(project, after));
    QCoro::waitFor(slice->updateFrame(15150)); // animation time 5150: 150 into a loop
    EXPECT_EQ(slice->shownFrame(), 1);
    QCoro::waitFor(slice->updateFrame(15600));
    EXPECT_EQ(slice->shownFrame(), -1) << "past the transition";
}

// The copy has the loop length and size without an open() of its own, and it gets a higher z than
// the slice it came from.
TEST_F(StickerSliceTest, NegativeOffsetIsStoredAsZeroAndCopiesKeepEverything) {
    auto slice = gif(500, 4000, 200, -300);
    EXPECT_EQ(slice->offset(), 0);
    slice->setOffset(120);
    slice->gsItem()->setPos(QPointF(30, 40));
    slice->setHue(12);
    slice->setName("renamed");
    auto copy = std::dynamic_pointer_cast<EditGifSlice>(slice->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->offset(), 120);
    EXPECT_EQ(copy->animationDuration(), 200);
    EXPECT_EQ(copy->originSize(), QSizeF(8, 6));
    EXPECT_EQ(copy->path(), gifPath);
    EXPECT_EQ(copy->name(), "renamed");
    EXPECT_EQ(copy->hue(), 12);
    EXPECT_EQ(copy->gsItem()->pos(), QPointF(30, 40));
    EXPECT_GT(copy->z(), slice->z());
}

} // namespace
} // namespace tressel::test
