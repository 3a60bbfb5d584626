#pragma once
// SerialLane: calls on one object that must run one after another, in the order they were made,
// on a shared thread pool. An encoder takes its pictures and samples strictly in order; with its
// calls in a lane a caller may have several in flight and wait for the answers later.
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace dorv {

class SerialLane : public std::enable_shared_from_this<SerialLane> {
public:
    // Queues fn behind every call posted before; its result or exception arrives in the future.
    template <typename Fn>
    auto post(QThreadPool& pool, Fn fn) -> QFuture<decltype(fn())> {
        using T = decltype(fn());
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        auto job = [promise, fn = std::move(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) fn();
                else promise->addResult(fn());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        };
        bool start = false;
        {
            std::lock_guard lock(_mutex);
            _queue.emplace_back(std::move(job));
            start = !std::exchange(_running, true);
        }
        if (start) pool.start([self = shared_from_this()] { self->drain(); });
        return future;
    }

    // Runs fn on the calling thread when no call of the lane is queued or running; calls posted
    // meanwhile wait behind it. False, without running fn, when the lane is busy.
    template <typename Fn>
    bool runNowIfIdle(QThreadPool& pool, Fn&& fn) {
        {
            std::lock_guard lock(_mutex);
            if (_running) return false;
            _running = true;
        }
        struct Release {
            SerialLane* lane;
            QThreadPool& pool;
            ~Release() {
                bool start = false;
                {
                    std::lock_guard lock(lane->_mutex);
                    start = !lane->_queue.empty();
                    if (!start) lane->_running = false;
                }
                if (start) pool.start([self = lane->shared_from_this()] { self->drain(); });
            }
        } release{this, pool};
        fn();
        return true;
    }

    // Whether calls are queued behind the one running now.
    bool waiting() const {
        std::lock_guard lock(_mutex);
        return !_queue.empty();
    }

private:
    void drain() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(_mutex);
                if (_queue.empty()) {
                    _running = false;
                    return;
                }
                job = std::move(_queue.front());
                _queue.pop_front();
            }
            job();
        }
    }

    mutable std::mutex _mutex;
    std::deque<std::function<void()>> _queue;
    bool _running = false;
};

} // namespace dorv
