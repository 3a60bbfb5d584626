#pragma once
// OutputProgress: one progress report of the export thread.
//
// The export thread sends one after every frame and a last one when it ends. `current` and
// `total` are output time in microseconds. `valid` is true in every report the thread sends and
// false only in the placeholder the owner keeps before the first one arrives. `failed` marks the
// last report of an export that ended on an error: its file was closed where it got, and is not
// a finished export.
#include <cstdint>

namespace tressel {

struct OutputProgress {
    std::int64_t current = 0;
    std::int64_t total = 0;
    int frameRate = 0;
    bool valid = false;
    bool failed = false;
    // True in the last report of an export, whichever way it ended.
    bool finished = false;
};

} // namespace tressel
