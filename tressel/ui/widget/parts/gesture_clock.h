#pragma once
// GestureClock: the time of pointer events, by which a view tells quick clicks from slow ones
// and double clicks from two clicks.
//
// A gesture, from a press to the next one, is timed by one source, chosen at its press. The
// source is the events' own timestamps: the window system stamps every event it delivers from
// one monotonic clock, at the moment the user acted, so a press that keeps the thread busy
// does not make the release after it look late. An event without a stamp (one a program made
// itself) brings in no other clock, whose values would have nothing to do with the stamps:
// - within a stamped gesture it is timed at the gesture's last stamp, so no time passes for it;
// - a press without one starts a gesture whose time is unknown: all its events share the
//   press's time (only the distance moved can make it a drag), and the press lies far from
//   every earlier one, so it never completes a double click; the next stamped press lies far
//   from it in turn.
// The times only ever grow. User-interface thread only.
#include <cstdint>

namespace tressel {

class GestureClock {
public:
    // Further from the press before than any double click or slow click is long.
    static constexpr std::int64_t kUnknownGapMs = 60'000;

    // Takes the stamp (0 when it has none) of a press, which starts a gesture.
    void onPress(std::uint64_t timestamp);
    // Takes the stamp (0 when it has none) of any other pointer event.
    void onEvent(std::uint64_t timestamp);
    // The time of the event being handled, in milliseconds.
    std::int64_t now() const { return _now; }

private:
    std::int64_t _now = 0;
    std::int64_t _shift = 0;  // added to the stamps, so that they continue the times given so far
    bool _stamped = false;    // the running gesture is timed by its stamps
};

} // namespace tressel
