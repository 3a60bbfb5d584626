/*
 * Turns the project's timeline rows into head rows and tells which control of them a point hits.
 * Painting and hit tests work from the same HeadRow values, so a control and its active area move
 * together as long as both use the same offset. The chevron's test also asks showsChevron, so a
 * row without a chevron never reports one.
 */
#include "tressel/ui/widget/track/track_head_layout.h"

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/track/timeline_units.h"

namespace tressel {

std::vector<HeadRow> headRows(const EditProject& project, double offsetY) {
    std::vector<HeadRow> heads;
    for (const TimelineRow& row : timelineRows(project, offsetY)) {
        HeadRow head;
        head.track = row.track;
        head.bottom = row.bottom();
        head.middle = row.centre();
        head.isMain = row.track->isMain;
        head.showsChevron = head.isMain && project.getTrackCount(row.track->type) > 1;
        head.folded = project.isFolded(row.track->type);
        heads.push_back(std::move(head));
    }
    return heads;
}

namespace {

// Each range includes its lower bound and excludes its upper one: at width 128 and middle 50 the
// button answers for x from 98 to below 128 and y from 30 to below 60.
bool inButton(const HeadRow& row, double width, QPointF p) {
    return width - 30 <= p.x() && p.x() < width && row.middle - 20 <= p.y() && p.y() < row.middle + 10;
}

bool inChevron(const HeadRow& row, QPointF p) {
    return row.showsChevron && 0 <= p.x() && p.x() < 20 && row.middle - 12 <= p.y() && p.y() < row.middle + 12;
}

} // namespace

std::optional<HeadHit> _findTrackAtPos(const std::vector<HeadRow>& rows, double width, QPointF p) {
    for (const HeadRow& row : rows) {
        if (inButton(row, width, p)) return HeadHit{row.track, HeadControl::button};
        if (inChevron(row, p)) return HeadHit{row.track, HeadControl::chevron};
    }
    return std::nullopt;
}

EditTrackPtr chevronAt(const std::vector<HeadRow>& rows, QPointF p) {
    for (const HeadRow& row : rows) {
        if (inChevron(row, p)) return row.track;
    }
    return nullptr;
}

std::array<QPointF, 3> chevronPoints(const HeadRow& row) {
    const double e = row.middle;
    if (row.folded) return {QPointF(8, e - 4), QPointF(12, e), QPointF(8, e + 4)};
    return {QPointF(7, e), QPointF(11, e + 4), QPointF(15, e)};
}

std::vector<QRectF> buttonBars(const HeadRow& row, double w) {
    const double e = row.middle;
    if (!row.isMain) return {QRectF(QPointF(w - 24, e), QPointF(w - 12, e + 1.6))};
    // The upright bar, then the level one. Both are centred on (w - 18, e + 0.7), which makes them
    // a plus: (e - 5.3 + e + 6.7) / 2 = e + 0.7.
    return {QRectF(QPointF(w - 18.7, e - 5.3), QPointF(w - 17.3, e + 6.7)), QRectF(QPointF(w - 24, e), QPointF(w - 12, e + 1.4))};
}

} // namespace tressel
