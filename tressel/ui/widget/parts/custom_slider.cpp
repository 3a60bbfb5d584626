/*
 * Draws a horizontal slider and turns pointer positions into values. Two mappings do the work:
 * value to handle centre for painting, and pointer x to snapped value for input. A press or drag
 * goes through one reporting step, which stores the value, repaints and then calls the owner.
 * Setting the value from code repaints without calling the owner.
 */
#include "tressel/ui/widget/parts/custom_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {
namespace {
constexpr double kThumb = 12;
constexpr double kInset = kThumb / 2;  // the handle stays inside the widget at both ends
} // namespace

CustomSlider::CustomSlider(double value, std::function<void(double)> onChanged, double min, double max, int divisions,
                           bool enabled, QWidget* parent)
    : QWidget(parent),
      _value(value),
      _onChanged(std::move(onChanged)),
      _min(min),
      _max(max),
      _divisions(divisions),
      _enabled(enabled) {
    setMinimumHeight(int(kThumb));
}

void CustomSlider::setValue(double value) {
    _value = value;
    update();
}

void CustomSlider::setActive(bool enabled) {
    // Kept apart from QWidget's own enabled state, which would stop the mouse events.
    _enabled = enabled;
    update();
}

double CustomSlider::positionOf(double value) const {
    const double span = _max - _min;
    // Out-of-range values are drawn at the nearer end, and an empty range puts the handle at the
    // left instead of dividing by zero. At width 112, value 2.5 in 0 to 10 lies at 6 + 0.25 * 100
    // = 31.
    const double t = span > 0 ? std::clamp((value - _min) / span, 0.0, 1.0) : 0.0;
    return kInset + t * std::max(0.0, width() - 2 * kInset);
}

double CustomSlider::valueAt(double x) const {
    // At least 1, so a widget no wider than the handle does not divide by zero.
    const double track = std::max(1.0, width() - 2 * kInset);
    double t = std::clamp((x - kInset) / track, 0.0, 1.0);
    // At width 112 with range 0 to 10 and 4 divisions, x 40 gives t 0.34, which rounds to 1 of 4
    // and so to value 2.5.
    if (_divisions > 0) t = std::round(t * _divisions) / _divisions;
    return _min + t * (_max - _min);
}

void CustomSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double cy = height() / 2.0;
    const double x = positionOf(_value);
    const QRectF track(kInset, cy - 1, std::max(0.0, width() - 2 * kInset), 2);
    painter.fillRect(track, _enabled ? style::kGrey.lighter(140) : style::kLightGrey);
    painter.fillRect(QRectF(track.left(), track.top(), x - track.left(), 2), _enabled ? style::kBlue : style::kPaleBlue);
    const QPixmap handle = assetPixmap(QStringLiteral("assets/images/slider_handle.png"));
    drawImage(painter, QRectF(x - kThumb / 2, cy - kThumb / 2, kThumb, kThumb), handle);
}

void CustomSlider::report(double x) {
    const double v = valueAt(x);
    if (v == _value && _dragging) return;  // dragging within one division reports nothing new
    _value = v;
    update();
    // Calls a copy, since the owner may replace the callback while it runs.
    if (auto onChanged = _onChanged) onChanged(v);
}

void CustomSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    event->accept();
    // Cleared during the press so that report() also passes on a press that leaves the value
    // unchanged; only the drag after it drops repeats.
    _dragging = false;
    report(event->position().x());
    _dragging = true;
}

void CustomSlider::mouseMoveEvent(QMouseEvent* event) {
    if (_dragging) report(event->position().x());
}

void CustomSlider::mouseReleaseEvent(QMouseEvent*) { _dragging = false; }

} // namespace tressel
