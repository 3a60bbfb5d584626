// The two callbacks from the engine: the view draw function and the raw output's frame consumer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mock_engine.h"
#include "quelm/quelm.h"

using namespace quelm;

TEST(EngineCallbacks, DrawFunctionRegistrationPassesOneNativeEntryOrZero) {
    mock::onBoundThread([] {
        char entry[64], none[64];
        // The entry address varies between runs, so both expected lines are formatted here in the
        // way the mock logs them.
        std::snprintf(entry, sizeof entry, "gsViewSetDrawFunction(%p)", reinterpret_cast<void*>(GsView::drawCallbackAddress()));
        std::snprintf(none, sizeof none, "gsViewSetDrawFunction(%p)", static_cast<void*>(nullptr));
        GsView::setDrawFunction([](std::uintptr_t) {});
        GsView::setDrawFunction(nullptr);
        // A different function is set this time, yet the engine must see the same native entry
        // again. The wrapper keeps the function on its own side and registers one fixed address,
        // or null for none.
        GsView::setDrawFunction([](std::uintptr_t) {});
        EXPECT_EQ(mock::count(entry), 2);
        EXPECT_EQ(mock::count(none), 1);
    });
}

TEST(EngineCallbacks, DrawFunctionRunsInsideDrawDisplayAndReleasesWhatItGot) {
    mock::onBoundThread([] {
        GsScene scene = GsScene::create(1280, 720);
        GsItem item = GsItem::create(10, 10);
        scene.addItem(item);
        GsView view = GsView::create(640, 360, 1);
        view.setScene(scene);
        view.present();
        view.attach();
        // The second view is attached without a scene, so the draw function also runs through its
        // early return.
        GsView bare = GsView::create(8, 8, 2);
        bare.attach();
        // Taken before drawing, to compare with the number of objects that still have a reference
        // afterwards.
        const int live = mock::live();

        int drawn = 0, withoutScene = 0;
        GsView::setDrawFunction([&](std::uintptr_t address) {
            // The mock adds a reference to each view before it passes the address on, and this
            // handle takes that reference over. It is given back by destroy below or, on the early
            // return, by the destructor.
            GsView drawing(address);
            ++drawn;
            std::optional<GsScene> shown = drawing.scene();
            if (!shown) {
                ++withoutScene;
                return;
            }
            QSizeF size = shown->size();
            double scale = drawing.previewScale();
            // The mock's preview scale is 0.5, so a 1280 by 720 scene is drawn at 640 by 360.
            drawing.drawScene(std::uint32_t(size.width() * scale), std::uint32_t(size.height() * scale));
            // The scene and each listed item came with a reference of their own, separate from the
            // handles outside this function, so they are released here.
            for (GsItem& listed : shown->items()) listed.destroy();
            shown->destroy();
            drawing.destroy();
        });
        GsDevice::drawDisplay();
        EXPECT_EQ(drawn, 2);
        EXPECT_EQ(withoutScene, 1);
        EXPECT_EQ(mock::count("gsViewDrawScene(640,360)"), 1);
        EXPECT_EQ(mock::live(), live);
        EXPECT_EQ(GsView::activeViews().size(), 2u); // the short-lived handles are gone again
        EXPECT_EQ(mock::badReleases(), 0);
    });
}

TEST(EngineCallbacks, DrawFunctionErrorReachesTheCallerOfDrawDisplayAfterTheEngineReturned) {
    mock::onBoundThread([] {
        GsView view = GsView::create(4, 4, 1);
        view.attach();
        bool fail = true;
        // The throw passes the destructor of the drawing handle, which gives back the view's
        // reference. The flag is captured by reference, so the same registered function can
        // succeed later.
        GsView::setDrawFunction([&](std::uintptr_t address) {
            GsView drawing(address);
            if (fail) throw std::runtime_error("overlay failed");
        });
        {
            GsDeviceLock lock;
            // The function throws while the engine is calling it. The error has to be kept until
            // the engine call has returned and is then thrown from drawDisplay.
            EXPECT_THROW(GsDevice::drawDisplay(), std::runtime_error);
        }
        EXPECT_EQ(mock::count("gsDeviceLeave()"), 1); // the lock is left on the error path
        fail = false;
        // The stored error must be gone after it was reported once, or this second draw would
        // throw it again.
        EXPECT_NO_THROW(GsDevice::drawDisplay());
        EXPECT_EQ(mock::badReleases(), 0);
    });
}

TEST(EngineCallbacks, FramesGoToTheThreadsLatestConsumerUntilStopped) {
    mock::onBoundThread([] {
        GsScene scene = GsScene::create(64, 32);
        // The two outputs have different widths, so the recorded width tells which output a frame
        // came from.
        GsOutputRaw first = GsOutputRaw::create(scene, 64, 32), second = GsOutputRaw::create(scene, 16, 8);
        GsDevice::outputFrame(0); // nothing started: no consumer called
        std::vector<std::pair<std::uint32_t, std::int64_t>> a, b;
        first.start([&](const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv, std::int32_t, std::uint32_t w,
                        std::uint32_t, std::int64_t pts) {
            EXPECT_NE(y, nullptr);
            EXPECT_NE(uv, nullptr);
            EXPECT_EQ(yStride, std::int32_t(w));
            a.emplace_back(w, pts);
        });
        GsDevice::outputFrame(40000);
        // This replaces the consumer for the whole thread. The first output is still started in
        // the engine, so the frame at 80000 reaches the new consumer twice, with width 64 and then
        // 16.
        second.start([&](const std::uint8_t*, std::int32_t, const std::uint8_t*, std::int32_t, std::uint32_t w,
                         std::uint32_t, std::int64_t pts) { b.emplace_back(w, pts); });
        GsDevice::outputFrame(80000);
        second.stop();
        // The mock still calls the native callback for the first output, which was not stopped.
        // Neither list grows, because stopping the second one removed the thread's consumer.
        GsDevice::outputFrame(120000);
        EXPECT_EQ(a, (std::vector<std::pair<std::uint32_t, std::int64_t>>{{64, 40000}}));
        EXPECT_EQ(b, (std::vector<std::pair<std::uint32_t, std::int64_t>>{{64, 80000}, {16, 80000}}));
    });
}

TEST(EngineCallbacks, FrameConsumerErrorReachesTheCallerOfOutputFrame) {
    mock::onBoundThread([] {
        GsScene scene = GsScene::create(8, 8);
        GsOutputRaw raw = GsOutputRaw::create(scene, 8, 8);
        raw.start([](const std::uint8_t*, std::int32_t, const std::uint8_t*, std::int32_t, std::uint32_t, std::uint32_t,
                     std::int64_t) { throw std::runtime_error("encoder gone"); });
        EXPECT_THROW(GsDevice::outputFrame(1), std::runtime_error);
        // Once stopped, the next frame must not throw: the consumer is gone and the error from the
        // first frame is not reported again.
        raw.stop();
        EXPECT_NO_THROW(GsDevice::outputFrame(2));
    });
}
