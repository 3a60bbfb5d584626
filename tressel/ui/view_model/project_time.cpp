#include "tressel/ui/view_model/project_time.h"

#include <algorithm>

namespace tressel {

namespace {

std::int64_t floorMod(std::int64_t value, std::int64_t divisor) {
    const std::int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    return (value - floorMod(value, divisor)) / divisor;
}

QString padZero(std::int64_t value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

std::int64_t nextFramePts(std::int64_t pts, std::int64_t duration) {
    std::int64_t p = std::min(pts + 33, duration);
    if (floorMod(p, 100) == 99) p += 1;
    return p;
}

std::int64_t previousFramePts(std::int64_t pts) {
    std::int64_t p = pts - 33;
    if (floorMod(p, 100) == 1) p -= 1;
    return p < 0 ? 0 : p;
}

std::int64_t lastFramePts(std::int64_t duration) {
    const std::int64_t frames = floorDiv(duration * 30, 1000);
    // frames * 1000 / 30 never ends in exactly a half (1000 mod 30 is 10), so adding half the
    // divisor and flooring is rounding to the nearest; for negative values it rounds the same way.
    return floorDiv(frames * 1000 + 15, 30);
}

QString formatFrames(std::int64_t frames) {
    const std::int64_t seconds = frames / 30;
    const std::int64_t h = seconds / 3600;
    const std::int64_t m = (seconds % 3600) / 60;
    const std::int64_t s = seconds % 60;
    const std::int64_t f = frames % 30;
    return padZero(h) + QLatin1Char(':') + padZero(m) + QLatin1Char(':') + padZero(s) + QLatin1Char(',') + padZero(f);
}

} // namespace tressel
