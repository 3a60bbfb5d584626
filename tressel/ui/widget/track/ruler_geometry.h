#pragma once
// The arithmetic of the time ruler above the timeline: where its ticks stand and what their
// labels read, where the playhead marker points, and which time a point of the ruler means
// for a tap and for a drag (with its scrolling at the edges).
//
// The grid comes from the viewport model: a tick every `pixelsPerTick` px, worth
// `framesPerTick` frames at 30 per second, every `ticksPerMajor`-th tick labelled. Plain
// functions of the numbers given; the ruler widget only paints and forwards them.
#include <QPolygonF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tressel::ruler {

inline constexpr double kMajorTickHeight = 12;
inline constexpr double kMinorTickHeight = 6;
inline constexpr double kLabelTop = 9;
inline constexpr double kLabelMaxWidth = 100;
// A drag this close to either end scrolls the panel by as much, once per pointer move.
inline constexpr double kAutoScrollZone = 48;

struct RulerGrid {
    double offsetX = 0;
    double framesPerTick = 56.25;
    double pixelsPerTick = 48;
    int ticksPerMajor = 8;
};

struct RulerTick {
    std::int64_t index = 0; // k: the tick's number from the time origin
    double x = 0;           // in ruler pixels
    bool major = false;
    QString label;          // major ticks only
};

// The ticks from x = 0 up to and including x = width.
std::vector<RulerTick> rulerTicks(const RulerGrid& grid, double width);

// The text of a major tick of `frames` frames: HH:MM:SS,FF, and "00,00" at the origin.
QString tickLabel(std::int64_t frames);

// The left edge of a label `labelWidth` wide on tick `tick`: centred on it, except that the
// origin's label starts at the ruler's left edge or right of it.
double labelLeft(const RulerTick& tick, double labelWidth);

// The playhead marker: a pentagon whose point touches the bottom edge of a ruler `height` high.
double playheadX(std::int64_t previewPts, const RulerGrid& grid);
QPolygonF playheadMarker(double x, double height);

// The time at ruler x: to the nearest frame, then to the nearest millisecond.
std::int64_t timeAtX(double x, const RulerGrid& grid);

// A tap (or the start of a drag) at x: the time to seek to, or none past the project's end.
std::optional<std::int64_t> tapTime(double x, const RulerGrid& grid, std::int64_t durationMs);

struct RulerPan {
    double scroll = 0;            // what the panel is asked to scroll, 0 for nothing
    std::int64_t time = 0;        // the time to show, within [0, duration]
};

// A drag update at x on a ruler `width` wide. None for a project of length 0.
std::optional<RulerPan> panUpdate(double x, double width, const RulerGrid& grid, std::int64_t durationMs);

} // namespace tressel::ruler
