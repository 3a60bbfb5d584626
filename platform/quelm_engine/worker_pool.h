// A few engine-owned threads for processor work that passes need later (planar conversions), so
// that it runs while the caller goes on instead of inside a pass.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quelm {

class WorkerPool {
public:
    // The process's pool, started on first use with up to four threads (half the processors).
    static WorkerPool& shared();
    ~WorkerPool(); // runs what is queued, then joins

    void post(std::function<void()> job);

    // Runs work(0) .. work(bands - 1) on the calling thread and on up to `helpers` pool threads,
    // each band taken by whoever asks next, and returns when all are done. The caller takes
    // bands too, so this finishes even when every pool thread is busy (or is the caller).
    void share(uint32_t bands, unsigned helpers, std::function<void(uint32_t band)> work);

private:
    explicit WorkerPool(unsigned threads);
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace quelm
