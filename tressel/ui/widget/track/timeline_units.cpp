/*
 * Turns pointer distances into times and stacks the unfolded tracks into rows. timelineRows asks
 * getTrackHeight for each height and adds it to a running top, so a folded track takes no space.
 */
#include "tressel/ui/widget/track/timeline_units.h"

#include <cmath>

#include "tressel/ui/view_model/edit_project.h"

namespace tressel {

std::int64_t px2time(double px, double pps) { return static_cast<std::int64_t>(px * 1000 / pps); }

// Both divisions are whole-number ones: 50 ms gives frame 1, which goes back to 33 ms.
std::int64_t frameFloor(std::int64_t t) { return (t * 30 / 1000) * 1000 / 30; }

int getTrackHeight(const EditTrack& track) {
    if (track.type == EditTrackType::video) return track.isMain ? 40 : 34;
    return track.isMain ? 34 : 30;
}

std::vector<TimelineRow> timelineRows(const EditProject& project, double offsetY) {
    std::vector<TimelineRow> rows;
    double top = -offsetY;
    for (const auto& track : project.tracks()) {
        if (track->folded) continue;
        const int height = getTrackHeight(*track);
        rows.push_back({track, top, height});
        top += height;
    }
    return rows;
}

MarkBand transitionMarkBand(double centreY, int rowHeight) {
    const double k = std::lround(rowHeight / 2.4) - 4;
    return {centreY - k, centreY + kMarkBelowCentre};
}

} // namespace tressel
