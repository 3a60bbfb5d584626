#pragma once
// The timeline's units and rows: one definition for its pointer editing, its drop target and
// its painting, so that what is drawn where is exactly what a press there hits.
//
// Times are whole milliseconds and the scale is TrackViewportModel::pixelsPerSecond (pps). A
// time t lies at view x = t * pps / 1000 - offsetX. A pixel distance becomes a time truncated
// toward zero (px2time), and times the pointer produces are floored to the 30-per-second frame
// grid (frameFloor), which for t >= 0 gives the grid time at or below t.
//
// The rows are the unfolded tracks of EditProject::tracks() in that order (video, image, music,
// audio, text); a folded track has no row at all. A main video track is 40 px high and an
// added one 34; the other kinds 34 and 30. Tops add up from -offsetY in view coordinates, or
// from 0 in content coordinates. A row takes the pointer only in its band, from 2 px below its
// top to its bottom, so the line between two rows belongs to neither.
//
// Plain functions over the model; user-interface thread only, as the model is.
#include <cstdint>
#include <vector>

#include "tressel/ui/view_model/edit_track.h"

namespace tressel {

class EditProject;

// The margin by which a selected slice takes the pointer beyond each edge, and the width of
// the zones at its edges that trim instead of moving. The trim handles are drawn that large.
inline constexpr double kSliceEdgeMargin = 7;
// Content heights below a drop's item top at which a slice lands on a row and a transition
// drop box begins.
inline constexpr double kDropRowOffset = 17;
// The transition drop box: two seconds of timeline wide and 17 px high.
inline constexpr double kDropBoxSeconds = 2;
inline constexpr double kDropBoxHeight = 17;
// Transition marks reach 4 px below the row's centre (and k above it, see transitionMarkBand).
inline constexpr double kMarkBelowCentre = 4;

// px * 1000 / pps, truncated toward zero.
std::int64_t px2time(double px, double pps);
// truncate(truncate(t * 30 / 1000) * 1000 / 30).
std::int64_t frameFloor(std::int64_t t);
// The view x of time t.
inline double timeToX(std::int64_t t, double pps, double offsetX) { return double(t) * pps / 1000 - offsetX; }

int getTrackHeight(const EditTrack& track);

struct TimelineRow {
    EditTrackPtr track;
    double top = 0;
    int height = 0;

    double bottom() const { return top + height; }
    double centre() const { return top + height / 2.0; }
    // top + 2 <= y < top + height.
    bool bandContains(double y) const { return top + 2 <= y && y < top + height; }
};

// The unfolded rows, the first at top -offsetY (pass 0 for content coordinates).
std::vector<TimelineRow> timelineRows(const EditProject& project, double offsetY);

// The vertical extent of the transition marks of a row centred at `centreY`: from
// centreY - k to centreY + 4, with k = round(height / 2.4) - 4 (13, 10 and 9 for rows of 40,
// 34 and 30). Top included, bottom excluded when hit-testing.
struct MarkBand {
    double top = 0;
    double bottom = 0;
};
MarkBand transitionMarkBand(double centreY, int rowHeight);

} // namespace tressel
