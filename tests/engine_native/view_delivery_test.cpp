// A view's picture is handed to its texture callback once the drawing thread leaves the device
// lock, so reading it back never holds up another thread that waits for the lock; views detached
// or dropped in between get nothing.
#include "engine_fixture.h"

#include <chrono>
#include <future>

using namespace engine_test;

namespace {

constexpr Rgba kRed{255, 0, 0, 255};

class ViewDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        setUpDevice();
        scene = createGsScene(64, 32);
        void* tex = solidTexture(kRed);
        red = item(64, 32, tex);
        destroyGsTexture(tex);
        gsSceneAddItem(scene, red);
    }
    void TearDown() override {
        destroyGsItem(red);
        destroyGsScene(scene);
    }
    void* view(Capture& capture, void* setTexture = reinterpret_cast<void*>(&Capture::setTexture)) {
        void* v = createGsView(64, 32, setTexture, &capture);
        gsViewSetPreviewPadding(v, 0);
        gsViewSetScene(v, scene);
        gsViewAttach(v);
        return v;
    }
    void* scene = nullptr;
    void* red = nullptr;
};

// Whether another thread takes and leaves the device lock within a few seconds.
bool otherThreadLocks() {
    auto locked = std::async(std::launch::async, [] {
        gsDeviceEnter();
        gsDeviceLeave();
    });
    if (locked.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    // Left waiting on purpose: the test fails instead of hanging, and the thread takes the lock
    // once the caller leaves it.
    new std::future<void>(std::move(locked));
    return false;
}

struct LockingCapture : Capture {
    bool lockFree = false;
    static void setTexture(void* output, void* frame) {
        auto* self = static_cast<LockingCapture*>(output);
        self->lockFree = otherThreadLocks();
        Capture::setTexture(output, frame);
    }
};

TEST_F(ViewDelivery, PictureGoesOutAfterTheLockIsLeftWhileOthersMayTakeIt) {
    LockingCapture capture;
    void* v = view(capture, reinterpret_cast<void*>(&LockingCapture::setTexture));
    gsDeviceEnter();
    gsDeviceHandleFilter();
    gsDeviceDrawDisplay();
    EXPECT_EQ(capture.frames, 0); // still under the lock: not read back yet
    gsDeviceLeave();
    ASSERT_EQ(capture.frames, 1);
    EXPECT_TRUE(capture.lockFree) << "the read-back ran while the device lock was still held";
    ASSERT_EQ(capture.last.width, 64u);
    EXPECT_TRUE(near(capture.last.at(32, 16), kRed));

    // Without the lock, the picture goes out within the call, as before.
    gsDeviceDrawDisplay();
    EXPECT_EQ(capture.frames, 2);
    gsViewDetach(v);
    destroyGsView(v);
}

TEST_F(ViewDelivery, ViewsDetachedOrDroppedBeforeTheLockIsLeftGetNoPicture) {
    Capture detached, dropped, kept;
    void* a = view(detached);
    void* b = view(dropped);
    void* c = view(kept);
    gsDeviceEnter();
    gsDeviceDrawDisplay();
    gsViewDetach(a);
    destroyGsView(a);
    destroyGsView(b); // still attached, but nobody holds it any more
    gsDeviceLeave();
    EXPECT_EQ(detached.frames, 0);
    EXPECT_EQ(dropped.frames, 0);
    ASSERT_EQ(kept.frames, 1);
    EXPECT_TRUE(near(kept.last.at(32, 16), kRed));

    // The dropped view is gone from the device: the next pass draws only the one left.
    gsDeviceEnter();
    gsDeviceDrawDisplay();
    gsDeviceLeave();
    EXPECT_EQ(dropped.frames, 0);
    EXPECT_EQ(kept.frames, 2);
    gsViewDetach(c);
    destroyGsView(c);
}

// A second display pass under one hold of the lock delivers the pictures of the first before it
// draws over them, and each view gets the picture of the last pass once.
TEST_F(ViewDelivery, TwoPassesUnderOneLockDeliverEveryPicture) {
    Capture capture;
    void* v = view(capture);
    gsDeviceEnter();
    gsDeviceDrawDisplay();
    gsDeviceDrawDisplay();
    EXPECT_EQ(capture.frames, 1);
    gsDeviceLeave();
    EXPECT_EQ(capture.frames, 2);
    EXPECT_TRUE(near(capture.last.at(32, 16), kRed));
    gsViewDetach(v);
    destroyGsView(v);
}

} // namespace

namespace {

TEST(DeviceLock, TryEnterTakesOnlyAFreeLock) {
    setUpDevice();
    ASSERT_TRUE(gsDeviceTryEnter());
    auto other = std::async(std::launch::async, [] { return gsDeviceTryEnter(); });
    EXPECT_FALSE(other.get()); // held: refused at once, nothing taken
    gsDeviceLeave();
    auto again = std::async(std::launch::async, [] {
        const bool taken = gsDeviceTryEnter();
        if (taken) gsDeviceLeave();
        return taken;
    });
    EXPECT_TRUE(again.get());
}

} // namespace
