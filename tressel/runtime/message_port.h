#pragma once
// MessagePort: the only way a worker thread and the user-interface thread talk.
//
// A port is a locked queue of typed messages shared by both ends through a shared_ptr.
// Any thread may post; the owner takes messages in order, waiting at most a given time.
// Closing a port wakes every waiter and makes later posts no-ops, so a thread that
// goes away never leaves the other end blocked for ever.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tressel {

template <typename T>
class MessagePort {
public:
    using Ptr = std::shared_ptr<MessagePort<T>>;

    static Ptr create() { return std::make_shared<MessagePort<T>>(); }

    // Returns false when the port is closed and the message was dropped.
    bool post(T message) {
        {
            std::lock_guard lock(_mutex);
            if (_closed) return false;
            _queue.push_back(std::move(message));
        }
        _ready.notify_one();
        return true;
    }

    // Waits up to `timeout` for the next message; nothing when none came or the port closed empty.
    template <typename Rep, typename Period>
    std::optional<T> take(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(_mutex);
        _ready.wait_for(lock, timeout, [this] { return !_queue.empty() || _closed; });
        return popLocked();
    }

    // Waits until a message arrives or the port closes.
    std::optional<T> take() {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [this] { return !_queue.empty() || _closed; });
        return popLocked();
    }

    std::optional<T> tryTake() {
        std::lock_guard lock(_mutex);
        return popLocked();
    }

    void close() {
        {
            std::lock_guard lock(_mutex);
            _closed = true;
        }
        _ready.notify_all();
    }

    bool isClosed() const {
        std::lock_guard lock(_mutex);
        return _closed;
    }

    std::size_t size() const {
        std::lock_guard lock(_mutex);
        return _queue.size();
    }

private:
    std::optional<T> popLocked() {
        if (_queue.empty()) return std::nullopt;
        T value = std::move(_queue.front());
        _queue.pop_front();
        return value;
    }

    mutable std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<T> _queue;
    bool _closed = false;
};

} // namespace tressel
