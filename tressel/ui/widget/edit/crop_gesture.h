#pragma once
// CropGesture: what the pointer does over the crop editor's picture, in overlay pixels.
//
// The overlay is W x H pixels; the slice's whole source fills it less an inset of 4 pixels on
// every side, so a crop rectangle in source pixels maps to a rectangle R of the overlay and
// back with the factors source / (W - 8) and source / (H - 8). Hovering finds one of R's eight
// handles (8 x 8 boxes, corners first). A press inside R and a drag slide the rectangle, which
// stops at the source's border and keeps its size there; a drag of a handle moves the sides
// that handle names, each side stopping at the border and 8 overlay pixels before the
// opposite side, corners changing width and height independently. Every step writes the
// slice's crop at once; the release makes the drag one CropChange (a click makes none).
//
// An overlay of 8 pixels or less on a side has no room for the source: its factors would be
// zero or negative and a drag would write a turned-over crop, so it takes no input then.
//
// Plain class, no widget: the crop editor hands it Qt's pointer events and paints R and the
// handles from it. User-interface thread only.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>

#include "tressel/ui/view_model/edit_graphics_slice.h"

namespace tressel {

// Overlay pixels the source keeps from each edge, and the side of a handle's box.
inline constexpr double kCropInset = 4;
inline constexpr double kCropHandleBox = 8;
// The least distance in overlay pixels between a dragged side and the opposite one.
inline constexpr double kCropMinSide = 8;

// R of crop rectangle `crop` of a `source`-sized picture on an overlay of `overlay` pixels.
QRectF _calcCropPaintRect(QSizeF overlay, QSizeF source, const CropRect& crop);

class CropGesture {
public:
    enum class Cursor { normal, precise, move };

    explicit CropGesture(std::shared_ptr<EditGraphicsSlice> slice);

    // Asks the preview render thread for prompt redraws ("realtime").
    std::function<void()> realtime;

    // The overlay's laid-out size.
    void setSize(QSizeF overlay) { _size = overlay; }
    QSizeF size() const { return _size; }
    // Whether the overlay has room for the source (both sides above 8) and the slice a size.
    bool isActive() const;
    // R of the slice's current crop.
    QRectF paintRect() const;

    // --- pointer events, in overlay pixels ----------------------------------------------
    void onMouseHover(QPointF p);
    void onMouseDown(bool primaryAlone, QPointF p);
    void onMouseMove(QPointF p);
    void onMouseUp();

    // --- the steps the events are made of ------------------------------------------------
    void _findHandleAtPos(QPointF p);
    void _moveRect(QPointF p, const QRectF& r);
    void _stretchRect(QPointF p);

    int handleType() const { return _handleType; }
    QPointF handlePos() const { return _handlePos; }
    QPointF fixedPos() const { return _fixedPos; }
    Cursor cursor() const { return _cursor; }
    bool isMouseDown() const { return _isMouseDown; }

private:
    QSizeF _source() const { return _slice->originSize(); }
    // Source pixels per overlay pixel.
    double _sx() const { return _source().width() / (_size.width() - 2 * kCropInset); }
    double _sy() const { return _source().height() / (_size.height() - 2 * kCropInset); }
    void _requestRealtime() const;

    std::shared_ptr<EditGraphicsSlice> _slice;
    QSizeF _size;
    Cursor _cursor = Cursor::normal;
    bool _isMouseDown = false;
    bool _isMouseMoved = false;
    bool _isInsideRect = false;
    QPointF _mouseDownPos;
    QPointF _movedOffset;
    int _handleType = 0;
    QPointF _fixedPos;
    QPointF _handlePos;
    CropRect _oldCropRect;
};

} // namespace tressel
