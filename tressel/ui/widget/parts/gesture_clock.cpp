#include "tressel/ui/widget/parts/gesture_clock.h"

namespace tressel {

void GestureClock::onPress(std::uint64_t timestamp) {
    if (timestamp == 0) {
        _stamped = false;
        _now += kUnknownGapMs;
        return;
    }
    const auto stamp = std::int64_t(timestamp);
    // After a gesture of unknown time, or stamps that went back (another source), the stamps
    // are taken up again far after the last time given.
    if (!_stamped || stamp + _shift < _now) _shift = _now + kUnknownGapMs - stamp;
    _stamped = true;
    _now = stamp + _shift;
}

void GestureClock::onEvent(std::uint64_t timestamp) {
    if (!_stamped || timestamp == 0) return;
    const std::int64_t time = std::int64_t(timestamp) + _shift;
    if (time > _now) _now = time;
}

} // namespace tressel
