#include "tressel/controller/timed_save_controller.h"

namespace tressel {

TimedSaveController& TimedSaveController::instance() {
    // Left to the end of the process like the other services, never destroyed after QApplication.
    static auto* controller = new TimedSaveController();
    return *controller;
}

void TimedSaveController::start() {
    stop();
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(_interval);
    QObject::connect(_timer.get(), &QTimer::timeout, [this] {
        // A copy: the callback may replace itself.
        if (auto callback = onAutoSave) callback();
    });
    _timer->start();
}

void TimedSaveController::stop() {
    if (!_timer) return;
    _timer->stop();
    // Later: stop() may run inside the timer's own tick.
    _timer.release()->deleteLater();
}

} // namespace tressel
