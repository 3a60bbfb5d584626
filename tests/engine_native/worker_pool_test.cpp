// The engine's worker pool: work split into bands that several threads take.
#include "quelm_engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

} // namespace
