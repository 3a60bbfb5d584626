#pragma once
// WorkerThread: a named std::thread that is always joined.
//
// Workers share no program objects with the user-interface thread; they get their start
// parameter by value and talk through MessagePorts. Destroying a WorkerThread joins it, so a
// worker can never outlive the object that started it. The body's escaped exception is kept
// and can be read after join() instead of terminating the process.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tressel {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(std::string name, std::function<void()> body);
    ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&& other) noexcept;

    bool joinable() const { return _thread.joinable(); }
    void join();
    const std::string& name() const { return _name; }
    // The exception that ended the body, once joined; null when it returned normally.
    std::exception_ptr error() const { return _error ? *_error : nullptr; }

private:
    std::string _name;
    std::shared_ptr<std::exception_ptr> _error;
    std::thread _thread;
};

} // namespace tressel
