// The preview render thread's tick schedule, its failure handling and its stop rules.
#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <thread>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "render_support.h"
#include "tressel/render/render_manager.h"

namespace tressel::test {
namespace {

std::vector<Tick> firstTicks(const TickRecorder& recorder, std::size_t n) {
    auto ticks = recorder.ticks();
    ticks.resize(std::min(n, ticks.size()));
    return ticks;
}

// The ticks as the schedule must give them from `counter` on, one after another.
void expectRun(const std::vector<Tick>& ticks, std::size_t from, int counter, std::size_t count) {
    ASSERT_LE(from + count, ticks.size());
    for (std::size_t i = 0; i < count; ++i, ++counter) {
        SCOPED_TRACE("tick " + std::to_string(from + i));
        EXPECT_EQ(ticks[from + i].counter, counter);
        EXPECT_EQ(ticks[from + i].rendered, counter < 5 || counter % 20 == 0);
    }
}

// Whether another thread can take the device lock within a few seconds.
bool lockIsFree() {
    auto taken = std::async(std::launch::async, [] {
        quelm::MediaCore::ensureInitialized();
        quelm::GsDeviceLock lock;
        return true;
    });
    if (taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return taken.get();
    // Left behind on purpose: the test fails, and the waiting thread ends with the process.
    new std::future<bool>(std::move(taken));
    return false;
}

TEST(PreviewSchedule, RendersFirstFiveTicksThenEveryTwentiethAndThreeAfterRealtime) {
    RenderManager manager;
    auto recorder = std::make_shared<TickRecorder>();
    manager.previewOptions.probe = recorder;
    ASSERT_TRUE(finishes(manager.startPreview()));

    ASSERT_TRUE(recorder->waitForTicks(22));
    expectRun(recorder->ticks(), 0, 0, 22); // 0-4 and 20 render, 5-19 and 21 do not
    EXPECT_EQ(recorder->passes(), (std::vector<int>{0, 1, 2, 3, 4, 20}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.previewThread()->hasThreadPort(); }, 5000));
    const std::size_t before = recorder->ticks().size();
    manager.notifyRealTimePreview();
    manager.notifyRealTimePreview(); // several in one pause act as one
    ASSERT_TRUE(recorder->waitForTicks(before + 8));
    const auto ticks = recorder->ticks();
    // The tick whose pause took the message is followed by counters 2, 3, 4 (rendering) and 5.
    std::size_t reset = 0;
    for (std::size_t i = before == 0 ? 1 : before; i < ticks.size(); ++i) {
        if (ticks[i].counter == 2) {
            reset = i;
            break;
        }
    }
    ASSERT_NE(reset, 0u) << "no tick after the realtime message began at counter 2";
    expectRun(ticks, reset, 2, 4);

    ASSERT_TRUE(finishes(manager.stopPreview()));
    EXPECT_EQ(manager.previewThread(), nullptr);
    EXPECT_TRUE(lockIsFree());
}

TEST(PreviewSchedule, RestartGivesANewThreadCountingFromZeroAndDropsAnEarlyRealtime) {
    RenderManager manager;
    auto first = std::make_shared<TickRecorder>();
    manager.previewOptions.probe = first;
    ASSERT_TRUE(finishes(manager.startPreview()));
    ASSERT_TRUE(first->waitForTicks(3));
    ASSERT_TRUE(finishes(manager.stopPreview()));
    const std::size_t firstTotal = first->ticks().size();

    auto second = std::make_shared<TickRecorder>();
    manager.previewOptions.probe = second;
    ASSERT_TRUE(finishes(manager.startPreview()));
    // Sent before the new thread's port has arrived: dropped, so tick 1 keeps counter 1.
    EXPECT_FALSE(manager.previewThread()->hasThreadPort());
    manager.notifyRealTimePreview();
    ASSERT_TRUE(second->waitForTicks(6));
    expectRun(firstTicks(*second, 6), 0, 0, 6);
    EXPECT_EQ(first->ticks().size(), firstTotal); // the old thread is gone
    ASSERT_TRUE(finishes(manager.stopPreview()));
}

TEST(PreviewFailures, AFailingPassReleasesTheLockAndTheNextTickRenders) {
    RenderManager manager;
    auto recorder = std::make_shared<TickRecorder>();
    recorder->failAt = 1;
    manager.previewOptions.probe = recorder;
    ASSERT_TRUE(finishes(manager.startPreview()));
    ASSERT_TRUE(recorder->waitForTicks(6));
    // Pass 2 could only take the lock because the failed pass 1 had let it go.
    expectRun(firstTicks(*recorder, 6), 0, 0, 6);
    auto passes = recorder->passes();
    passes.resize(std::min<std::size_t>(passes.size(), 5));
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(recorder->failAt, -1);
    EXPECT_TRUE(lockIsFree());
    ASSERT_TRUE(finishes(manager.stopPreview()));
}

TEST(PreviewFailures, StopBeforeThePortArrivedReturns) {
    auto recorder = std::make_shared<TickRecorder>();
    auto thread = std::make_shared<PreviewThread>(PreviewThread::Options{{}, {}, recorder});
    ASSERT_TRUE(finishes(thread->start()));
    // No event has run since the start, so the port cannot have been taken yet.
    ASSERT_FALSE(thread->hasThreadPort());
    ASSERT_TRUE(finishes(thread->stop()));
    EXPECT_TRUE(thread->hasExited());
}

TEST(PreviewFailures, StopAfterAFailedStartReturns) {
    RenderManager manager;
    manager.previewOptions.rotateImagePath = QStringLiteral("/nonexistent/rotate.png");
    EXPECT_THROW(finishes(manager.startPreview()), std::runtime_error);
    ASSERT_NE(manager.previewThread(), nullptr); // stored before it failed
    EXPECT_FALSE(manager.previewThread()->isStarted());
    EXPECT_TRUE(finishes(manager.stopPreview()));
    EXPECT_EQ(manager.previewThread(), nullptr);
}

TEST(PreviewFailures, AnUndecodableImageEndsTheThreadBeforeAnyPass) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rotate.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    RenderManager manager;
    auto recorder = std::make_shared<TickRecorder>();
    manager.previewOptions = {path, {}, recorder};
    ASSERT_TRUE(finishes(manager.startPreview()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.previewThread()->hasExited(); }, 10000));
    manager.notifyRealTimePreview(); // lost without notice
    EXPECT_TRUE(finishes(manager.stopPreview()));
    EXPECT_TRUE(recorder->ticks().empty());
    EXPECT_TRUE(lockIsFree());
}

TEST(PreviewFailures, DroppingARunningThreadEndsIt) {
    auto recorder = std::make_shared<TickRecorder>();
    {
        auto thread = std::make_shared<PreviewThread>(PreviewThread::Options{{}, {}, recorder});
        ASSERT_TRUE(finishes(thread->start()));
        ASSERT_TRUE(recorder->waitForTicks(2));
    } // joins
    const std::size_t total = recorder->ticks().size();
    QTest::qWait(100);
    EXPECT_EQ(recorder->ticks().size(), total);
}

} // namespace
} // namespace tressel::test
