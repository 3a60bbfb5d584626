#pragma once
// The layout of the track heads beside the timeline's rows, and what a point over them hits.
//
// The heads walk the same rows as the timeline view (timelineRows), at the same offsetY, so a
// head always stands beside its row. Each head has its middle line, the add button (a main
// track) or the remove button (an added track) at the right, and, on the main track of a kind
// that has added tracks, the fold chevron at the left. Plain arithmetic over the project; the
// widget only paints these boxes and forwards the clicks. User-interface thread only.
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>
#include <vector>

#include "tressel/ui/view_model/edit_track.h"

namespace tressel {

class EditProject;

namespace track_head {
inline constexpr double kLabelCentreFromMiddle = 12; // the label is centred at w / 2 + 12
inline constexpr double kIconSize = 18;
inline constexpr double kIconLeft = 31;
} // namespace track_head

struct HeadRow {
    EditTrackPtr track;
    double bottom = 0; // the row's separator line
    double middle = 0; // e: the row's middle line
    bool isMain = false;
    // The main track of a kind with added tracks carries the fold chevron; `folded` tells
    // which way it points.
    bool showsChevron = false;
    bool folded = false;
};

// The heads of the unfolded tracks, scrolled by `offsetY`.
std::vector<HeadRow> headRows(const EditProject& project, double offsetY);

enum class HeadControl { button, chevron };

struct HeadHit {
    EditTrackPtr track;
    HeadControl control = HeadControl::button;
};

// The control under `p` in a column `width` wide: a row's button answers from 20 px above its
// middle to 10 px below it over the right 30 px; a chevron 12 px either side of the middle over
// the left 20 px. The first row whose area holds the point wins.
std::optional<HeadHit> _findTrackAtPos(const std::vector<HeadRow>& rows, double width, QPointF p);
// The chevron under `p` only (the hover test).
EditTrackPtr chevronAt(const std::vector<HeadRow>& rows, QPointF p);

// The chevron's three points: down while the kind is shown, right while it is folded.
std::array<QPointF, 3> chevronPoints(const HeadRow& row);
// The bars of the add button (two) or of the remove button (one) of a row.
std::vector<QRectF> buttonBars(const HeadRow& row, double width);

} // namespace tressel
