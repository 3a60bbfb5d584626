#pragma once
// The grids of the resource browser's pages (materials, stickers, transitions): where their cells
// lie, and the one scrolling view that paints and drags them.
//
// GridGeometry is plain arithmetic over the cell count and the view's width, tested without a
// window. ResourceGridView is a QAbstractScrollArea whose viewport paints only the cells in view
// through its page's cell painter; it follows the pointer (the hovered cell, repainting only the
// two cells concerned), turns presses and releases into cell events for its page, and starts a
// drag once the pointer moved a drag distance away from a press on a cell. What a drag carries
// comes from the page (`dragStart`), so the page's choice of resource, picture and hot spot is
// tested without running a drag. UI thread only.
#include <QAbstractScrollArea>
#include <QMarginsF>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <utility>

#include "tressel/ui/view_model/draggable_edit_resource.h"

namespace tressel {

// The cells of a grid in list order, row by row from the top-left, in content coordinates
// (the scroll offset not applied).
struct GridGeometry {
    QSizeF cell;
    double hSpacing = 0;
    double vSpacing = 0;
    QMarginsF margins;
    int columns = 1;
    int count = 0;

    QRectF cellRect(int index) const;
    // The cell under `point`, -1 for the gaps, the margins and beyond the last cell.
    int indexAt(QPointF point) const;
    // The height of all rows with the top and bottom margins.
    double contentHeight() const;
    // The first and one past the last index of the cells meeting [top, bottom).
    std::pair<int, int> visibleRange(double top, double bottom) const;
};

// Cells of a fixed size wrapped into rows, as many as fit the width less the margins (at least
// one), left-aligned.
GridGeometry wrapGrid(double width, QSizeF cell, double hSpacing, double vSpacing, QMarginsF margins, int count);

// Cells sharing each row evenly, at most `maxCellWidth` wide: the fewest columns that keep the
// cells that narrow, with `spacing` between them in both directions, each cell `aspect` times
// as wide as high.
GridGeometry maxExtentGrid(double width, double maxCellWidth, double aspect, double spacing, QMarginsF margins,
                           int count);

// What one drag of a page carries: the resource, the picture that follows the pointer and the
// point of that picture held under it (the press point in the cell).
struct ResourceDragStart {
    std::shared_ptr<DraggableEditResource> resource;
    QPixmap picture;
    QPoint hotSpot;
};

// `source` scaled to fit `size` (aspect kept, centred) on a transparent picture of that size.
QPixmap fittedPicture(const QPixmap& source, QSize size);

class ResourceGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ResourceGridView(QWidget* parent = nullptr);

    const GridGeometry& geometry() const { return _geometry; }
    int hoveredIndex() const { return _hoveredIndex; }
    // A cell's rectangle in viewport coordinates, at the current scroll offset.
    QRectF cellRectInView(int index) const;
    // The cell under a viewport point, -1 for none.
    int indexAtView(QPoint point) const;
    int scrollOffset() const;

    // Lays the cells out again for the viewport's width (the page calls it when its list or
    // cell size changed) and repaints.
    void relayout();
    void updateCell(int index);

    // The drag that a press on `index` at `hotSpot` (in the cell) starts; none starts no drag.
    virtual std::optional<ResourceDragStart> dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers modifiers) = 0;

protected:
    virtual GridGeometry layoutFor(double width) const = 0;
    // Paints cell `index` into `rect` (viewport coordinates); the painter is clipped to it.
    virtual void paintCell(QPainter& painter, int index, const QRectF& rect) = 0;
    // Paints what the view shows when it has no cells.
    virtual void paintEmpty(QPainter&) {}
    virtual void hoverChanged(int /*previous*/, int /*current*/) {}
    // A press (any button) on a cell or on the empty area (-1).
    virtual void pressed(int /*index*/, QMouseEvent* /*event*/) {}
    // A release that ends a press without a drag.
    virtual void released(int /*index*/, QMouseEvent* /*event*/) {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The grids scroll with the pointer only: every key goes on to the views around them.
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setHovered(int index);

    GridGeometry _geometry;
    int _hoveredIndex = -1;
    int _pressedIndex = -1;
    QPoint _pressPos;
    bool _dragging = false;
};

} // namespace tressel
