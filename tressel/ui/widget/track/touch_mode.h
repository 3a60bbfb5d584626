#pragma once
// TouchMode: what a left press does to the slice it hit: nothing, trim its start (left), trim
// its end (right) or move it (center).
namespace tressel {

enum class TouchMode { none, left, right, center };

} // namespace tressel
