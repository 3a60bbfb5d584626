/*
 * Runs a body on a named thread, stores what escapes it in a slot shared with the object, and
 * joins on destruction.
 */
#include "tressel/runtime/worker_thread.h"

#include <pthread.h>

namespace tressel {

WorkerThread::WorkerThread(std::string name, std::function<void()> body)
    : _name(std::move(name)), _error(std::make_shared<std::exception_ptr>()) {
    // The thread captures the shared slot and not `this`, so the object can be moved while the
    // body runs.
    auto error = _error;
    std::string threadName = _name.substr(0, 15); // the kernel keeps 15 characters
    _thread = std::thread([error, threadName, body = std::move(body)] {
        pthread_setname_np(pthread_self(), threadName.c_str());
        try {
            body();
        } catch (...) {
            *error = std::current_exception();
        }
    });
}

WorkerThread::~WorkerThread() { join(); }

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : _name(std::move(other._name)), _error(std::move(other._error)), _thread(std::move(other._thread)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread terminates the program, so the old worker is
        // waited for first.
        join();
        _name = std::move(other._name);
        _error = std::move(other._error);
        _thread = std::move(other._thread);
    }
    return *this;
}

void WorkerThread::join() {
    // A thread cannot join itself, so a call from the body returns at once.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

} // namespace tressel
