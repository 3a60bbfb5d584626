#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace quelm {

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    return pool;
}

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) _threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (auto& t : _threads) t.join();
}

void WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void WorkerPool::share(uint32_t bands, unsigned helpers, std::function<void(uint32_t band)> work) {
    struct Shared {
        std::function<void(uint32_t)> work;
        uint32_t bands;
        std::atomic<uint32_t> next{0};
        std::atomic<uint32_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;
    };
    auto shared = std::make_shared<Shared>();
    shared->work = std::move(work);
    shared->bands = bands;
    // A helper that starts after the last band was taken returns without touching anything.
    auto take = [shared] {
        for (uint32_t band; (band = shared->next.fetch_add(1)) < shared->bands;) {
            shared->work(band);
            if (shared->done.fetch_add(1) + 1 == shared->bands) {
                std::lock_guard lock(shared->mutex);
                shared->finished.notify_all();
            }
        }
    };
    for (unsigned i = 0; i < std::min<unsigned>(helpers, bands > 0 ? bands - 1 : 0); ++i) post(take);
    take();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done.load() == shared->bands; });
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty()) return; // stopping and nothing left
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

} // namespace quelm
