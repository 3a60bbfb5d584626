/*
 * Derives the ruler's ticks and the pixels per second from the zoom scale. In scaleChange the
 * scale picks a level from kScaleLevels, the level indexes the two tick arrays, and the scale's
 * whole part modulo 3 picks the pixel spacing.
 */
#include "tressel/ui/view_model/track_viewport_model.h"

#include <algorithm>
#include <cmath>

namespace tressel {

namespace {

// A scale up to each bound uses the level beside it; above the last bound, level 0.
struct ScaleBound {
    double bound;
    int level;
};
// Bounds must ascend, as the first one not below the scale wins: scale 4 stops at bound 5, level
// 11.
constexpr ScaleBound kScaleLevels[] = {{0, 15}, {1, 14},  {2, 13},  {3, 12},  {5, 11},
                                       {6, 10}, {7, 9},   {8, 8},   {9, 7},   {11, 6},
                                       {13, 5}, {15, 4},  {17, 3},  {19, 2},  {21, 1}};

} // namespace

TrackViewportModel::TrackViewportModel(QObject* parent) : QObject(parent) { scaleChange(kDefaultScale); }

void TrackViewportModel::setTrackScale(double scale) {
    _trackScale = scale;
    scaleChange(scale);
    emit changed();
}

void TrackViewportModel::scaleChange(double scale) {
    const long long whole = static_cast<long long>(std::trunc(scale));
    // C++ remainders keep the sign, so this folds -1 to 2.
    const long long m = ((whole % 3) + 3) % 3;
    double spacing = m == 0 ? 40 : m == 1 ? 32 : 48;

    int level = 0;
    bool found = false;
    for (const ScaleBound& b : kScaleLevels) {
        if (scale <= b.bound) {
            level = b.level;
            found = true;
            break;
        }
    }
    // Scales above 21 all share one zoom, whatever their remainder.
    if (!found) {
        level = 0;
        spacing = 48;
    }

    // At the default scale 11: level 6, 450 / 8 = 56.25 frames, spacing 48, hence 48 * 30 / 56.25
    // = 25.6 pixels per second.
    const double frames = static_cast<double>(majorTickFrames[level]) / minorTickCounts[level];
    _framesPerMinorTick = std::clamp(frames, 1.0, 108000.0);
    _pixelsPerMinorTick = std::clamp(spacing, 20.0, 50.0);
    _minorTicksPerMajor = std::clamp(minorTickCounts[level], 2, 10);
    _pixelsPerSecond = _pixelsPerMinorTick * 30 / _framesPerMinorTick;
}

void TrackViewportModel::setOffsetX(double x) {
    _offsetX = x;
    emit changed();
}

void TrackViewportModel::setOffsetY(double y) {
    _offsetY = y;
    emit changed();
}

void TrackViewportModel::setEditingSlice(std::shared_ptr<EditSlice> slice) {
    _editingSlice = std::move(slice);
    emit changed();
}

} // namespace tressel
