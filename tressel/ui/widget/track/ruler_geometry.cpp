/*
 * Converts between ruler pixels, frames at 30 per second and milliseconds. Ticks and the playhead
 * go from time to pixels by subtracting the grid's offset; taps and drags go back through timeAtX,
 * which adds it. Nothing is kept between calls, so the two directions agree only when given the
 * same grid.
 */
#include "tressel/ui/widget/track/ruler_geometry.h"

#include <algorithm>
#include <cmath>

#include "tressel/ui/view_model/project_time.h"

namespace tressel::ruler {

std::vector<RulerTick> rulerTicks(const RulerGrid& grid, double width) {
    std::vector<RulerTick> ticks;
    if (grid.pixelsPerTick <= 0 || grid.ticksPerMajor <= 0) return ticks;
    // The cast truncates: with offset 100 and 48 px per tick k starts at 2, whose x of -4 is
    // skipped below, and the first tick kept is 3 at x = 44.
    auto k = std::int64_t(grid.offsetX / grid.pixelsPerTick);
    // The frame count runs along in floating point, as the labels are read off it.
    double frames = double(k) * grid.framesPerTick;
    for (;; ++k, frames += grid.framesPerTick) {
        const double x = double(k) * grid.pixelsPerTick - grid.offsetX;
        if (x > width) break;
        if (x < 0) continue;
        RulerTick tick;
        tick.index = k;
        tick.x = x;
        tick.major = k % grid.ticksPerMajor == 0;
        if (tick.major) tick.label = tickLabel(std::int64_t(frames));
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

QString tickLabel(std::int64_t frames) {
    return frames > 0 ? formatFrames(frames) : QStringLiteral("00,00");
}

double labelLeft(const RulerTick& tick, double labelWidth) {
    const double left = tick.x - labelWidth / 2;
    return tick.index == 0 ? std::max(0.0, left) : left;
}

double playheadX(std::int64_t previewPts, const RulerGrid& grid) {
    // 1000 ms is 30 frames, which at 48 px per 56.25 frames lands 25.6 px from the time origin.
    return double(previewPts) * 30 / 1000 * grid.pixelsPerTick / grid.framesPerTick - grid.offsetX;
}

QPolygonF playheadMarker(double x, double h) {
    return QPolygonF({QPointF(x, h), QPointF(x - 6, h - 7), QPointF(x - 6, h - 17), QPointF(x + 6, h - 17),
                      QPointF(x + 6, h - 7)});
}

std::int64_t timeAtX(double x, const RulerGrid& grid) {
    const double frame = std::round((x + grid.offsetX) * grid.framesPerTick / grid.pixelsPerTick);
    return std::int64_t(std::round(frame * 1000 / 30));
}

std::optional<std::int64_t> tapTime(double x, const RulerGrid& grid, std::int64_t durationMs) {
    const std::int64_t ms = std::max<std::int64_t>(0, timeAtX(x, grid));
    if (ms > durationMs) return std::nullopt;
    return ms;
}

std::optional<RulerPan> panUpdate(double x, double width, const RulerGrid& grid, std::int64_t durationMs) {
    if (durationMs == 0) return std::nullopt;
    // The raw x picks the scroll, so a pointer beyond the ruler still scrolls, while the clamped
    // one gives the time. On a width of 800, x = 780 scrolls by 48 and reads the time at 804.
    const double xc = std::clamp(x, 0.0, std::max(0.0, width));
    RulerPan pan;
    if (x > width - kAutoScrollZone) pan.scroll = kAutoScrollZone;
    else if (x < kAutoScrollZone && grid.offsetX > 0) pan.scroll = -kAutoScrollZone;
    // The time under the offset from before the scroll, half a scroll step ahead.
    pan.time = std::clamp<std::int64_t>(timeAtX(xc + pan.scroll / 2, grid), 0, durationMs);
    return pan;
}

} // namespace tressel::ruler
