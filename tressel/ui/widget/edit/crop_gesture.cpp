/*
 * Turns pointer positions on the overlay into crop rectangles in source pixels. Hovering picks a
 * handle and its anchor, a press stores the start point and the old crop, and each move goes to
 * _stretchRect when a handle is set or to _moveRect when the press counts as inside. Both work out
 * the step still to be made, clamp it, write the slice and add it to _movedOffset. The release
 * hands the old and the new crop to the change stack. A press does not look for a handle itself,
 * so it relies on the hover before it.
 */
#include "tressel/ui/widget/edit/crop_gesture.h"

#include <array>

#include "tressel/undo/change_stack.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

namespace {

// Left and top edges belong to the box, right and bottom do not: a box from 0 to 8 holds 0 but not
// 8.
bool holds(const QRectF& box, QPointF p) {
    return box.left() <= p.x() && p.x() < box.right() && box.top() <= p.y() && p.y() < box.bottom();
}

// One axis of a slide: the step that keeps [low, high] inside the border.
double slideStep(double step, double low, double high, double extent) {
    // The corrected step puts the crossing side exactly on the border. With low 10 and step -9 the
    // side would land on 1, so the step becomes -9 + 4 - 1 = -6 and the side stops at 4.
    if (low + step < kCropInset) return step + kCropInset - (low + step);
    if (high + step > extent - kCropInset) return step + (extent - kCropInset) - (high + step);
    return step;
}

// One axis of a stretch: the step that keeps the grabbed side inside the border and at least
// 8 pixels from the anchor's side. Both limits look at the side before either correction.
double stretchStep(double step, double handle, double fixed, double extent) {
    // Which side of the anchor the handle lies on decides the limits. With handle 100, anchor 40
    // and step -55 the side would land on 45, 5 from the anchor; 3 is added, the step becomes -52
    // and the side stops at 48.
    const double q = handle + step;
    double corrected = step;
    if (handle >= fixed) {
        if (q > extent - kCropInset) corrected += (extent - kCropInset) - q;
        if (q - fixed < kCropMinSide) corrected += kCropMinSide - (q - fixed);
    } else {
        if (q < kCropInset) corrected += kCropInset - q;
        if (fixed - q < kCropMinSide) corrected -= kCropMinSide - (fixed - q);
    }
    return corrected;
}

// One axis of a stretched crop: the start and length in source pixels after the grabbed side
// moved to `side`, the anchor's side staying at `fixed`.
void stretchAxis(bool low, bool high, double side, double fixed, double scale, double& start, double& length) {
    // Moving the low side changes start and length together so the far side stays put; moving the
    // high side changes the length alone. With neither flag the axis keeps its values. Side 24,
    // anchor 104 and scale 2 give length 160 and start 40.
    if (low) {
        length = (fixed - side) * scale;
        start = (side - kCropInset) * scale;
    } else if (high) {
        length = (side - fixed) * scale;
    }
}

} // namespace

// Scales by the overlay less both insets, then shifts by one inset. On an overlay 208 wide with a
// source 400 wide, a crop from 100 to 300 gives 100 / 400 * 200 + 4 = 54 on the left and 154 on
// the right. The source must not be zero on either side; isActive checks that for the pointer
// events.
QRectF _calcCropPaintRect(QSizeF overlay, QSizeF source, const CropRect& crop) {
    const double w = overlay.width() - 2 * kCropInset;
    const double h = overlay.height() - 2 * kCropInset;
    const double left = crop.left / source.width() * w + kCropInset;
    const double top = crop.top / source.height() * h + kCropInset;
    const double right = left + crop.width() / source.width() * w;
    const double bottom = top + crop.height() / source.height() * h;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

CropGesture::CropGesture(std::shared_ptr<EditGraphicsSlice> slice) : _slice(std::move(slice)) {}

bool CropGesture::isActive() const {
    // The slice is tested first because _source() dereferences it.
    return _slice && _size.width() > 2 * kCropInset && _size.height() > 2 * kCropInset && _source().width() > 0 &&
           _source().height() > 0;
}

QRectF CropGesture::paintRect() const { return _calcCropPaintRect(_size, _source(), _slice->cropRect()); }

void CropGesture::_requestRealtime() const {
    // Calling an empty std::function throws, so an owner that set no callback is skipped.
    if (realtime) realtime();
}

void CropGesture::onMouseHover(QPointF p) {
    if (!isActive()) return;
    _findHandleAtPos(p);
}

void CropGesture::_findHandleAtPos(QPointF p) {
    // The code is a sum of sides: 1 left, 2 right, 4 top, 8 bottom, so 5 is the top left corner.
    // Zero means no handle, and _handlePos and _fixedPos then keep old values that must not be
    // used.
    _handleType = 0;
    const QRectF r = paintRect();
    const QPointF c = r.center();
    struct Handle {
        int code;
        QPointF point;
        QPointF anchor;
    };
    const std::array<Handle, 8> handles{{
        {5, r.topLeft(), r.bottomRight()},
        {6, r.topRight(), r.bottomLeft()},
        {9, r.bottomLeft(), r.topRight()},
        {10, r.bottomRight(), r.topLeft()},
        {1, {r.left(), c.y()}, r.bottomRight()},
        {4, {c.x(), r.top()}, r.bottomRight()},
        {2, {r.right(), c.y()}, r.topLeft()},
        {8, {c.x(), r.bottom()}, r.topLeft()},
    }};
    const QSizeF box(kCropHandleBox, kCropHandleBox);
    // The first hit wins. On a small rectangle the boxes overlap, and the order of the array then
    // prefers a corner to the middle of a side.
    for (const Handle& handle : handles) {
        if (!holds(QRectF(handle.point - QPointF(box.width() / 2, box.height() / 2), box), p)) continue;
        _handleType = handle.code;
        _handlePos = handle.point;
        _fixedPos = handle.anchor;
        break;
    }
    _cursor = _handleType != 0 ? Cursor::precise : Cursor::normal;
}

void CropGesture::onMouseDown(bool primaryAlone, QPointF p) {
    if (!primaryAlone || !isActive()) return;
    _isMouseDown = true;
    _isInsideRect = holds(paintRect(), p);
    _mouseDownPos = p;
    _movedOffset = {0, 0};
    _oldCropRect = _slice->cropRect();
}

void CropGesture::onMouseMove(QPointF p) {
    if (!_isMouseDown || !isActive()) return;
    // A press beside the rectangle still slides it once the pointer enters it.
    if (!_isMouseMoved && !_isInsideRect && _handleType == 0) _isInsideRect = holds(paintRect(), p);
    if (_handleType != 0) {
        _stretchRect(p);
    } else if (_isInsideRect) {
        _cursor = Cursor::move;
        _moveRect(p, paintRect());
    }
    _isMouseMoved = true;
    _requestRealtime();
}

void CropGesture::_moveRect(QPointF p, const QRectF& r) {
    // The pointer's whole way since the press, less what the rectangle has already moved. After a
    // stop at the border the pointer has to come back first: 20 to the left with room for 6 moves
    // it by -6, and it stays there until the pointer is less than 6 left of the press point.
    QPointF step = (p - _mouseDownPos) - _movedOffset;
    step.setX(slideStep(step.x(), r.left(), r.right(), _size.width()));
    step.setY(slideStep(step.y(), r.top(), r.bottom(), _size.height()));
    const CropRect old = _slice->cropRect();
    const double left = (r.left() + step.x() - kCropInset) * _sx();
    const double top = (r.top() + step.y() - kCropInset) * _sy();
    _slice->setCropRect({left, top, left + old.width(), top + old.height()});
    _movedOffset += step;
}

void CropGesture::_stretchRect(QPointF p) {
    QPointF step = (p - _mouseDownPos) - _movedOffset;
    step.setX(stretchStep(step.x(), _handlePos.x(), _fixedPos.x(), _size.width()));
    step.setY(stretchStep(step.y(), _handlePos.y(), _fixedPos.y(), _size.height()));
    // The grabbed side is tracked here with the clamped step, so the next move starts from where
    // the side really stands and not from the pointer.
    _handlePos += step;

    const CropRect old = _slice->cropRect();
    double left = old.left, width = old.width(), top = old.top, height = old.height();
    // The bits pick the side on each axis. For the middle of a side the other axis has no bit set,
    // so pointer movement along it leaves the crop alone.
    stretchAxis(_handleType & 1, _handleType & 2, _handlePos.x(), _fixedPos.x(), _sx(), left, width);
    stretchAxis(_handleType & 4, _handleType & 8, _handlePos.y(), _fixedPos.y(), _sy(), top, height);
    _slice->setCropRect({left, top, left + width, top + height});
    _movedOffset += step;
}

void CropGesture::onMouseUp() {
    if (_isMouseDown && _isMouseMoved) {
        ChangeStack::instance().add(std::make_shared<CropChange>(_slice, _oldCropRect, _slice->cropRect()));
    }
    _isMouseDown = false;
    _isMouseMoved = false;
    _cursor = _handleType != 0 ? Cursor::precise : Cursor::normal;
    _requestRealtime();
}

} // namespace tressel
