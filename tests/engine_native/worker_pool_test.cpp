// The engine's worker pool: work split into bands that several threads take.
#include "quelm_engine/worker_pool.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// However many threads take bands, and whenever they start, each band runs exactly once, all
// have run when share() returns, and a thread that asks after that runs none.
TEST(WorkerPoolBands, EachBandRunsOnceWhoeverTakesIt) {
    for (uint32_t count : {1u, 7u, 64u}) {
        std::vector<std::atomic<int>> runs(count);
        // Each band takes a moment, so that others are still at theirs when the caller runs out.
        auto bands = std::make_shared<quelm::WorkerPool::Bands>(count, [&](uint32_t band) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            runs[band].fetch_add(1);
        });
        std::atomic<bool> go{false};
        std::vector<std::thread> others;
        for (int i = 0; i < 3; ++i)
            others.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                bands->take();
            });
        go = true;
        quelm::WorkerPool::shared().share(bands, 2);
        for (uint32_t b = 0; b < count; ++b) EXPECT_EQ(runs[b].load(), 1) << "band " << b << " of " << count;
        for (auto& t : others) t.join();
        bands->take(); // late: nothing left
        for (uint32_t b = 0; b < count; ++b) EXPECT_EQ(runs[b].load(), 1) << "band " << b << " of " << count;
    }
}

// In a process where no thread can start (the system cannot give a thread its stack, as when
// memory runs short), the process's own pool still does its work on the caller's thread
// instead of ending the process.
TEST(WorkerPoolThreads, WithoutThreadsTheSharedPoolWorksOnTheCallersThread) {
    if (qEnvironmentVariableIsSet("TRESSEL_POOL_CHILD")) {
        quelm::WorkerPool& pool = quelm::WorkerPool::shared();
        std::atomic<int> posted{0};
        std::atomic<uint32_t> bands{0};
        pool.post([&] { posted.fetch_add(1); });
        pool.share(8, 3, [&](uint32_t) { bands.fetch_add(1); });
        std::printf("threads %u posted %d bands %u\n", pool.threadCount(), posted.load(), bands.load());
        std::fflush(stdout);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TRESSEL_POOL_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A new thread's stack is as large as the stack limit: one far beyond the machine's memory
    // is refused to every thread the child starts.
    child.setChildProcessModifier([] {
        const rlimit huge{rlim_t(1) << 40, rlim_t(1) << 40};
        setrlimit(RLIMIT_STACK, &huge);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WorkerPoolThreads.WithoutThreadsTheSharedPoolWorksOnTheCallersThread"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("threads 0 posted 1 bands 8")) << output.toStdString();
}

// A system that gives the pool fewer threads than it asks for, or none: the pool works with
// those it got, its posted jobs and shared bands all run, and it ends cleanly.
TEST(WorkerPoolThreads, APoolThatCannotStartItsThreadsStillFinishesItsWork) {
    for (unsigned granted : {0u, 1u}) {
        SCOPED_TRACE(granted);
        unsigned started = 0;
        auto start = [&](std::function<void()> body) -> std::thread {
            if (started == granted) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        };
        std::atomic<int> posted{0};
        std::vector<std::atomic<int>> runs(16);
        {
            quelm::WorkerPool pool(4, start);
            EXPECT_EQ(pool.threadCount(), granted);
            for (int i = 0; i < 10; ++i) pool.post([&] { posted.fetch_add(1); });
            pool.share(16, 3, [&](uint32_t band) { runs[band].fetch_add(1); });
            for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(runs[b].load(), 1) << "band " << b;
        }
        EXPECT_EQ(posted.load(), 10) << "every posted job ran by the pool's end";
    }
}

} // namespace
