/*
 * Assembles the timeline panel from ruler, heads, timeline and two scroll bars, and turns wheel,
 * drag, zoom and playback into scroll positions. The bars hold the position: input sets a bar's
 * value, its signal writes the offset to the viewport model, and the views paint from there. In
 * the other direction, a change of scale or of the project first renews the bars' ranges and then
 * moves the horizontal bar to the play position. Because these signals can lead back into the same
 * handlers, values are stored before acting and written only when they differ.
 */
#include "tressel/ui/widget/track/track_widget.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/ruler_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_head_widget.h"
#include "tressel/ui/widget/track/track_panel_geometry.h"

namespace tressel {

using namespace track_panel;

namespace {

const QColor kRulerBorder(0xF1, 0xF1, 0xF1);

// Thumbs and tracks 8 px thick in their 12-px boxes, always shown, without arrow buttons.
const char* const kScrollBarStyle = R"(
QScrollBar { background: white; border: none; margin: 0; }
QScrollBar:horizontal { height: 12px; }
QScrollBar:vertical { width: 12px; }
QScrollBar::handle { background: #C4C4C4; border-radius: 4px; }
QScrollBar::handle:horizontal { min-width: 24px; margin: 2px 0; }
QScrollBar::handle:vertical { min-height: 24px; margin: 0 2px; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: #F0F0F0; margin: 2px 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: #F0F0F0; margin: 0 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
)";

// The range starts empty; _updateContentSize sets the real one once the panel has a size.
QScrollBar* makeBar(Qt::Orientation orientation, QWidget* parent) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    bar->setRange(0, 0);
    return bar;
}

} // namespace

// The child widgets are owned by the panel through Qt's parent link. The ruler and the timeline
// get callbacks that capture this: the ruler's scrolls the panel horizontally, the timeline's
// reports whether its pointer is down, which blocks panning.
TrackWidget::TrackWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent)
    : QWidget(parent), _editProject(std::move(project)), _editModel(viewport) {
    setObjectName(QStringLiteral("TrackWidget"));
    setMinimumHeight(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    _ruler = new RulerWidget(_editProject, _editModel, [this](double delta) { _onHorizontalScroll(delta); }, this);
    _heads = new TrackHeadWidget(_editProject, _editModel, this);
    _timeline = new TimelineWidget(_editProject, &_editModel, [this](bool down) { _isTimelinePointerDown = down; }, this);
    _horizontalController = makeBar(Qt::Horizontal, this);
    _verticalController = makeBar(Qt::Vertical, this);
    // This bar lies over the right 12 px of the timeline and over the end of the horizontal bar,
    // so it must be on top to be seen and clicked.
    _verticalController->raise();
    for (QWidget* area : {static_cast<QWidget*>(_heads), static_cast<QWidget*>(_timeline)}) area->installEventFilter(this);
    for (QScrollBar* bar : {_horizontalController, _verticalController}) bar->installEventFilter(this);

    connect(_horizontalController, &QScrollBar::valueChanged, this, [this](int value) {
        // Writes only a different value, which ends the round trip between bar and model.
        if (_editModel.offsetX() != value) _editModel.setOffsetX(value);
    });
    connect(_verticalController, &QScrollBar::valueChanged, this, [this](int value) {
        if (_editModel.offsetY() != value) _editModel.setOffsetY(value);
    });
    // The ranges first: a jump to the playhead needs the content it lands in.
    connect(&_editProject->timelineNotifier, &TrackUpdateNotifier::changed, this, [this] {
        _updateContentSize();
        _onPtsChanged();
    });
    connect(&_editModel, &TrackViewportModel::changed, this, [this] {
        // The model also signals plain scrolling, which leaves the content size as it is. After a
        // zoom the ranges must be renewed before centring, or the bar would clamp the new position
        // to the old range.
        if (_editModel.pixelsPerSecond() != _lastPixelsPerSecond) _updateContentSize();
        _onScaleChanged();
    });
}

TrackWidget::~TrackWidget() = default;

double TrackWidget::visibleWidth() const { return std::max(0.0, _maxWidth - kHeadWidth); }

// For a panel of 1000 x 300: ruler at (128, 1) sized 872 x 39, heads at (0, 40) sized 128 x 260,
// timeline at (128, 40) sized 872 x 248, and the horizontal bar below it at y = 288. The ruler
// starts at y = 1 to leave the border line from paintEvent visible. The lower limits of 0 keep a
// very small panel from producing negative sizes.
void TrackWidget::_layout() {
    const int w = width();
    const int h = height();
    const int area = std::max(0, h - kRulerHeight);
    _ruler->setGeometry(kHeadWidth, 1, std::max(0, w - kHeadWidth), kRulerHeight - 1);
    _heads->setGeometry(0, kRulerHeight, kHeadWidth, area);
    _timeline->setGeometry(kHeadWidth, kRulerHeight, std::max(0, w - kHeadWidth), std::max(0, area - kScrollBox));
    _horizontalController->setGeometry(kHeadWidth, h - kScrollBox, std::max(0, w - kHeadWidth), kScrollBox);
    _verticalController->setGeometry(w - kScrollBox, kRulerHeight, kScrollBox, area);
}

void TrackWidget::resizeEvent(QResizeEvent*) {
    const bool first = _maxWidth == 0;
    _maxWidth = width();
    _layout();
    _updateContentSize();
    // The playhead is centred once the panel has its width, not at the model's next notice,
    // which may be the user's own first scroll and would be undone by it.
    if (first) _onScaleChanged();
}

void TrackWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width(), 1), kRulerBorder);
}

void TrackWidget::_updateContentSize() {
    const double visible = visibleWidth();
    // Must come before the local variables width and height below, which hide the widget's methods
    // of the same names.
    const double area = std::max(0, height() - kRulerHeight);
    // Stored before the ranges change: shrinking a range can move a bar, which notifies the model
    // and returns to the constructor's handler, and that would otherwise start this computation
    // again.
    _lastPixelsPerSecond = _editModel.pixelsPerSecond();
    const double width = contentWidth(_editProject->duration(), _lastPixelsPerSecond, visible);
    const double height = contentHeight(_editProject->tracks());
    // The range before the page: Qt clamps the position to the range at once.
    _horizontalController->setRange(0, scrollRange(width, visible));
    _horizontalController->setPageStep(std::max(1, int(visible)));
    _verticalController->setRange(0, scrollRange(height, area));
    _verticalController->setPageStep(std::max(1, int(area)));
    if (width != _contentWidth || height != _contentHeight) {
        _contentWidth = width;
        _contentHeight = height;
        // Runs from the event loop after the current handlers have finished. With this as its
        // context, the call is dropped if the panel is destroyed first.
        QTimer::singleShot(0, this, [this] { _updateOffsetXY(); });
    }
}

// Brings the model in line with the bars. A bar sends no signal when its value stays the same, so
// the scroll handlers call this as well rather than rely on the signal alone.
void TrackWidget::_updateOffsetXY() {
    const int x = _horizontalController->value();
    if (_editModel.offsetX() != x) _editModel.setOffsetX(x);
    const int y = _verticalController->value();
    if (_editModel.offsetY() != y) _editModel.setOffsetY(y);
}

void TrackWidget::_jumpHorizontal(double position) { _horizontalController->setValue(int(std::lround(position))); }

void TrackWidget::_onHorizontalScroll(double delta) {
    _horizontalController->setValue(int(std::lround(
        std::clamp(_horizontalController->value() + delta, 0.0, double(_horizontalController->maximum())))));
    _updateOffsetXY();
}

// A positive dy scrolls down, or zooms out while ctrl is held. From value 20 with a maximum of 60,
// a step of 50 stops at 60. Zooming only sets the scale; the model's signal then updates the
// ranges and centres the play position.
void TrackWidget::_onPointerScroll(double dy) {
    if (_editModel.ctrlPressed()) {
        _editModel.setTrackScale(zoomStep(_editModel.trackScale(), dy));
        return;
    }
    _verticalController->setValue(int(std::lround(
        std::clamp(_verticalController->value() + dy, 0.0, double(_verticalController->maximum())))));
    _updateOffsetXY();
}

void TrackWidget::_onPanUpdate(QPointF delta) {
    // While the timeline reports its pointer down, the drag belongs to it and the panel must not
    // scroll along.
    if (_isTimelinePointerDown) return;
    const QPointF position(_horizontalController->value(), _verticalController->value());
    const QPointF range(_horizontalController->maximum(), _verticalController->maximum());
    const QPointF next = panTarget(position, delta, range);
    _horizontalController->setValue(int(std::lround(next.x())));
    _verticalController->setValue(int(std::lround(next.y())));
    _updateOffsetXY();
}

void TrackWidget::_onScaleChanged() {
    // Without a width there is no centre to compute. Returning before the scale is stored lets the
    // first resize do the centring.
    if (_maxWidth == 0) return;
    const double scale = _editModel.trackScale();
    if (scale == _lastScale) return;
    // Stored first: the jump notifies the model, which comes back here.
    _lastScale = scale;
    try {
        const double target = centreTarget(_editProject->previewPts(), _editProject->duration(),
                                           _editModel.pixelsPerSecond(), visibleWidth());
        if (_horizontalController->value() != std::lround(target)) _jumpHorizontal(target);
    } catch (const std::exception& e) {
        qDebug().noquote() << "onScaleChanged err " << e.what();
    }
}

void TrackWidget::_onPtsChanged() {
    if (_maxWidth == 0) return;
    const std::int64_t p = std::min(_editProject->previewPts(), _editProject->duration());
    // Edits that leave the play position alone also arrive here. Stopping now lets the user stay
    // scrolled away from it instead of being pulled back at each edit.
    if (p == _lastPts) return;
    _lastPts = p;
    const auto target = followTarget(p, _editProject->duration(), _editModel.pixelsPerSecond(),
                                     _horizontalController->value(), visibleWidth());
    if (!target || _horizontalController->value() == std::lround(*target)) return;
    _jumpHorizontal(*target);
    _updateOffsetXY();
}

void TrackWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (event->position().y() < kRulerHeight) return; // the ruler handles its own wheel
    // A purely horizontal wheel movement has a vertical delta of 0 and is accepted without effect.
    const int dy = event->angleDelta().y();
    if (dy != 0) _onPointerScroll(wheelDeltaY(dy));
}

// Follows a left-button drag that begins on the heads or the timeline and passes it on as steps.
// With a drag distance of 10, a press at x = 100 and a move to 106 do nothing and keep 100 as the
// start; a move to 112 pans by 12, and one to 115 by 3 more.
void TrackWidget::_trackPointer(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates, since the events come from two widgets with different origins.
    const QPoint at = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return;
        _dragFrom = at;
        _dragging = false;
        return;
    case QEvent::MouseMove: {
        // A move event carries no button of its own, so the held buttons are asked instead.
        if (!_dragFrom || !(mouse->buttons() & Qt::LeftButton)) return;
        if (!_dragging && (at - *_dragFrom).manhattanLength() < QApplication::startDragDistance()) return;
        _dragging = true;
        const QPointF delta = at - *_dragFrom;
        _dragFrom = at;
        _onPanUpdate(delta);
        return;
    }
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton) return;
        _dragFrom.reset();
        _dragging = false;
        return;
    default: return;
    }
}

// Mouse events are only observed here and still reach the heads and the timeline, so one press can
// become either a click there or a pan. A wheel over a bar is consumed by returning true;
// otherwise the bar would scroll a second time by its own step.
bool TrackWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel:
        // The bars scroll as the rest of the track area does, not by their own steps.
        if (watched == _horizontalController || watched == _verticalController) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (const int dy = wheel->angleDelta().y(); dy != 0) _onPointerScroll(wheelDeltaY(dy));
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched == _heads || watched == _timeline) _trackPointer(event);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tressel
