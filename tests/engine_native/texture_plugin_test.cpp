// The texture plugin: ids, frames from the engine, and the widget that shows them.
#include "engine_fixture.h"
#include "quelm_plugin/quelm_plugin.h"

#include <QApplication>
#include <QTest>

using namespace engine_test;

namespace {

// The frame only borrows the bytes of `px`, so the vector must outlive each use of the frame. Rows
// are packed without padding: a 4 x 2 picture has a stride of 16 bytes and needs 32 in all.
QuelmTextureFrame frameOf(const std::vector<uint8_t>& px, uint32_t w, uint32_t h) {
    return QuelmTextureFrame{w, h, w * 4, px.data()};
}

TEST(TexturePlugin, FramesReachTheirIdAndUnknownIdsAreIgnored) {
    const int64_t id = quelm_plugin::registerTexture();
    const int64_t other = quelm_plugin::registerTexture();
    EXPECT_NE(id, other);
    const int64_t handle = quelm_plugin::outputHandle(id);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(quelm_plugin::outputHandle(12345), 0);
    const auto red = solid(4, 2, {255, 0, 0, 255});
    QuelmTextureFrame f = frameOf(red, 4, 2);
    QuelmPluginCApiSetTexture(reinterpret_cast<void*>(handle), &f);
    QuelmPluginCApiSetTexture(reinterpret_cast<void*>(intptr_t{12345}), &f); // unknown: ignored
    QuelmPluginCApiSetTexture(reinterpret_cast<void*>(handle), nullptr);     // no frame: ignored
    // Three calls were made, but only the one with both a known handle and a frame counts.
    EXPECT_EQ(quelm_plugin::frameCount(id), 1u);
    EXPECT_EQ(quelm_plugin::frameCount(other), 0u);
    const QImage image = quelm_plugin::latestFrame(id);
    ASSERT_EQ(image.size(), QSize(4, 2));
    // The last column of the last row, bytes 28 to 31 of the source, so a wrong stride or a lost
    // row would show here.
    EXPECT_EQ(image.pixelColor(3, 1), QColor(255, 0, 0));
    EXPECT_TRUE(quelm_plugin::unregisterTexture(id));
    EXPECT_FALSE(quelm_plugin::unregisterTexture(id));
    QuelmPluginCApiSetTexture(reinterpret_cast<void*>(handle), &f); // after unregistering: ignored
    EXPECT_TRUE(quelm_plugin::latestFrame(id).isNull());
    quelm_plugin::unregisterTexture(other);
}

TEST(TexturePlugin, WidgetShowsTheLatestFrameOfAnEngineView) {
    setUpDevice();
    const int64_t id = quelm_plugin::registerTexture();
    quelm_plugin::QuelmTextureWidget widget(id);
    widget.resize(64, 48);
    widget.show();
    void* scene = createGsScene(64, 48);
    void* greenTex = solidTexture({0, 255, 0, 255});
    void* green = item(64, 48, greenTex);
    // The item must keep the texture alive by itself from here on, as the draw below still expects
    // green.
    destroyGsTexture(greenTex);
    gsSceneAddItem(scene, green);
    // The plugin's entry point is the view's callback and the handle its user pointer, so drawn
    // frames reach the id without glue code.
    void* view = createGsView(64, 48, reinterpret_cast<void*>(&QuelmPluginCApiSetTexture),
                              reinterpret_cast<void*>(quelm_plugin::outputHandle(id)));
    gsViewSetPreviewPadding(view, 0);
    gsViewSetScene(view, scene);
    gsViewAttach(view);
    gsDeviceDrawDisplay();
    // Checked before any events run: the frame has to arrive within the draw call itself.
    EXPECT_EQ(quelm_plugin::frameCount(id), 1u);
    QApplication::processEvents();
    const QImage shown = widget.grab().toImage();
    EXPECT_EQ(shown.pixelColor(32, 24), QColor(0, 255, 0));
    // A view whose texture was unregistered keeps drawing harmlessly.
    quelm_plugin::unregisterTexture(id);
    // The view still passes the old handle, so this draw must come before the detach to exercise a
    // stale one.
    gsDeviceDrawDisplay();
    gsViewDetach(view);
    destroyGsView(view);
    destroyGsItem(green);
    destroyGsScene(scene);
}

} // namespace
