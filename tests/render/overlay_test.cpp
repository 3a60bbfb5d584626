// The overlay the preview render thread draws over a view, read back in the view's pixels:
// the frame, handles and rotate handle of a selected item upright and turned by a quarter, and
// the snap guides.
#include <QImage>
#include <cmath>
#include <numbers>

#include "quelm/quelm.h"
#include "quelm_plugin/quelm_plugin.h"
#include "render_support.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/asset_path.h"

namespace tressel::test {
namespace {

std::optional<quelm::GsTexture> solid(int r, int g, int b) {
    QByteArray pixels;
    for (int i = 0; i < 4; ++i) pixels.append(char(r)).append(char(g)).append(char(b)).append(char(255));
    return quelm::GsTexture::create(pixels, 2, 2, 8);
}

::testing::AssertionResult near(QImage picture, int x, int y, QColor expected, int tolerance = 12) {
    const QColor actual = picture.pixelColor(x, y);
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlack(0, 0, 0), kGrey(128, 128, 128);

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        auto id = channel.registerTexture();
        ASSERT_TRUE(id);
        textureId = *id;
        auto output = channel.output(textureId);
        ASSERT_TRUE(output);

        // An 800 x 800 canvas in a 400 x 400 view: preview scale 0.5. The item of 200 x 100
        // canvas pixels is 100 x 50 view pixels, centred on the view's centre (200, 200).
        scene = quelm::GsScene::create(800, 800);
        item = quelm::GsItem::create(200, 100);
        item.setShader(QStringLiteral("rgba"));
        item.setTexture(solid(128, 128, 128));
        item.setVisible(true);
        item.setSelected(true);
        scene.addItem(item);
        scene.sortItem();

        view = quelm::GsView::create(400, 400, *output);
        view.setBackgroundColor(0, 0, 0);
        view.setPreviewPadding(0);
        view.setClampX(NAN);
        view.setClampY(NAN);
        view.present();
        view.attach();
        view.setScene(scene);

        QImage rotate(assetPath(QStringLiteral("assets/images/preview/rotate.png")));
        ASSERT_FALSE(rotate.isNull());
        rotateColour = rotate.pixelColor(rotate.width() / 2, rotate.height() / 2);

        ASSERT_TRUE(finishes(manager.startPreview()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.previewThread()->hasThreadPort(); }, 5000));
    }

    void TearDown() override {
        EXPECT_TRUE(finishes(manager.stopPreview()));
        view.detach();
        view.destroy();
        item.destroy();
        scene.destroy();
        channel.unregisterTexture(textureId);
    }

    // A picture drawn wholly after the calls made so far.
    QImage freshPicture() {
        const auto seen = quelm_plugin::frameCount(textureId);
        manager.notifyRealTimePreview();
        EXPECT_TRUE(QTest::qWaitFor([&] { return quelm_plugin::frameCount(textureId) >= seen + 2; }, 10000));
        return quelm_plugin::latestFrame(textureId).convertToFormat(QImage::Format_RGB32);
    }

    quelm::MediaCore channel;
    std::int64_t textureId = 0;
    quelm::GsScene scene;
    quelm::GsItem item;
    quelm::GsView view;
    QColor rotateColour;
    RenderManager manager;
};

TEST_F(Overlay, SelectedItemUprightAndTurnedByAQuarter) {
    QImage upright = freshPicture();
    ASSERT_EQ(upright.size(), QSize(400, 400));
    EXPECT_TRUE(near(upright, 180, 190, kGrey));             // the item itself
    EXPECT_TRUE(near(upright, 150, 175, kRed));              // handle on the top-left corner
    EXPECT_TRUE(near(upright, 250, 225, kRed));              // handle on the bottom-right corner
    EXPECT_TRUE(near(upright, 250, 200, kRed));              // handle on the right midpoint
    EXPECT_TRUE(near(upright, 149, 188, kRed));              // left bar between two handles
    EXPECT_TRUE(near(upright, 175, 174, kRed));              // top bar between two handles
    EXPECT_TRUE(near(upright, 200, 155, rotateColour, 40));  // rotate handle 20 px above the top edge
    EXPECT_TRUE(near(upright, 200, 135, kBlack));            // nothing beyond it
    EXPECT_TRUE(near(upright, 200, 20, kBlack));             // no guide
    EXPECT_TRUE(near(upright, 20, 200, kBlack));

    item.setRotation(std::numbers::pi / 2);
    QImage turned = freshPicture();
    // Upright at x 175..225, y 150..250 now; its top edge faces right.
    EXPECT_TRUE(near(turned, 200, 240, kGrey));
    EXPECT_TRUE(near(turned, 225, 150, kRed));             // the top-left corner turned to the upper right
    EXPECT_TRUE(near(turned, 175, 250, kRed));             // the bottom-right corner turned to the lower left
    EXPECT_TRUE(near(turned, 224, 175, kRed));             // the top bar, now upright on the right side
    EXPECT_TRUE(near(turned, 245, 200, rotateColour, 40)); // rotate handle 20 px right of the top edge
    EXPECT_TRUE(near(turned, 200, 155, kGrey));            // where the rotate handle was: the item
    EXPECT_TRUE(near(turned, 150, 175, kBlack));           // where the corner handle was: background
    EXPECT_TRUE(near(turned, 265, 200, kBlack));
}

TEST_F(Overlay, GuidesAndUnselectedItems) {
    item.setSelected(false);
    view.setClampX(0);
    QImage picture = freshPicture();
    EXPECT_TRUE(near(picture, 200, 20, kGreen));  // vertical guide through the canvas centre
    EXPECT_TRUE(near(picture, 199, 390, kGreen)); // over the whole height
    EXPECT_TRUE(near(picture, 200, 190, kGreen)); // over the item
    EXPECT_TRUE(near(picture, 20, 200, kBlack));  // no horizontal guide
    EXPECT_TRUE(near(picture, 152, 177, kGrey));  // no frame or handle without selection
    EXPECT_TRUE(near(picture, 206, 155, kBlack)); // no rotate handle

    view.setClampX(NAN);
    view.setClampY(-50); // 50 view pixels above the centre
    picture = freshPicture();
    EXPECT_TRUE(near(picture, 20, 150, kGreen));
    EXPECT_TRUE(near(picture, 390, 149, kGreen));
    EXPECT_TRUE(near(picture, 200, 20, kBlack));
}

TEST_F(Overlay, EmptySceneShowsNoGuide) {
    scene.removeItem(item);
    view.setClampX(0);
    view.setClampY(0);
    QImage picture = freshPicture();
    EXPECT_TRUE(near(picture, 200, 20, kBlack));
    EXPECT_TRUE(near(picture, 20, 200, kBlack));
}

} // namespace
} // namespace tressel::test
