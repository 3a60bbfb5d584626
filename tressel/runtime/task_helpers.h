#pragma once
// Small helpers around QCoro tasks.
//
// A QCoro::Task that nobody awaits still runs to completion; `detach` makes that intent
// visible at the call site and logs what escaped the task instead of losing it silently.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "tressel/runtime/uncaught_error.h"

namespace tressel {

namespace detail {
// The calling thread's count of running detached tasks; each task keeps the count it was
// started under, so it may end after its thread.
inline const std::shared_ptr<std::atomic<int>>& detachedCount() {
    thread_local const std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    return count;
}
} // namespace detail

// How many tasks the calling thread started with `detach` are still running. A thread that
// ends its event loop while one waits there leaves that task suspended for good, with all it
// holds; a worker thread with an event loop of its own waits for this to reach 0 first.
inline int detachedRunning() { return detail::detachedCount()->load(); }

// Starts `make()` without waiting; an exception that escapes it goes to the uncaught-error
// receiver (the console unless start-up installed another).
template <typename MakeTask>
void detach(MakeTask&& make, const char* what = "task") {
    std::shared_ptr<std::atomic<int>> count = detail::detachedCount();
    count->fetch_add(1);
    [](auto make, const char* what, std::shared_ptr<std::atomic<int>> count) -> QCoro::Task<> {
        struct Done {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1); }
        } done{*count};
        try {
            auto pending = make();
            co_await pending;
        } catch (const std::exception& e) {
            reportUncaughtError(QString::fromUtf8(what) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            reportUncaughtError(QString::fromUtf8(what) + QStringLiteral(" failed"));
        }
    }(std::forward<MakeTask>(make), what, std::move(count));
}

// Suspends the calling coroutine for `ms` milliseconds on the current thread's event loop.
inline QCoro::Task<> delay(std::chrono::milliseconds ms) {
    auto waiting = QCoro::sleepFor(ms);
    co_await waiting;
}

} // namespace tressel
