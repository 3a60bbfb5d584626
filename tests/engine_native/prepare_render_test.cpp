// The work of a pass that needs no device lock (filter targets, uploads of the pictures to draw)
// runs before the lock is taken, while another thread holds it, and the pass that follows draws
// exactly what it would have drawn without it.
#include "engine_fixture.h"

#include <chrono>
#include <future>

using namespace engine_test;

namespace {

constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};
constexpr uint32_t kW = 64, kH = 32;

TEST(PrepareRender, RunsWhileTheLockIsHeldElsewhereAndThePassDrawsTheSame) {
    setUpDevice();
    // Left half: the output of a filter over a blue picture. Right half: a planar red picture.
    void* scene = createGsScene(kW, kH);
    void* blueTex = solidTexture(kBlue);
    void* source = item(kW, kH, blueTex);
    destroyGsTexture(blueTex);
    gsItemSetVisible(source, false); // drawn only through the filter
    void* filter = createGsFilter(kW, kH);
    gsFilterSetGsItem(filter, source);
    void* filtered = createGsItem(kW / 2, kH);
    gsItemSetPos(filtered, -static_cast<float>(kW) / 4, 0);
    void* output = gsFilterGetOutputTexture(filter);
    setTextures(filtered, output);
    destroyGsTexture(output);
    void* planar = createGsItem(kW / 2, kH);
    gsItemSetPos(planar, static_cast<float>(kW) / 4, 0);
    gsItemSetShader(planar, "i420_bt709");
    const auto block = neutralBlock(16, 8);
    void* cb = constantBuffer(block.data(), 14);
    gsItemSetConstantBuffer(planar, cb);
    destroyGsConstantBuffer(cb);
    setFlatPlanes(planar, 63, 102, 240); // red (BT.709 limited)
    for (void* i : {source, filtered, planar}) gsSceneAddItem(scene, i);

    Capture capture;
    void* view = createGsView(kW, kH, reinterpret_cast<void*>(&Capture::setTexture), &capture);
    gsViewSetPreviewPadding(view, 0);
    gsViewSetScene(view, scene);
    gsViewAttach(view);
    gsFilterAttach(filter);

    // Another thread holds the device lock; a rendering thread prepares meanwhile.
    std::promise<void> entered, release;
    auto holder = std::async(std::launch::async, [&] {
        gsDeviceEnter();
        entered.set_value();
        release.get_future().wait();
        gsDeviceLeave();
    });
    entered.get_future().wait();
    auto prepared = std::async(std::launch::async, [] {
        gsDeviceInitThreadContext();
        gsDevicePrepareRender();
        gsDeviceUninitThreadContext();
    });
    const bool done = prepared.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release.set_value();
    holder.wait();
    if (!done) {
        // Left waiting on purpose: it finishes now that the lock is free, and the test fails.
        prepared.wait();
    }
    EXPECT_TRUE(done) << "the preparation waited for the device lock";

    gsDeviceEnter();
    gsDeviceHandleFilter();
    gsDeviceDrawDisplay();
    gsDeviceLeave();
    ASSERT_EQ(capture.frames, 1);
    EXPECT_TRUE(near(capture.last.at(kW / 4, kH / 2), kBlue, 1));
    EXPECT_TRUE(near(capture.last.at(3 * kW / 4, kH / 2), kRed, 3));

    gsViewDetach(view);
    destroyGsView(view);
    gsFilterDetach(filter);
    destroyGsFilter(filter);
    for (void* i : {source, filtered, planar}) destroyGsItem(i);
    destroyGsScene(scene);
}

} // namespace
