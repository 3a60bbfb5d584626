#pragma once
// Helpers of the control tests: a manual clock for the controls' timers, a shown window, and
// a way to watch a coroutine's result from a plain test.
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "tressel/ui/widget/parts/control_timer.h"

namespace tressel::testing {

// Replaces every control timer made while it lives; time moves only through advance().
class FakeClock {
public:
    FakeClock() {
        ControlTimer::setFactory([this] { return std::make_unique<Timer>(this); });
    }
    ~FakeClock() {
        ControlTimer::setFactory({});
        for (Timer* t : _timers) t->_clock = nullptr;
    }

    std::chrono::milliseconds now() const { return _now; }

    // Moves time forward, firing every timer that falls due on the way, in time order.
    void advance(std::chrono::milliseconds by) {
        const auto end = _now + by;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : _timers) {
                if (t->_active && t->_due <= end && (!next || t->_due < next->_due)) next = t;
            }
            if (!next) break;
            _now = next->_due;
            if (next->_periodic) {
                next->_due += next->_interval;
            } else {
                next->_active = false;
            }
            auto fire = next->_onFire;
            if (fire) fire();
        }
        _now = end;
    }

    int activeTimers() const {
        return int(std::count_if(_timers.begin(), _timers.end(), [](Timer* t) { return t->_active; }));
    }

private:
    class Timer final : public ControlTimer {
    public:
        explicit Timer(FakeClock* clock) : _clock(clock) { _clock->_timers.push_back(this); }
        ~Timer() override {
            if (_clock) std::erase(_clock->_timers, this);
        }
        void start(std::chrono::milliseconds interval, bool periodic, std::function<void()> onFire) override {
            _interval = std::max(interval, std::chrono::milliseconds(1));
            _periodic = periodic;
            _onFire = std::move(onFire);
            _due = (_clock ? _clock->_now : std::chrono::milliseconds(0)) + interval;
            _active = true;
        }
        void stop() override { _active = false; }
        bool isActive() const override { return _active; }

        FakeClock* _clock;
        std::chrono::milliseconds _interval{0}, _due{0};
        bool _periodic = false, _active = false;
        std::function<void()> _onFire;
    };

    std::chrono::milliseconds _now{0};
    std::vector<Timer*> _timers;
};

// A top-level window, shown and exposed, for controls that need one (overlays, focus).
inline std::unique_ptr<QWidget> shownWindow(QSize size = {800, 600}) {
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowExposed(window.get());
    return window;
}

// The result of an awaited task, visible to a test that cannot co_await.
template <typename T>
struct Outcome {
    bool done = false;
    T value{};
};

template <typename T>
std::shared_ptr<Outcome<T>> watch(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) -> QCoro::Task<> {
        out->value = co_await std::move(task);
        out->done = true;
    }(std::move(task), out);
    return out;
}

inline std::shared_ptr<Outcome<bool>> watch(QCoro::Task<> task) {
    auto out = std::make_shared<Outcome<bool>>();
    [](QCoro::Task<> task, std::shared_ptr<Outcome<bool>> out) -> QCoro::Task<> {
        co_await std::move(task);
        out->done = true;
        out->value = true;
    }(std::move(task), out);
    return out;
}

// Runs posted events (deferred deletes included) until nothing is left.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace tressel::testing
