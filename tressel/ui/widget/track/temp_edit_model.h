#pragma once
// TempEditModel: the timeline view's temporary edit state, the one place where a gesture in
// progress lives until its release turns it into undo records.
//
// While the button is held the project changes only in its selection flags and its play
// position; where the dragged slice would go (tempPts, tempDuration, tempOffsetY), the snap
// guide, the group offset, the rubber band and the highlights of a transition drag are kept
// here, and the painting reads them to show the gesture at once. Every press resets it, so a
// gesture interrupted without its release is dropped at the next one.
//
// Plain data; user-interface thread only.
#include <QColor>
#include <QPointF>
#include <cstdint>
#include <vector>

#include "tressel/ui/view_model/edit_track.h"

namespace tressel {

// A slice under the box of a transition drag, with its row and the colour it is painted in.
struct TempSelectModel {
    EditSlicePtr slice;
    EditTrackPtr track;
    QColor color;
};

struct TempEditModel {
    // One slice is being moved or trimmed: editSlice, shown from tempPts for tempDuration,
    // tempOffsetY px below its row.
    bool isEditing = false;
    // The moved slice snapped to the edge at snapPts (the dashed guide).
    bool isSnapped = false;
    std::int64_t snapPts = 0;
    EditSlicePtr editSlice;
    std::int64_t tempPts = 0;
    std::int64_t tempDuration = 3000;
    double tempOffsetY = 0;
    // The selected slices move together, drawn groupOffsetX px from their places.
    bool isGroupMoving = false;
    double groupOffsetX = 0;
    // The rubber band from selectStart to selectEnd (view coordinates).
    bool isSelecting = false;
    QPointF selectStart;
    QPointF selectEnd;
    // A transition drag hovers the view: its box's top-left, and the slices under the box.
    bool isDropHighlight = false;
    QPointF dropBoxOrigin;
    std::vector<TempSelectModel> highlights;

    // The resting state; unlike a new model its tempDuration is 0.
    void reset() {
        *this = TempEditModel();
        tempDuration = 0;
    }
};

} // namespace tressel
