// End to end through the bindings and our engine: what the program's calls draw, read back as
// NV12 frames from a raw output and as view pictures through the texture channel.
#ifdef QUELM_HAVE_ENGINE
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "mock_engine.h"
#include "quelm/quelm.h"
#include "quelm_plugin.h"

using namespace quelm;

namespace {

// A render thread as the program runs one: bind, open the thread's context, work, close it.
void onEngineThread(const std::function<void()>& body) {
    mock::onFreshThread([&] {
        MediaCore::ensureInitialized();
        GsDevice::createGsDevice();
        GsDevice::initThreadContext();
        // A throwing body must still close the context on the thread that opened it; the rethrow
        // then lets onFreshThread carry the exception to the test. A failed gtest ASSERT inside
        // the body only returns from it, so that path reaches the normal close below.
        try {
            body();
        } catch (...) {
            GsDevice::uninitThreadContext();
            throw;
        }
        GsDevice::uninitThreadContext();
    });
}

// Builds four identical opaque pixels of 4 bytes, 16 bytes in all; the last argument, 8, is one
// row of 2 pixels.
std::optional<GsTexture> solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    QByteArray pixels;
    for (int i = 0; i < 4; ++i) pixels.append(char(r)).append(char(g)).append(char(b)).append(char(255));
    return GsTexture::create(pixels, 2, 2, 8);
}

// Until a callback arrives, `calls` is 0, `pts` is -1 and the planes are empty, so check `calls`
// before using lumaAt, which does no range check. Both planes are stored without row padding.
struct Frame {
    std::uint32_t width = 0, height = 0;
    std::int64_t pts = -1;
    std::vector<std::uint8_t> y, uv;
    int calls = 0;
    std::uint8_t lumaAt(int x, int row) const { return y[std::size_t(row) * width + x]; }
};

// One raw output frame of the scene, copied out of the frame callback.
Frame renderFrame(const GsScene& scene, std::uint32_t width, std::uint32_t height, std::uint64_t pts) {
    Frame frame;
    GsOutputRaw raw = GsOutputRaw::create(scene, width, height);
    // The callback writes into the local `frame` by reference, so the output has to be stopped
    // before this function returns.
    raw.start([&](const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv, std::int32_t uvStride,
                  std::uint32_t w, std::uint32_t h, std::int64_t framePts) {
        ++frame.calls;
        frame.width = w;
        frame.height = h;
        frame.pts = framePts;
        frame.y.resize(std::size_t(w) * h);
        // Rows are copied one by one because the source stride may be larger than the width, while
        // the copy is packed tightly.
        for (std::uint32_t row = 0; row < h; ++row) std::copy_n(y + row * yStride, w, frame.y.begin() + row * w);
        // NV12 has half as many chroma rows, but each holds interleaved U and V bytes, so a row is
        // still `w` bytes: a 64 x 32 frame gives 64 * 16 = 1024 bytes.
        frame.uv.resize(std::size_t(w) * (h / 2));
        for (std::uint32_t row = 0; row < h / 2; ++row)
            std::copy_n(uv + row * uvStride, w, frame.uv.begin() + row * w);
    });
    GsDevice::handleFiler();
    GsDevice::outputFrame(pts);
    raw.stop();
    raw.destroy();
    return frame;
}

} // namespace

TEST(EnginePixels, RedCanvasReachesTheFrameCallbackAsBt709LimitedNv12) {
    onEngineThread([] {
        GsScene scene = GsScene::create(64, 32);
        GsItem item = GsItem::create(64, 32);
        item.setShader("rgba");
        item.setTexture(solid(255, 0, 0));
        item.setVisible(true);
        scene.addItem(item);
        scene.sortItem();
        Frame frame = renderFrame(scene, 64, 32, 123456);
        ASSERT_EQ(frame.calls, 1);
        EXPECT_EQ(frame.width, 64u);
        EXPECT_EQ(frame.height, 32u);
        EXPECT_EQ(frame.pts, 123456);
        // BT.709 limited range puts pure red at Y = 16 + 219 * 0.2126, about 63, with U about 102
        // and V at 240; the tolerance of 2 leaves room for rounding.
        EXPECT_NEAR(frame.lumaAt(32, 16), 63, 2);
        // Chroma row 8 covers luma rows 16 and 17, and byte 32 starts the pair for columns 32 and
        // 33; the even byte is U and the odd one V.
        EXPECT_NEAR(frame.uv[8 * 64 + 32], 102, 2);     // U of the pair at the centre
        EXPECT_NEAR(frame.uv[8 * 64 + 32 + 1], 240, 2); // V
        // Nothing started: a later frame output calls no consumer.
        GsDevice::outputFrame(1);
    });
}

TEST(EnginePixels, SolidItemAndItsRotationLandWhereTheCanvasCoordinatesSay) {
    onEngineThread([] {
        GsScene scene = GsScene::create(64, 64);
        GsItem item = GsItem::create(32, 32);
        item.setShader("rgba");
        {
            auto white = solid(255, 255, 255);
            item.setTexture(white);
        } // the item keeps drawing a texture whose handle is gone
        item.setVisible(true);
        scene.addItem(item);
        scene.sortItem();

        // Takes positions relative to the canvas centre, with y growing downwards. White has a
        // luma of 235 and the empty canvas is dark, so 200 separates them clearly.
        auto inside = [](const Frame& f, int x, int y) { return f.lumaAt(32 + x, 32 + y) > 200; };
        Frame upright = renderFrame(scene, 64, 64, 0);
        EXPECT_TRUE(inside(upright, 0, 0));
        // The 32-unit square reaches 16 units from the centre each way, so 13 is inside it and 20
        // is outside.
        EXPECT_TRUE(inside(upright, 13, 13));  // near a corner of the square
        EXPECT_FALSE(inside(upright, 0, 20));  // below its lower edge
        EXPECT_FALSE(inside(upright, -30, -30));

        // At 45 degrees the corners point along the axes, 16 * 1.414 = 22.6 units out, while the
        // sides face the diagonals at 16 units. The point (13, 13) is 18.4 units out on a
        // diagonal, so it is now outside.
        item.setRotation(std::numbers::pi / 4);
        EXPECT_NEAR(item.rotation(), std::numbers::pi / 4, 1e-6);
        Frame turned = renderFrame(scene, 64, 64, 0);
        EXPECT_TRUE(inside(turned, 0, 0));
        EXPECT_TRUE(inside(turned, 0, 20));    // the diamond's lower tip reaches 22.6 units
        EXPECT_FALSE(inside(turned, 13, 13));  // a corner of the upright square is now outside

        // With the rotation back at 0, the square spans x from -32 to 0: -30 is inside and 4 is
        // outside.
        item.setPos(-16, 0); // the centre moves left by 16 canvas units
        item.setRotation(0);
        Frame moved = renderFrame(scene, 64, 64, 0);
        EXPECT_TRUE(inside(moved, -30, 0));
        EXPECT_FALSE(inside(moved, 4, 0));
        scene.removeItem(item);
    });
}

// The channel texture is registered outside the render thread, and its output is handed to the
// view as the place to present. The picture is read back only after onEngineThread has joined that
// thread, so drawing has finished by then.
TEST(EnginePixels, ViewPictureDrawnThroughTheDrawFunctionReachesTheChannelsTexture) {
    MediaCore channel;
    std::optional<std::int64_t> textureId = channel.registerTexture();
    ASSERT_TRUE(textureId);
    std::optional<std::int64_t> output = channel.output(*textureId);
    ASSERT_TRUE(output);

    onEngineThread([&] {
        GsScene scene = GsScene::create(64, 64);
        GsItem item = GsItem::create(64, 64);
        item.setShader("rgba");
        item.setTexture(solid(255, 0, 0));
        item.setVisible(true);
        item.setSelected(true);
        scene.addItem(item);
        scene.sortItem();

        // A 64 x 64 scene in a 64 x 32 view is limited by height, giving a scale of 32 / 64 = 0.5.
        // The scene then fills a centred 32 x 32 square, columns 16 to 47, with the blue
        // background showing on both sides.
        GsView view = GsView::create(64, 32, *output);
        view.setBackgroundColor(0, 0, 1);
        // Padding would shrink the scene further, and the expected scale of 0.5 and the sampled
        // pixels would no longer hold.
        view.setPreviewPadding(0);
        view.present();
        view.attach();
        view.setScene(scene);
        std::optional<GsTexture> green = solid(0, 255, 0);

        int callbacks = 0;
        // The lambda captures `green` and `callbacks` by reference, so it must be unset before
        // either goes out of scope. It receives the view as an address and wraps it in a handle of
        // its own.
        GsView::setDrawFunction([&](std::uintptr_t address) {
            GsView drawing(address);
            ++callbacks;
            std::optional<GsScene> shown = drawing.scene();
            if (!shown) return;
            QSizeF size = shown->size();
            double scale = drawing.previewScale();
            drawing.drawScene(std::uint32_t(size.width() * scale), std::uint32_t(size.height() * scale));
            QSizeF viewSize = drawing.size();
            // The overlay is placed in view coordinates, so the viewport has to span the whole 64
            // x 32 view rather than the 32 x 32 scene area.
            GsContext::setViewport(std::uint32_t(viewSize.width()), std::uint32_t(viewSize.height()));
            if (GsContext::bindShader()) {
                green->bindShaderResource();
                for (GsItem& listed : shown->items()) {
                    // Position (0, 0) is the centre of the view, so the 8 x 8 rectangle covers
                    // columns 28 to 35 and rows 12 to 19.
                    if (listed.isSelected()) GsContext::drawRect({0, 0}, {8, 8}, viewSize, 0);
                    listed.destroy();
                }
                green->unbindShaderResource();
                GsContext::unbindShader();
            }
            // These calls give up the handles obtained inside the callback; the outer `view` is
            // still used after the drawing.
            shown->destroy();
            drawing.destroy();
        });
        {
            GsDeviceLock lock;
            GsDevice::handleFiler();
            GsDevice::outputFrame(0);
            GsDevice::drawDisplay();
        }
        EXPECT_EQ(callbacks, 1);
        EXPECT_NEAR(view.previewScale(), 0.5, 1e-6);
        // Unset while the captured variables still exist, and before the view is taken down.
        GsView::setDrawFunction(nullptr);
        view.detach();
        view.destroy();
    });

    EXPECT_GE(quelm_plugin::frameCount(*textureId), 1u);
    QImage picture = quelm_plugin::latestFrame(*textureId).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(64, 32));
    // Compares the colour channels only, ignoring alpha, and accepts a difference of up to 7 in
    // each.
    auto near = [](QRgb pixel, int r, int g, int b) {
        return std::abs(qRed(pixel) - r) < 8 && std::abs(qGreen(pixel) - g) < 8 && std::abs(qBlue(pixel) - b) < 8;
    };
    EXPECT_TRUE(near(picture.pixel(20, 4), 255, 0, 0)) << std::hex << picture.pixel(20, 4);  // the scene at half scale
    EXPECT_TRUE(near(picture.pixel(4, 16), 0, 0, 255)) << std::hex << picture.pixel(4, 16);  // background beside it
    EXPECT_TRUE(near(picture.pixel(32, 16), 0, 255, 0)) << std::hex << picture.pixel(32, 16); // overlay at the centre
    EXPECT_TRUE(channel.unregisterTexture(*textureId));
}

TEST(EnginePixels, MixerThroughTheBindingsFillsTheWholeBlock) {
    onEngineThread([] {
        BlockingAudioMixer mixer = BlockingAudioMixer::create();
        std::int64_t a = mixer.addChannel(), b = mixer.addChannel();
        // The sizes passed below are in bytes, two per sample. Filling `out` with 77 shows that
        // the mixer writes the whole block: a tail left untouched would read 77 instead of 0.
        std::vector<std::int16_t> one(100, 1000), two(50, 2000), out(200, 77);
        mixer.pushSample(a, one.data(), std::uint32_t(one.size() * 2), 100);
        mixer.pushSample(b, two.data(), std::uint32_t(two.size() * 2), 50);
        mixer.mix(out.data(), std::uint32_t(out.size() * 2));
        EXPECT_EQ(out[0], 2000);   // 1000 + 2000 at half volume
        EXPECT_EQ(out[60], 1000);  // only the first channel reaches this far
        EXPECT_EQ(out[150], 0);    // silence where nothing was pushed
        mixer.destroy();
    });
}
#endif
