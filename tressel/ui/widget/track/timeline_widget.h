#pragma once
// TimelineWidget: the timeline view of the track panel, right of the track heads and below the
// ruler: one row per unfolded track with its slices.
//
// The view only turns Qt's events into calls of its _TimelineWidgetState, where selection,
// gestures, drops, the menu's commands and keys live (see there), and paints what that state
// and the project give it. Presses and double clicks both go to the press handler (the state
// tells double clicks and slow clicks by its clock, which here reads the time the event being
// handled carries: when the user acted, not when this thread got to it, so a press that keeps
// the thread busy, opening a panel, does not turn a quick click into a slow one; events
// without a time bring in no other clock, see GestureClock), mouse tracking gives the hover,
// the event's
// modifiers say whether Ctrl is held, and every press takes the keyboard focus. Of the keys it
// takes Delete, C, V and B; every other key is ignored so that it reaches the application's
// keys. Drags of resources (ResourceDrag) are accepted and others refused; the dragged
// picture's top-left is the event position less the drag's hot spot. The context menu pops up
// without waiting, and so does the missing-file tip.
//
// The view repaints whenever the project's timeline notifier fires or the viewport model
// notifies; a hover repaints the two slices whose colour it changed, no more. `onPointerDownChanged` tells the panel when the left button goes down and up, so
// that the panel does not scroll meanwhile.
//
// User-interface thread only.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/parts/gesture_clock.h"
#include "tressel/ui/widget/track/timeline_layers.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"

class QMenu;

namespace tressel {

class TrackViewportModel;

class TimelineWidget : public QWidget {
    Q_OBJECT
public:
    TimelineWidget(EditProjectPtr project, TrackViewportModel* viewport, std::function<void(bool down)> onPointerDownChanged,
                   QWidget* parent = nullptr);
    ~TimelineWidget() override;

    _TimelineWidgetState& state() { return _state; }
    const _TimelineWidgetState& state() const { return _state; }
    // What the view paints, as built for the last frame.
    const TimelineLayers& layers() const { return _layers; }

    // The pop-up menu for these items at the anchor's corner; its actions run the state's commands.
    QMenu* _popupMenu(QRect anchor, const std::vector<TimelineMenuItem>& items);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _onPress(QMouseEvent* event);
    void _followDrag(QDropEvent* event);
    // Repaints the slices a hover left and reached, and nothing else.
    void _repaintHover(const EditSlice* before, const EditSlice* after);

    _TimelineWidgetState _state;
    GestureClock _gestureClock; // the time of the mouse event being handled
    TimelineLayers _layers;
};

} // namespace tressel
