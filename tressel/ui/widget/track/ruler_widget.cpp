/*
 * Paints the time scale and turns mouse input into seeks, scrolls and zooms. A left press seeks at
 * once, moves past the drag threshold go on to panUpdate, and the release ends the drag. Handlers
 * change only the project or the viewport model, whose change signals bring the repaint, and both
 * painting and hit testing build their grid from the model at that moment, so they share one
 * scale.
 */
#include "tressel/ui/widget/track/ruler_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "tressel/controller/project_preview_controller.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/track/track_panel_geometry.h"

namespace tressel {

namespace {
const QColor kTickColor(0x9B, 0x9B, 0x9B);
const QColor kPlayheadColor(0xF5, 0xA6, 0x23);
} // namespace

void RulerPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    static const QFont font = style::uiFont(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double h = size.height();
    for (const ruler::RulerTick& tick : ruler::rulerTicks(_grid, size.width())) {
        const double tall = tick.major ? ruler::kMajorTickHeight : ruler::kMinorTickHeight;
        painter.fillRect(QRectF(tick.x, h - tall, 1, tall), kTickColor);
        if (!tick.major) continue;
        // The same limit caps the box and the elided text, so a long label is still centred on its
        // tick by the width it really takes.
        const double width = std::min(metrics.horizontalAdvance(tick.label), ruler::kLabelMaxWidth);
        const QRectF box(ruler::labelLeft(tick, width), ruler::kLabelTop, width, metrics.height());
        painter.setPen(kTickColor);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(tick.label, Qt::ElideRight, ruler::kLabelMaxWidth));
    }
    // Smoothing is switched on only after the ticks, which are plain 1-px fills, and for the
    // marker's slanted edges. The marker comes last so that it covers ticks and labels.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlayheadColor);
    painter.drawPolygon(ruler::playheadMarker(ruler::playheadX(_previewPts, _grid), h));
    painter.restore();
}

RulerWidget::RulerWidget(EditProjectPtr project, TrackViewportModel& viewport, std::function<void(double)> onScroll,
                         QWidget* parent)
    : QWidget(parent), _project(std::move(project)), _viewport(viewport), _onScroll(std::move(onScroll)) {
    setObjectName(QStringLiteral("RulerWidget"));
    connect(&_viewport, &TrackViewportModel::changed, this, qOverload<>(&QWidget::update));
    connect(&_project->timelineNotifier, &TrackUpdateNotifier::changed, this, qOverload<>(&QWidget::update));
}

ruler::RulerGrid RulerWidget::grid() const {
    return {_viewport.offsetX(), _viewport.framesPerMinorTick(), _viewport.pixelsPerMinorTick(),
            _viewport.minorTicksPerMajor()};
}

void RulerWidget::_onTouchDown(double x) {
    // The closure holds its own copy of the project pointer and not the widget, so the stop does
    // not depend on the widget staying alive. It is requested even when the tap lies past the end
    // and no seek follows.
    detach([project = _project] { return project->previewController().stop(false); }, "ruler stop");
    if (auto ms = ruler::tapTime(x, grid(), _project->duration())) _project->setPreviewPts(*ms);
}

void RulerWidget::_onPanUpdate(double x) {
    const auto pan = ruler::panUpdate(x, width(), grid(), _project->duration());
    if (!pan) return;
    // The time in `pan` was worked out from the offset before this scroll, so scrolling first does
    // not alter the seek below.
    if (pan->scroll != 0 && _onScroll) _onScroll(pan->scroll);
    if (pan->time != _project->previewPts()) _project->setPreviewPts(pan->time);
}

void RulerWidget::_onPointerScroll(double dy) { _viewport.setTrackScale(track_panel::zoomStep(_viewport.trackScale(), dy)); }

void RulerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    RulerPainter(grid(), _project->previewPts()).paint(painter, size());
}

void RulerWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _pressAt = event->position().toPoint();
    _dragging = false;
    _onTouchDown(event->position().x());
}

void RulerWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressAt || !(event->buttons() & Qt::LeftButton)) return;
    // Small moves after a press count as part of the tap: 3 px across and 4 px down make a length
    // of 7, compared with the system's drag distance. Once dragging, the test is skipped, so
    // coming back near the press point still seeks.
    if (!_dragging && (event->position().toPoint() - *_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    _dragging = true;
    _onPanUpdate(event->position().x());
}

void RulerWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _pressAt.reset();
    _dragging = false;
}

void RulerWidget::wheelEvent(QWheelEvent* event) {
    // Accepted even without a vertical step, so a sideways wheel move over the ruler is not passed
    // on to the parent widget.
    event->accept();
    const int dy = event->angleDelta().y();
    if (dy != 0) _onPointerScroll(track_panel::wheelDeltaY(dy));
}

} // namespace tressel
