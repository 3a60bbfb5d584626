// The play-position update: all frame loads of a pass run together, positions set meanwhile
// collapse into one more pass for the newest, and a failing load never stalls the preview.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"

#include "model_support.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/worker_thread.h"

namespace tressel::test {
namespace {

class PreviewPass : public ModelTest {
protected:
    bool settle() {
        return QTest::qWaitFor([this] { return !project->isPreviewRunning(); }, 5000);
    }
};

TEST_F(PreviewPass, LatestPositionWinsWithOneMorePass) {
    auto slow = probe(EditSliceType::video, 0, 1000);
    auto other = probe(EditSliceType::image, 350, 100);
    slow->frameDelayMs = 40;
    track(EditTrackType::video)->addEditSlice(slow);
    track(EditTrackType::image)->addEditSlice(other);

    project->setPreviewPts(100);
    ASSERT_TRUE(project->isPreviewRunning());
    project->setPreviewPts(200);
    project->setPreviewPts(300);
    project->setPreviewPts(400);
    ASSERT_TRUE(settle());
    EXPECT_EQ(slow->frames, (std::vector<std::int64_t>{100, 400}));
    EXPECT_EQ(other->frames, (std::vector<std::int64_t>{100, 400}));
    EXPECT_TRUE(slow->gsItem()->isVisible());
    EXPECT_TRUE(other->gsItem()->isVisible());
    EXPECT_EQ(project->previewPts(), 400);
}

TEST_F(PreviewPass, FailingFrameUpdateEndsThePass) {
    auto broken = probe(EditSliceType::video, 0, 1000);
    auto fine = probe(EditSliceType::image, 0, 1000);
    broken->failFrames = true;
    track(EditTrackType::video)->addEditSlice(broken);
    track(EditTrackType::image)->addEditSlice(fine);

    project->setPreviewPts(500); // fails before it suspends
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fine->gsItem()->isVisible());

    broken->frameDelayMs = 10; // fails after suspending
    project->setPreviewPts(1500);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(fine->gsItem()->isVisible());
    project->setPreviewPts(600);
    ASSERT_TRUE(settle());
    EXPECT_EQ(broken->frames, (std::vector<std::int64_t>{500, 1500, 600}));
    EXPECT_TRUE(broken->gsItem()->isVisible());
}

// The preview render thread holds the device lock for a whole pass. Setting the play position
// meanwhile must leave this thread's event loop running (its timers drive playback) and set the
// visibility once the lock is free.
TEST_F(PreviewPass, VisibilityWaitsForTheDeviceLockWithoutHoldingUpTheEventLoop) {
    auto slice = probe(EditSliceType::image, 0, 1000);
    track(EditTrackType::image)->addEditSlice(slice);
    ASSERT_FALSE(slice->gsItem()->isVisible());

    std::mutex mutex;
    std::condition_variable woken;
    bool loopRan = false;
    bool ranWhileHeld = false;
    std::promise<void> taken;
    std::thread holder([&] {
        quelm::MediaCore::ensureInitialized(MODEL_ENGINE, MODEL_PLUGIN);
        quelm::GsDeviceLock lock;
        taken.set_value();
        std::unique_lock wait(mutex);
        // Released in any case, so a blocked test thread fails instead of hanging.
        ranWhileHeld = woken.wait_for(wait, std::chrono::seconds(5), [&] { return loopRan; });
    });
    taken.get_future().wait();

    project->setPreviewPts(100);
    bool visibleWhileHeld = true;
    QTimer::singleShot(0, [&] {
        visibleWhileHeld = slice->gsItem()->isVisible();
        std::lock_guard lock(mutex);
        loopRan = true;
        woken.notify_all();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard lock(mutex);
        return loopRan;
    }, 10000));
    holder.join();
    EXPECT_TRUE(ranWhileHeld) << "the event loop stood still while the lock was held";
    EXPECT_FALSE(visibleWhileHeld);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(slice->gsItem()->isVisible());
    EXPECT_EQ(slice->frames, (std::vector<std::int64_t>{100}));
}

TEST_F(PreviewPass, StopNotifiesTheProjectWhenIdle) {
    QSignalSpy notified(project.get(), &EditProject::changed);
    QCoro::waitFor(project->previewController().stop());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(project->previewController().isStarting());
}

TEST(RenderManagerFlag, IsPerThread) {
    RenderManager::instance().isUiThread = true;
    bool workerSees = true;
    WorkerThread worker("probe", [&workerSees] { workerSees = RenderManager::instance().isUiThread; });
    worker.join();
    EXPECT_FALSE(workerSees);
    EXPECT_TRUE(RenderManager::instance().isUiThread);
    RenderManager::instance().isUiThread = false;
}

TEST(ChangeStackPerThread, WorkerHasItsOwnHistory) {
    ChangeStack* worker = nullptr;
    WorkerThread thread("history", [&worker] { worker = &ChangeStack::instance(); });
    thread.join();
    EXPECT_NE(worker, &ChangeStack::instance());
}

} // namespace
} // namespace tressel::test
