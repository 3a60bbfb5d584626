#include "worker_pool.h"

#include <algorithm>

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
