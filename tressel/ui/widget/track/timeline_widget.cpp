/*
 * Feeds Qt's events to the gesture state and paints from layers kept between frames. A mouse
 * press, move or release first hands its timestamp to the gesture clock and then goes to the
 * state, which reads that time back through its clock hook, so this order must stay. Project and
 * viewport notices only mark the layers stale and ask for a frame; paintEvent does the rebuilding.
 * Drags pass through acceptResource, which answers Qt and keeps foreign data from the state.
 */
#include "tressel/ui/widget/track/timeline_widget.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/parts/resource_drag.h"

namespace tressel {

namespace {

TimelinePointer pointerOf(const QMouseEvent* event) {
    return {event->position(), event->globalPosition().toPoint(), event->buttons(),
            event->modifiers().testFlag(Qt::ControlModifier)};
}

bool isTimelineKey(int key) {
    return key == Qt::Key_Delete || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_B;
}

// The resource a drag carries, with the drag accepted; null, and the drag refused, for any other.
std::shared_ptr<DraggableEditResource> acceptResource(QDropEvent* event) {
    auto resource = draggedResource(event->mimeData());
    if (resource) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    return resource;
}

// Where the dragged picture's top-left corner is.
QPointF itemTopLeft(const QDropEvent* event) { return event->position() - QPointF(draggedHotSpot(event->mimeData())); }

// Items 25 px high with 12-px text 20 px from the left; disabled ones grey.
constexpr const char* kMenuStyle =
    "QMenu { background: white; border: 1px solid #E0E0E0; padding: 0px; }"
    "QMenu::item { font-size: 12px; color: black; height: 25px; padding: 0px 20px 0px 20px; }"
    "QMenu::item:selected { background: #D1EEFF; }"
    "QMenu::item:disabled { color: #6D6D6D; }";

} // namespace

TimelineWidget::TimelineWidget(EditProjectPtr project, TrackViewportModel* viewport,
                               std::function<void(bool down)> onPointerDownChanged, QWidget* parent)
    : QWidget(parent), _state(project, viewport), _layers([this](QRectF area) { update(area.toAlignedRect()); }, viewport) {
    _state.onPointerDownChanged = std::move(onPointerDownChanged);
    _state.clock = [this] { return _gestureClock.now(); };
    _state.popupMenu = [this](QRect anchor, std::vector<TimelineMenuItem> items) { _popupMenu(anchor, items); };
    _state.showTip = [this](const MessageDialog<int>& tip) {
        // The tip is captured by value because the hook receives a reference, which need not
        // outlive this call, while the detached task may still be running.
        detach([tip, this] { return tip.show(this); }, "missing-file tip");
    };
    _state.hoverChanged = [this](const EditSlice* before, const EditSlice* after) { _repaintHover(before, after); };
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    // The layers are rebuilt at the next paint, once for all the notices before it.
    connect(&project->timelineNotifier, &TrackUpdateNotifier::changed, this, [this] {
        _layers.markStale();
        update();
    });
    connect(viewport, &TrackViewportModel::changed, this, [this] {
        _layers.markStale();
        update();
    });
}

void TimelineWidget::_repaintHover(const EditSlice* before, const EditSlice* after) {
    // While a drop is shown the slices under its box take the drop's colours: rebuild then.
    if (_state.tempModel().isDropHighlight) {
        _layers.markStale();
        update();
        return;
    }
    // Stale layers are rebuilt at the frame already asked for and take the flags then; a slice
    // without a painter is not in view.
    for (const EditSlice* slice : {before, after})
        if (const std::optional<QRectF> area = _layers.recolour(slice)) update(area->toAlignedRect().adjusted(-2, -2, 2, 2));
}

void TimelineWidget::paintEvent(QPaintEvent* event) {
    if (_layers.isStale()) {
        const TimelinePaintContext context{*_state.project(), _state.tempModel(), _state.touchMode(),
                                           _state.viewport()->offsetX(), _state.viewport()->offsetY(),
                                           _state.viewport()->pixelsPerSecond()};
        // Built for the full widget size even when only a part is dirty, because later frames
        // paint from the same layers until they go stale.
        _layers.rebuild(context, size());
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Qt clips the painter to the region asked for; slices outside it need not be drawn.
    const QRect dirty = event->rect();
    // The event's rect is the bounding box of the dirty region; when it covers the whole widget, a
    // null rectangle is passed instead.
    _layers.paint(painter, dirty.contains(rect()) ? QRectF() : QRectF(dirty));
}

// Qt paints after a resize, so marking is enough; without it the layers would keep the extent of
// the old size.
void TimelineWidget::resizeEvent(QResizeEvent*) { _layers.markStale(); }

TimelineWidget::~TimelineWidget() = default;

QMenu* TimelineWidget::_popupMenu(QRect anchor, const std::vector<TimelineMenuItem>& items) {
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed, so the returned pointer must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    for (const TimelineMenuItem& item : items) {
        QAction* action = menu->addAction(item.label);
        action->setEnabled(item.enabled);
        // Copied out of the item, since the vector belongs to the caller and may be gone when an
        // action is picked, after popup has returned.
        const TimelineCommand command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { _state._runCommand(command); });
    }
    menu->popup(anchor.topLeft());
    return menu;
}

void TimelineWidget::_onPress(QMouseEvent* event) {
    _gestureClock.onPress(event->timestamp());
    setFocus(Qt::MouseFocusReason);
    _state._onMouseButtonDown(pointerOf(event));
}

void TimelineWidget::mousePressEvent(QMouseEvent* event) { _onPress(event); }

// Qt delivers the second press of a double click as this event; if it were not forwarded, the
// state would see a release without its press.
void TimelineWidget::mouseDoubleClickEvent(QMouseEvent* event) { _onPress(event); }

void TimelineWidget::mouseMoveEvent(QMouseEvent* event) {
    _gestureClock.onEvent(event->timestamp());
    if (event->buttons() == Qt::NoButton) {
        _state._onMouseHover(event->position());
    } else {
        _state._onMouseMove(pointerOf(event));
    }
}

void TimelineWidget::mouseReleaseEvent(QMouseEvent* event) {
    _gestureClock.onEvent(event->timestamp());
    _state._onMouseButtonUp(pointerOf(event));
}

void TimelineWidget::enterEvent(QEnterEvent* event) { _state._onMouseEnter(event->position()); }

void TimelineWidget::leaveEvent(QEvent*) { _state._onMouseExit(); }

void TimelineWidget::keyPressEvent(QKeyEvent* event) {
    if (!isTimelineKey(event->key())) {
        event->ignore();
        return;
    }
    // A repeat is accepted but not run, so holding V pastes once and the repeats do not reach the
    // application's keys either. Modifiers are not looked at: Ctrl+C and plain C act alike here.
    if (!event->isAutoRepeat()) _state._onKeyEvent(event->key());
    event->accept();
}

void TimelineWidget::_followDrag(QDropEvent* event) {
    if (auto resource = acceptResource(event)) _state._onMoveMaterial(resource, itemTopLeft(event));
}

// Qt sends move events only once the enter has been accepted, so entering must run the same
// acceptance as moving.
void TimelineWidget::dragEnterEvent(QDragEnterEvent* event) { _followDrag(event); }

void TimelineWidget::dragMoveEvent(QDragMoveEvent* event) { _followDrag(event); }

void TimelineWidget::dragLeaveEvent(QDragLeaveEvent*) { _state._onDragLeave(); }

void TimelineWidget::dropEvent(QDropEvent* event) {
    if (auto resource = acceptResource(event)) _state._onDragMaterial(resource, itemTopLeft(event));
}

} // namespace tressel
