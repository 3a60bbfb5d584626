#pragma once
// The project's time grid. Every time of the model is a whole number of milliseconds on a grid
// of 30 frames per second: frames 3k, 3k+1 and 3k+2 lie at 100k, 100k + 33 and 100k + 66 ms.
// Stepping forward lands on that grid; stepping backward goes 100, 67, 34, 0, and a position
// pulled back to the end of a shortened project is rounded to the nearest millisecond
// (100k + 67 for frame 3k+2). These are the rules EditProject's frame steps apply.
#include <QString>
#include <cstdint>

namespace tressel {

// The play position one frame after `pts`, never beyond `duration` except by the one
// millisecond that lifts a position ending in 99 onto the next hundred.
std::int64_t nextFramePts(std::int64_t pts, std::int64_t duration);

// The play position one frame before `pts`, never below 0.
std::int64_t previousFramePts(std::int64_t pts);

// The time of the last whole frame inside a project of `duration` ms, rounded to the nearest
// millisecond; never greater than `duration`.
std::int64_t lastFramePts(std::int64_t duration);

// HH:MM:SS,FF for a count of frames at 30 frames per second.
QString formatFrames(std::int64_t frames);

} // namespace tressel
