/*
 * Runs queued jobs on a fixed set of threads and lets a caller split work into numbered bands that
 * it helps to finish. Jobs pass through one mutex-guarded queue, while bands are claimed through
 * an atomic counter, so a helper job that starts late finds nothing left and returns.
 */
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace quelm {

WorkerPool& WorkerPool::shared() {
    // hardware_concurrency may return 0, which the clamp turns into one thread; 6 processors give
    // 3 and 16 give 4.
    static WorkerPool pool(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    return pool;
}

std::thread WorkerPool::startThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerPool::WorkerPool(unsigned threads, ThreadStarter start) {
    _threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            _threads.push_back(start([this] { run(); }));
        } catch (const std::exception&) {
            break; // no more threads to be had: the pool works with those it has
        }
    }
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
    if (_threads.empty()) {
        job(); // no thread of the pool would ever take it
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void WorkerPool::Bands::take() {
    for (uint32_t band; (band = _next.fetch_add(1)) < _count;) {
        _work(band);
        if (_done.fetch_add(1) + 1 == _count) {
            // Taking the mutex keeps the notice from falling between a waiter's check of _done and
            // its going to sleep, where it would be lost.
            std::lock_guard lock(_mutex);
            _finished.notify_all();
        }
    }
}

void WorkerPool::Bands::wait() {
    std::unique_lock lock(_mutex);
    _finished.wait(lock, [&] { return _done.load() == _count; });
}

void WorkerPool::share(const std::shared_ptr<Bands>& bands, unsigned helpers) {
    // Each job holds its own reference, as it may start after the caller has returned.
    for (unsigned i = 0; i < helpers; ++i) post([bands] { bands->take(); });
    bands->take();
    bands->wait();
}

void WorkerPool::share(uint32_t count, unsigned helpers, std::function<void(uint32_t band)> work) {
    // The caller counts as one worker: 8 bands allow all 3 helpers, 1 band none.
    share(std::make_shared<Bands>(count, std::move(work)), std::min<unsigned>(helpers, count > 0 ? count - 1 : 0));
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
        // Runs with the mutex released, so a job may itself post.
        job();
    }
}

} // namespace quelm
