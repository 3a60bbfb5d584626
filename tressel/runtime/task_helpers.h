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

#include "tressel/runtime/uncaught_error.h"

namespace tressel {

// Starts `make()` without waiting; an exception that escapes it goes to the uncaught-error
// receiver (the console unless start-up installed another).
template <typename MakeTask>
void detach(MakeTask&& make, const char* what = "task") {
    [](auto make, const char* what) -> QCoro::Task<> {
        try {
            auto pending = make();
            co_await pending;
        } catch (const std::exception& e) {
            reportUncaughtError(QString::fromUtf8(what) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            reportUncaughtError(QString::fromUtf8(what) + QStringLiteral(" failed"));
        }
    }(std::forward<MakeTask>(make), what);
}

// Suspends the calling coroutine for `ms` milliseconds on the current thread's event loop.
inline QCoro::Task<> delay(std::chrono::milliseconds ms) {
    auto waiting = QCoro::sleepFor(ms);
    co_await waiting;
}

} // namespace tressel
