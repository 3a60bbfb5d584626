/*
 * Supplies the controls' timers: a wrapper around QTimer by default, or whatever an installed
 * factory returns. The factory sits in one shared slot that is read on each creation, so a change
 * affects only timers made afterwards.
 */
#include "tressel/ui/widget/parts/control_timer.h"

#include <QTimer>

namespace tressel {
namespace {

class QtControlTimer final : public ControlTimer {
public:
    QtControlTimer() {
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            // Copy first: the callback may restart or destroy this timer.
            auto fire = _onFire;
            if (fire) fire();
        });
    }
    void start(std::chrono::milliseconds interval, bool periodic, std::function<void()> onFire) override {
        // Replaces the callback of an earlier start; stop() leaves it stored, but it no longer
        // fires.
        _onFire = std::move(onFire);
        _timer.setSingleShot(!periodic);
        _timer.start(interval);
    }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
    std::function<void()> _onFire;
};

ControlTimer::Factory& factorySlot() {
    // Built on first use, so a factory can be installed even during static initialisation.
    static ControlTimer::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ControlTimer> ControlTimer::create() {
    if (const auto& factory = factorySlot()) return factory();
    return std::make_unique<QtControlTimer>();
}

void ControlTimer::setFactory(Factory factory) { factorySlot() = std::move(factory); }

} // namespace tressel
