#pragma once
// Shared pieces of the render tests: the engine bound on the test thread, a probe that records
// the render thread's ticks, and waiting for coroutines while the event loop runs.
#include <QCoro/QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tressel/render/preview_thread.h"

namespace tressel::test {

struct Tick {
    int counter = 0;
    bool rendered = false;
};

// Records every tick and every pass of one preview render thread; can fail a chosen pass.
class TickRecorder : public PreviewProbe {
public:
    void onRenderPass(int counter) override {
        std::lock_guard lock(_mutex);
        _passes.push_back(counter);
        if (counter == failAt.exchange(-1)) throw std::runtime_error("pass failed on purpose");
    }
    void onTick(int counter, bool rendered) override {
        std::lock_guard lock(_mutex);
        _ticks.push_back({counter, rendered});
    }
    std::vector<Tick> ticks() const {
        std::lock_guard lock(_mutex);
        return _ticks;
    }
    std::vector<int> passes() const {
        std::lock_guard lock(_mutex);
        return _passes;
    }
    // Waits, with the event loop running, until at least n ticks have passed.
    bool waitForTicks(std::size_t n, int timeoutMs = 20000) const {
        return QTest::qWaitFor([&] { return ticks().size() >= n; }, timeoutMs);
    }

    std::atomic<int> failAt{-1};

private:
    mutable std::mutex _mutex;
    std::vector<Tick> _ticks;
    std::vector<int> _passes;
};

// Runs a task to its end while the event loop turns; false when it did not end in time.
inline bool finishes(QCoro::Task<> task, int timeoutMs = 10000) {
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    [](QCoro::Task<> task, std::shared_ptr<State> state) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }(std::move(task), state);
    const bool inTime = QTest::qWaitFor([&] { return state->done; }, timeoutMs);
    if (state->error) std::rethrow_exception(state->error);
    return inTime;
}

} // namespace tressel::test
