#pragma once
// TrackWidget: the timeline panel in the lower pane of the main window.
//
// A 40-px ruler row (RulerWidget) over the track area: the 128-px column of track heads
// (TrackHeadWidget) and the timeline view (TimelineWidget) right of it, a 12-px row with the
// horizontal scroll bar under the view and a 12-px column with the vertical one over the right
// edge of the area.
//
// None of these views scrolls itself: each paints itself at the viewport model's offsetX and
// offsetY. The panel owns the two scroll bars, which stand for content of the project's size
// (track_panel::contentWidth and contentHeight), and it alone writes their positions into the
// offsets, only when they differ. It also turns the wheel over the track area into vertical
// scrolling (zoom while Ctrl is held), drags the whole content with a left drag that the
// timeline view did not take, centres the playhead after every zoom (and once when the panel
// first has its width), and pages to the playhead when it leaves the view during playback or
// seeking.
//
// User-interface thread only.
#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"

class QScrollBar;

namespace tressel {

class RulerWidget;
class TimelineWidget;
class TrackHeadWidget;
class TrackViewportModel;

class TrackWidget : public QWidget {
    Q_OBJECT
public:
    TrackWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent = nullptr);
    ~TrackWidget() override;

    RulerWidget* ruler() const { return _ruler; }
    TrackHeadWidget* heads() const { return _heads; }
    TimelineWidget* timeline() const { return _timeline; }
    QScrollBar* horizontalBar() const { return _horizontalController; }
    QScrollBar* verticalBar() const { return _verticalController; }
    bool isTimelinePointerDown() const { return _isTimelinePointerDown; }
    // The width of the timeline view: the panel's width less the heads.
    double visibleWidth() const;

    // The ruler's scroll: the horizontal position moved by `delta`, within the range.
    void _onHorizontalScroll(double delta);
    // Copies the scroll positions into the viewport model where they differ.
    void _updateOffsetXY();
    // The wheel over the track area: `dy` content pixels, positive downward.
    void _onPointerScroll(double dy);
    // A drag of the panel by (dx, dy) pixels.
    void _onPanUpdate(QPointF delta);
    void _onScaleChanged();
    void _onPtsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _layout();
    // The scroll bars' ranges for the project's size now; a changed content size copies the
    // positions into the offsets once the current frame is drawn.
    void _updateContentSize();
    void _jumpHorizontal(double position);
    // The panel's part of a press, move or release over the track area.
    void _trackPointer(QEvent* event);

    EditProjectPtr _editProject;
    TrackViewportModel& _editModel;
    RulerWidget* _ruler = nullptr;
    TrackHeadWidget* _heads = nullptr;
    TimelineWidget* _timeline = nullptr;
    QScrollBar* _horizontalController = nullptr;
    QScrollBar* _verticalController = nullptr;

    bool _isTimelinePointerDown = false;
    double _lastScale = 0;
    std::int64_t _lastPts = 0;
    double _maxWidth = 0;
    double _contentWidth = 0;
    double _contentHeight = 0;
    double _lastPixelsPerSecond = 0;

    // The left drag of the panel: where it was last seen, and whether it got past the start
    // distance.
    std::optional<QPoint> _dragFrom;
    bool _dragging = false;
};

} // namespace tressel
