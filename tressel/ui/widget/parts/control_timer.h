#pragma once
// The timers of the controls (spin-box fix-up, progress poll, scroll-to-end) go through this
// small interface so that tests can drive them with a manual clock instead of waiting.
//
// UI thread only. A timer is owned by its control; destroying it cancels it.
#include <chrono>
#include <functional>
#include <memory>

namespace tressel {

class ControlTimer {
public:
    using Factory = std::function<std::unique_ptr<ControlTimer>()>;

    virtual ~ControlTimer() = default;
    // (Re)starts the timer; `onFire` runs once after `interval`, or every `interval` when periodic.
    virtual void start(std::chrono::milliseconds interval, bool periodic, std::function<void()> onFire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // A Qt timer, or what the installed test factory makes.
    static std::unique_ptr<ControlTimer> create();
    // Installs a factory for tests; an empty one restores Qt timers.
    static void setFactory(Factory factory);
};

} // namespace tressel
