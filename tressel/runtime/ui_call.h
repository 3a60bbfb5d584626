#pragma once
// Queued calls onto the user-interface thread (or onto any QObject's thread).
//
// Host notices and worker results reach the models this way, never by touching them from
// the worker. A call whose context object is gone by the time it runs is dropped by Qt.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>

namespace tressel {

// Runs `fn` later on the thread of `context`, in its event loop.
inline void postTo(QObject* context, std::function<void()> fn) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// Runs `fn` later on the user-interface thread.
inline void postToUi(std::function<void()> fn) {
    if (auto* app = QCoreApplication::instance()) postTo(app, std::move(fn));
}

inline bool onUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace tressel
