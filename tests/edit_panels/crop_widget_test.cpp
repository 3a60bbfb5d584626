// The "Image cropping" page offscreen over our engine: its own texture, view and scene of the
// source's size, the preview item it lends the slice, what a switch and a close give back,
// the keep-aspect radios, a drag through the overlay, and a box too small for the source.
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "panel_support.h"
#include "platform/quelm_plugin/quelm_plugin.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/widget/edit/media_crop_widget.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// The clip becomes the editing slice in SetUp, before any page exists, so a page built by make()
// opens on it. A test that wants another slice or a change to the clip can put it in before
// calling make().
class CropWidgetTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        clip = std::dynamic_pointer_cast<EditGraphicsSlice>(
            addMaterialSlice(readMaterial(panelFiles().video), project->videoTracks.front()));
        ASSERT_TRUE(clip);
        viewport.setEditingSlice(clip);
    }
    void TearDown() override {
        // The page was built on the project and the viewport, so it has to go before the base
        // class tears its setup down.
        crop.reset();
        PanelTest::TearDown();
    }

    // The default height leaves 222 pixels under the 30-pixel radio row, which makes a 16:9
    // picture about 395 wide. The short wait after the exposure runs the event loop so that posted
    // work gets done.
    void make(QSize size = {548, 252}) {
        crop = std::make_unique<MediaCropWidget>(project, viewport);
        crop->resize(size);
        crop->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(crop.get()));
        QTest::qWait(10);
    }
    // Widget sizes are whole pixels, so the ratio is slightly off: 395 / 222 is 1.779 against
    // 1.778. The callers allow 0.02 for this.
    static double aspect(const QWidget* w) { return double(w->width()) / w->height(); }

    // Sends the event straight to the overlay and returns once it is handled. As Qt expects, a
    // move names no button of its own, and buttons holds those still down after the event: the
    // left one for a press or a drag, none for a release or a hover.
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QWidget* overlay = crop->overlay();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, overlay->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(overlay, &event);
    }

    std::shared_ptr<EditGraphicsSlice> clip;
    std::unique_ptr<MediaCropWidget> crop;
};

TEST_F(CropWidgetTest, TheSourceShowsInAViewOfItsOwnThatASwitchAndACloseGiveBack) {
    make();
    ASSERT_TRUE(crop->textureId());
    // Copied because it is needed twice later: to show that a switch keeps the same texture, and
    // to look the texture up after the page is gone.
    const std::int64_t texture = *crop->textureId();
    ASSERT_TRUE(crop->gsScene());
    EXPECT_EQ(crop->gsScene()->size(), QSizeF(1920, 1080));
    ASSERT_TRUE(clip->cropPreviewItem());
    QWidget* box = crop->pictureBox();
    EXPECT_TRUE(box->isVisible());
    EXPECT_NEAR(aspect(box), 16.0 / 9, 0.02);
    EXPECT_EQ(box->height(), 252 - 30) << "below the radio row, as high as it may be";
    ASSERT_TRUE(crop->gsView());
    EXPECT_EQ(crop->gsView()->size(), QSizeF(box->size()));
    EXPECT_EQ(crop->gsView()->scene()->address(), crop->gsScene()->address());
    EXPECT_EQ(crop->overlay()->geometry(), box->rect());
    EXPECT_EQ(crop->gesture()->size(), QSizeF(box->size()));
    // The list covers the whole process, not just this page, so a count of 1 also shows that no
    // view was left over.
    ASSERT_EQ(quelm::GsView::activeViews().size(), 1u);

    // Another picture slice: the old one lends no item any more, the new one does.
    auto turned = std::dynamic_pointer_cast<EditGraphicsSlice>(
        addMaterialSlice(readMaterial(panelFiles().rotatedVideo), project->videoTracks.front(), 2000));
    viewport.setEditingSlice(turned);
    EXPECT_EQ(crop->slice(), turned);
    EXPECT_EQ(clip->cropPreviewItem(), nullptr);
    ASSERT_TRUE(turned->cropPreviewItem());
    EXPECT_EQ(crop->gsScene()->size(), QSizeF(1080, 1920));
    EXPECT_NEAR(aspect(box), 9.0 / 16, 0.02);
    // The view for the new size does not have to be there right after the switch. The wait
    // compares sizes because the old view alone would already satisfy a check for null.
    ASSERT_TRUE(waitUntil([&] { return crop->gsView() && crop->gsView()->size() == QSizeF(box->size()); }));
    EXPECT_EQ(quelm::GsView::activeViews().size(), 1u) << "the old view went";
    EXPECT_EQ(*crop->textureId(), texture) << "the texture stays";

    // Not a picture slice: the page keeps what it shows.
    viewport.setEditingSlice(nullptr);
    EXPECT_EQ(crop->slice(), turned);

    // From here on the page cannot be asked, so what it gave back is checked from outside: at the
    // slice, in the list of views and by the saved texture id.
    crop.reset();
    EXPECT_EQ(turned->cropPreviewItem(), nullptr);
    EXPECT_TRUE(quelm::GsView::activeViews().empty());
    EXPECT_EQ(quelm_plugin::outputHandle(texture), 0) << "the texture was given back";
}

TEST_F(CropWidgetTest, TheRadiosSetKeepAspectAtOnceWithoutAStepAndMarkTheProjectModified) {
    make();
    const quelm::GsItem* item = clip->gsItem();
    ASSERT_FALSE(item->isKeepAspect());
    EXPECT_TRUE(crop->fillButton()->isChosen());
    EXPECT_FALSE(crop->keepRateButton()->isChosen());
    // isChanged() is measured from the last mark(). Marking again before each check ties the
    // result to the click that follows, and undoCount() staying 0 shows that the project can be
    // modified with nothing to undo.
    stack.mark();

    QTest::mouseClick(crop->keepRateButton(), Qt::LeftButton);
    EXPECT_TRUE(item->isKeepAspect());
    EXPECT_TRUE(crop->keepRateButton()->isChosen());
    EXPECT_FALSE(crop->fillButton()->isChosen());
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_TRUE(stack.isChanged());

    stack.mark();
    QTest::mouseClick(crop->keepRateButton(), Qt::LeftButton);
    EXPECT_FALSE(stack.isChanged()) << "choosing the chosen one changes nothing";
    QTest::mouseClick(crop->fillButton(), Qt::LeftButton);
    EXPECT_FALSE(item->isKeepAspect());
    EXPECT_TRUE(stack.isChanged());
    EXPECT_EQ(stack.undoCount(), 0u);
}

// The first drag presses the centre while the crop is the whole source, so the slide has no room:
// the crop stays as it is, yet the drag is recorded, which is why the second one makes the count
// 2.
TEST_F(CropWidgetTest, ADragOverThePictureIsOneCropChange) {
    make();
    const QSizeF box = crop->pictureBox()->size();
    const QPointF centre(box.width() / 2, box.height() / 2);
    mouse(QEvent::MouseMove, centre, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    // The right side's handle is not under the pointer: the whole source cannot slide.
    mouse(QEvent::MouseMove, centre + QPointF(40, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre + QPointF(40, 0), Qt::NoButton);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(clip->cropRect(), (CropRect{0, 0, 1920, 1080}));

    // The right edge is drawn 4 pixels inside the overlay, so this is the middle of its handle;
    // the cross cursor confirms the hit before the press.
    const QPointF right(box.width() - 4, box.height() / 2);
    mouse(QEvent::MouseMove, right, Qt::NoButton);
    EXPECT_EQ(crop->overlay()->cursor().shape(), Qt::CrossCursor);
    mouse(QEvent::MouseButtonPress, right, Qt::LeftButton);
    mouse(QEvent::MouseMove, right - QPointF(100, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, right - QPointF(100, 0), Qt::NoButton);
    EXPECT_EQ(stack.undoCount(), 2u);
    // Same scale as in the gesture, from the real box width: for a box 395 wide it is 1920 / 387,
    // about 4.96, and 100 pixels to the left take off about 496 source pixels.
    const double sx = 1920 / (box.width() - 8);
    EXPECT_NEAR(clip->cropRect().right, 1920 - 100 * sx, 1e-6);
    // The overlay follows an undo at once.
    struct Paints : QObject {
        int count = 0;
        // Returning false lets the paint go on to the overlay; the filter merely counts.
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    crop->overlay()->installEventFilter(&paints);
    // Paints still due from the drag are let through first and the count is then reset, so a paint
    // seen below comes from the undo.
    QTest::qWait(20);
    paints.count = 0;
    stack.undo();
    EXPECT_EQ(clip->cropRect(), (CropRect{0, 0, 1920, 1080}));
    EXPECT_TRUE(waitUntil([&] { return paints.count > 0; }, 2000));
}

// Six pixels are less than the 8 the insets take, so there is no area to show the source in. The
// scene exists all the same; just the view waits for room. The press and move in between must
// leave both the crop and the history alone.
TEST_F(CropWidgetTest, ABoxTooSmallForTheSourceMakesNoViewUntilItGrows) {
    make({548, 36}); // 6 pixels below the radio row
    ASSERT_TRUE(crop->gsScene());
    EXPECT_EQ(crop->gsView(), nullptr);
    mouse(QEvent::MouseButtonPress, {5, 3}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {1, 1}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {1, 1}, Qt::NoButton);
    EXPECT_EQ(clip->cropRect(), (CropRect{0, 0, 1920, 1080}));
    EXPECT_EQ(stack.undoCount(), 0u);
    crop->resize(548, 252);
    EXPECT_TRUE(waitUntil([&] { return crop->gsView() != nullptr; }));
}

// The slice is set before make(), so the page opens on it and has no earlier picture to keep. No
// scene means no view and a hidden picture box, while the radios stay usable.
TEST_F(CropWidgetTest, ASliceWithoutASourceShowsTheRadiosAlone) {
    auto blank = std::make_shared<EditImageSlice>(5000, nullptr, QStringLiteral("/p/gone.png"), 0);
    viewport.setEditingSlice(blank);
    make();
    EXPECT_EQ(crop->gsScene(), nullptr);
    EXPECT_FALSE(crop->pictureBox()->isVisible());
    EXPECT_EQ(crop->gsView(), nullptr);
    EXPECT_TRUE(crop->keepRateButton()->isVisible());
    EXPECT_TRUE(crop->fillButton()->isVisible());
}

} // namespace
