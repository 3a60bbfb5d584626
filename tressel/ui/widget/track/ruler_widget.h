#pragma once
// RulerWidget: the time scale above the timeline view, with the playhead marker.
//
// It paints the grid of the viewport model at its offset (RulerPainter), repaints when the
// model or the project's timeline notifier fires, seeks on a tap and follows a drag of the left
// button, scrolling the panel through `onScroll` when the drag comes near either end. The wheel
// over it always zooms. It keeps no state beyond the press of a drag: every paint and event
// reads the model afresh. User-interface thread only.
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/track/ruler_geometry.h"

namespace tressel {

class TrackViewportModel;

// Draws the ruler for one grid and play position.
class RulerPainter {
public:
    RulerPainter(const ruler::RulerGrid& grid, std::int64_t previewPts) : _grid(grid), _previewPts(previewPts) {}
    void paint(QPainter& painter, QSizeF size) const;

private:
    ruler::RulerGrid _grid;
    std::int64_t _previewPts;
};

class RulerWidget : public QWidget {
    Q_OBJECT
public:
    // `onScroll` scrolls the panel horizontally by a pixel delta.
    RulerWidget(EditProjectPtr project, TrackViewportModel& viewport, std::function<void(double)> onScroll,
                QWidget* parent = nullptr);

    ruler::RulerGrid grid() const;

    // A tap, or the start of a drag, at x: stops playback and seeks there.
    void _onTouchDown(double x);
    // A drag update at x.
    void _onPanUpdate(double x);
    // A wheel step of `dy` content pixels (positive: down): one zoom level.
    void _onPointerScroll(double dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    EditProjectPtr _project;
    TrackViewportModel& _viewport;
    std::function<void(double)> _onScroll;
    std::optional<QPoint> _pressAt;
    bool _dragging = false;
};

} // namespace tressel
