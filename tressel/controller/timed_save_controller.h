#pragma once
// TimedSaveController: the one timer that asks for an auto-save every 30 seconds.
//
// The main view sets `onAutoSave` and calls start(); every project operation stops the timer
// when it begins and starts it again when it ends, so no tick falls inside an operation and the
// first tick after one comes a full period after its end. The period can be shortened (tests).
// One instance for the run, user-interface thread only.
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace tressel {

class TimedSaveController {
public:
    static constexpr std::chrono::milliseconds kInterval{30000};

    static TimedSaveController& instance();

    // Cancels a running timer and starts a new periodic one.
    void start();
    // Cancels the timer, if any, and forgets it.
    void stop();
    bool isRunning() const { return _timer != nullptr; }

    // Called on every tick while set.
    std::function<void()> onAutoSave;

    std::chrono::milliseconds interval() const { return _interval; }
    // Takes effect at the next start().
    void setInterval(std::chrono::milliseconds interval) { _interval = interval; }

private:
    std::unique_ptr<QTimer> _timer;
    std::chrono::milliseconds _interval = kInterval;
};

} // namespace tressel
