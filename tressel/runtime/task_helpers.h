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
#include <chrono>
#include <exception>
#include <functional>

namespace tressel {

// Starts `make()` without waiting; an exception that escapes it is reported on the console.
template <typename MakeTask>
void detach(MakeTask&& make, const char* what = "task") {
    [](auto make, const char* what) -> QCoro::Task<> {
        try {
            co_await make();
        } catch (const std::exception& e) {
            qWarning() << what << "failed:" << e.what();
        } catch (...) {
            qWarning() << what << "failed";
        }
    }(std::forward<MakeTask>(make), what);
}

// Suspends the calling coroutine for `ms` milliseconds on the current thread's event loop.
inline QCoro::Task<> delay(std::chrono::milliseconds ms) { co_await QCoro::sleepFor(ms); }

} // namespace tressel
