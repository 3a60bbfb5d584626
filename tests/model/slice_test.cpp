// Slice base and graphics slices: the exact constant blocks, visibility at the slice's edges,
// the z bands of the kinds, and copying.
#include <cstring>
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/view_model/edit_transition_slice.h"

namespace tressel::test {
namespace {

// The offset is in bytes and is not checked, so four bytes must be left from there on. Copying the
// bytes avoids reading a float through a pointer that may not be aligned for it.
float floatAt(const QByteArray& bytes, int offset) {
    float value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

class SliceTest : public ModelTest {};

TEST_F(SliceTest, ImageConstantBlockHoldsOriginCropAndNeutralAdjustments) {
    auto slice = imageSlice(0, 5000, 640, 480);
    const QByteArray item = slice->itemConstants().bytes();
    const QByteArray preview = slice->cropPreviewConstants().bytes();
    // Fourteen floats of four bytes each. The size is asserted first because the loop below reads
    // the whole block.
    ASSERT_EQ(item.size(), 56);
    ASSERT_EQ(preview.size(), 56);
    // Source width and height, then the crop's left, top, width and height, then the adjustments
    // and the rotation. Without a crop, the crop covers the whole source.
    const float expected[14] = {640, 480, 0, 0, 640, 480, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(floatAt(item, i * 4), expected[i]) << "offset " << i * 4;
    // Without a crop the preview block differs from the item block only in offsets 24 to 48.
    EXPECT_EQ(item, preview);
}

TEST_F(SliceTest, AdjustmentsAreScaledIntoTheBlock) {
    auto slice = imageSlice(0, 5000, 640, 480);
    slice->setCropRect(CropRect{10, 20, 330, 260});
    slice->setTranslucent(0);
    slice->setContrast(50);
    slice->setBrightness(50);
    slice->setHighlight(-25);
    slice->setHue(10);
    slice->setTemperature(-50);
    slice->setSaturation(100);
    slice->setSourceRotation(1.5);
    slice->_updateConstantBuffer();

    const QByteArray item = slice->itemConstants().bytes();
    // The crop is given as edges but stored as a size: 330 - 10 = 320 and 260 - 20 = 240.
    // Highlight, hue, temperature and saturation are divided by 50, so -25 becomes -0.5 and 10
    // becomes 0.2. Contrast and brightness are both 50 yet land as 1.0 and 0.5, so they do not
    // share one scale.
    const float expected[14] = {640, 480, 10, 20, 320, 240, 1.0f, 1.0f, 0.5f, -0.5f, 0.2f, -1.0f, 2.0f, 1.5f};
    // Compared with a small tolerance, as scaled values such as 0.2 have no exact binary form.
    for (int i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(floatAt(item, i * 4), expected[i]) << "offset " << i * 4;

    // The crop editor sees the whole source, opaque and unadjusted, with the same rotation.
    const QByteArray preview = slice->cropPreviewConstants().bytes();
    const float whole[14] = {640, 480, 0, 0, 640, 480, 0, 0, 0, 0, 0, 0, 0, 1.5f};
    for (int i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(floatAt(preview, i * 4), whole[i]) << "offset " << i * 4;

    slice->setTranslucent(255);
    // The scale is inverted: 255 is stored as 0 and means opaque, while 0 was stored as 1. The
    // block is read without a call to _updateConstantBuffer in between, so the setter alone must
    // be enough.
    EXPECT_EQ(floatAt(slice->itemConstants().bytes(), 24), 0.0f);
}

TEST_F(SliceTest, TransitionBlockHoldsProgressAndAspect) {
    // The duration comes first, then the start: this transition runs from 3000 to 5000.
    auto transition = EditTransitionSlice::create(2000, 3000, "clip_box", QSizeF(1280, 720));
    const QByteArray block = transition->constantsAt(4000).bytes();
    ASSERT_EQ(block.size(), 8);
    // Progress is the elapsed share of the duration: (4000 - 3000) / 2000 = 0.5. The second value
    // is the width over the height, 1280 / 720.
    EXPECT_FLOAT_EQ(floatAt(block, 0), 0.5f);
    EXPECT_FLOAT_EQ(floatAt(block, 4), 1.7777778f);
}

TEST_F(SliceTest, VisibleExactlyInsideTheSlice) {
    auto slice = imageSlice(1000, 500);
    // The start belongs to the slice and the end does not: starting at 1000 and lasting 500, its
    // last visible position is 1499.
    const std::pair<std::int64_t, bool> cases[] = {{999, false}, {1000, true}, {1499, true}, {1500, false}};
    for (const auto& [t, visible] : cases) {
        slice->updateGraphicsVisible(t);
        EXPECT_EQ(slice->gsItem()->isVisible(), visible) << "at " << t;
    }
}

TEST_F(SliceTest, ZBandsOrderVideoBelowPicturesBelowText) {
    // Built in the opposite order of their bands.
    auto text = probe(EditSliceType::text, 0, 100);
    auto image = imageSlice(0, 100);
    auto video = probe(EditSliceType::video, 0, 100);
    EXPECT_LT(video->z(), image->z());
    EXPECT_LT(image->z(), text->z());
    // Each of these slices takes the next counter value when built, and its kind's band is added
    // on top. The video came last, so it holds the current value with no band, the image one less
    // and the text two less. Building another such slice before these checks would shift the
    // numbers.
    EXPECT_EQ(video->z(), EditSlice::zCounter());
    EXPECT_EQ(image->z(), EditSlice::zCounter() - 1 + EditSlice::kImageZBand);
    EXPECT_EQ(text->z(), EditSlice::zCounter() - 2 + EditSlice::kTextZBand);

    auto sound = std::make_shared<EditSlice>(0, 100);
    // A plain slice has no place in the drawing order: it reports -1 and ignores attempts to
    // change that.
    EXPECT_EQ(sound->z(), -1);
    sound->setZ(5);
    EXPECT_EQ(sound->z(), -1);
}

TEST_F(SliceTest, SelectionIsMirroredOntoTheItem) {
    auto slice = imageSlice(0, 100);
    slice->setSelected(true);
    EXPECT_TRUE(slice->gsItem()->isSelected());
    slice->setSelected(false);
    EXPECT_FALSE(slice->gsItem()->isSelected());
}

TEST_F(SliceTest, CopyingAnImageKeepsPictureAndLooksButGetsANewIdentity) {
    auto slice = imageSlice(700, 5000);
    // Set only so that the empty id of the copy, checked further down, proves that ids are not
    // copied.
    slice->setUuid("{00000000-0000-4000-8000-000000000000}");
    slice->setName("renamed.png");
    slice->setCropRect(CropRect{1, 2, 300, 400});
    slice->setTranslucent(100);
    slice->setHue(7);
    slice->setSaturation(-3);
    slice->gsItem()->setPos(10, -20);
    slice->gsItem()->setSize(320, 240);
    slice->gsItem()->setRotation(0.25);
    slice->gsItem()->setKeepAspect(true);

    auto copied = std::dynamic_pointer_cast<EditImageSlice>(slice->copy());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->image(), slice->image());
    EXPECT_EQ(copied->name(), "renamed.png");
    EXPECT_EQ(copied->start(), 700);
    EXPECT_EQ(copied->duration(), 5000);
    EXPECT_EQ(copied->cropRect(), slice->cropRect());
    EXPECT_EQ(copied->translucent(), 100);
    EXPECT_EQ(copied->hue(), 7);
    EXPECT_EQ(copied->saturation(), -3);
    // Comparing the whole block also covers the adjustments that are not checked one by one.
    EXPECT_EQ(copied->itemConstants().bytes(), slice->itemConstants().bytes());
    EXPECT_EQ(copied->gsItem()->pos(), QPointF(10, -20));
    EXPECT_EQ(copied->gsItem()->size(), QSizeF(320, 240));
    // Compared at float precision, so a rotation that passed through a float on its way still
    // matches.
    EXPECT_FLOAT_EQ(float(copied->gsItem()->rotation()), 0.25f);
    EXPECT_TRUE(copied->gsItem()->isKeepAspect());
    // The copy draws a new value from the counter, so it lies above its source.
    EXPECT_GT(copied->z(), slice->z());
    EXPECT_TRUE(copied->uuid().isEmpty());
    // Each slice needs an engine item of its own, otherwise moving the copy would move the source
    // as well.
    EXPECT_NE(copied->gsItem()->address(), slice->gsItem()->address());
}

TEST_F(SliceTest, CopyingATransitionGivesAPlainSlice) {
    auto transition = EditTransitionSlice::create(1000, 200, "clip_box", QSizeF(1280, 720));
    auto copied = transition->copy();
    // The copy loses its kind, its item and its shader, and only the time range survives. Code
    // that duplicates slices can't count on getting a working transition back.
    EXPECT_EQ(copied->type(), EditSliceType::unknow);
    EXPECT_EQ(copied->gsItem(), nullptr);
    EXPECT_EQ(copied->start(), 200);
    EXPECT_EQ(copied->duration(), 1000);
}

TEST_F(SliceTest, ImageWithoutPictureHasAnEmptyOrigin) {
    EditImageSlice slice(5000, nullptr, "/missing.png", 0);
    // A size of zero, not a default QSizeF, which would be -1 by -1 and compare unequal.
    EXPECT_EQ(slice.originSize(), QSizeF(0, 0));
    // The name is the last part of the path, and it is available although there is no picture.
    EXPECT_EQ(slice.name(), "missing.png");
    EXPECT_EQ(slice.type(), EditSliceType::image);
}

} // namespace
} // namespace tressel::test
