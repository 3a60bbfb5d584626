#pragma once
// The ripple placement of the timeline: what makes a row consistent again after one slice was
// put at a new start on it (a drop, a paste or copy, a move's release).
//
// A slice never starts inside the slice before it, a slice whose first half it lands on
// within 30 px moves behind it, and every later slice that would now overlap is pushed right
// just as far as needed; a gap wide enough between later slices survives. The new starts
// follow from the durations and are not floored to the frame grid. Transition slices are
// neither looked at nor pushed; the transitions at the moved slices' edges follow them.
//
// User-interface thread only.
#include <cstdint>

#include "tressel/ui/view_model/edit_project.h"

namespace tressel {

// The records of every start it moves, each followed by the refit of that slice's transitions;
// the new starts are set at once. `slice` already starts at `start`; `track` is the row it
// lands on, which for a slice changing rows does not hold it yet. Empty when nothing else is
// on the row.
ChangeList placeEditSliceAtTrack(const EditProjectPtr& project, const EditSlicePtr& slice, std::int64_t start,
                                 const EditTrack& track, double pixelsPerSecond);

} // namespace tressel
