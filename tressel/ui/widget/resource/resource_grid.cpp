/*
 * Computes where the cells of a scrolling grid lie and runs the view that paints them and reports
 * the pointer. GridGeometry works in content coordinates, and the view adds or subtracts the
 * scroll offset when it converts to and from the viewport. relayout asks the subclass for a
 * geometry and derives the scroll range from it; painting, hovering and hit testing then read that
 * stored result. A left press on a cell is remembered until it turns into a drag or is released,
 * and a press that became a drag is not reported as a release.
 */
#include "tressel/ui/widget/resource/resource_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "tressel/ui/widget/parts/resource_drag.h"

namespace tressel {

// With 3 columns, index 7 lies in row 2, column 1. `columns` must be at least 1 for the division,
// which both grid builders ensure.
QRectF GridGeometry::cellRect(int index) const {
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(margins.left() + column * (cell.width() + hSpacing), margins.top() + row * (cell.height() + vSpacing),
                  cell.width(), cell.height());
}

int GridGeometry::indexAt(QPointF point) const {
    if (count <= 0 || cell.width() <= 0 || cell.height() <= 0) return -1;
    const double x = point.x() - margins.left();
    const double y = point.y() - margins.top();
    if (x < 0 || y < 0) return -1;
    const double columnPitch = cell.width() + hSpacing;
    const double rowPitch = cell.height() + vSpacing;
    const int column = int(std::floor(x / columnPitch));
    const int row = int(std::floor(y / rowPitch));
    // Without the column test, a point right of the last column would count as a cell of the next
    // row. The remainders find the gaps: with cells 100 wide and a spacing of 10, x = 215 is in
    // column 1 at 105, past the cell's edge.
    if (column >= columns || x - column * columnPitch >= cell.width() || y - row * rowPitch >= cell.height()) return -1;
    const int index = row * columns + column;
    // The last row may be partly filled, and its free places are no cells.
    return index < count ? index : -1;
}

double GridGeometry::contentHeight() const {
    // Rounds up to whole rows: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows, with two gaps
    // between them.
    const int rows = count > 0 ? (count + columns - 1) / columns : 0;
    const double cells = rows > 0 ? rows * cell.height() + (rows - 1) * vSpacing : 0;
    return margins.top() + cells + margins.bottom();
}

// Works in whole rows, so the range can hold cells that miss the area sideways or touch it with
// their gap alone. With a row pitch of 110, no top margin, 3 columns and 20 cells, 250 to 500
// covers rows 2 to 4 and gives {6, 15}.
std::pair<int, int> GridGeometry::visibleRange(double top, double bottom) const {
    const double rowPitch = cell.height() + vSpacing;
    if (count <= 0 || rowPitch <= 0 || bottom <= top) return {0, 0};
    const int firstRow = std::max(0, int(std::floor((top - margins.top()) / rowPitch)));
    const int endRow = std::max(0, int(std::ceil((bottom - margins.top()) / rowPitch)));
    const int first = std::min(count, firstRow * columns);
    const int end = std::min(count, endRow * columns);
    return {first, std::max(first, end)};
}

GridGeometry wrapGrid(double width, QSizeF cell, double hSpacing, double vSpacing, QMarginsF margins, int count) {
    GridGeometry grid;
    grid.cell = cell;
    grid.hSpacing = hSpacing;
    grid.vSpacing = vSpacing;
    grid.margins = margins;
    grid.count = count;
    const double usable = width - margins.left() - margins.right();
    // n cells have n - 1 gaps, so one spacing is added to the width before dividing by the pitch.
    // Cells of 100 with a spacing of 10 in 320 give 330 / 110 = 3 columns; 320 / 110 would give 2.
    grid.columns = std::max(1, int(std::floor((usable + hSpacing) / (cell.width() + hSpacing))));
    return grid;
}

GridGeometry maxExtentGrid(double width, double maxCellWidth, double aspect, double spacing, QMarginsF margins,
                           int count) {
    GridGeometry grid;
    grid.hSpacing = spacing;
    grid.vSpacing = spacing;
    grid.margins = margins;
    grid.count = count;
    const double usable = std::max(0.0, width - margins.left() - margins.right());
    // n cells are at most maxCellWidth wide when n x maxCellWidth + (n - 1) x spacing covers the
    // usable width; the fewest such n (the allowance keeps a quotient that is whole but for
    // rounding from counting one column too many).
    grid.columns = std::max(1, int(std::ceil((usable + spacing) / (maxCellWidth + spacing) - 1e-9)));
    // With a maximum of 100 and a spacing of 10, a usable width of 430 gives 4 columns of exactly
    // 100, and 431 already needs 5 columns of 78.2.
    const double cellWidth = std::max(0.0, (usable - spacing * (grid.columns - 1)) / grid.columns);
    grid.cell = QSizeF(cellWidth, aspect > 0 ? cellWidth / aspect : cellWidth);
    return grid;
}

// A null source still yields a picture of the full size, wholly transparent. A 200 x 100 source in
// 100 x 100 becomes 100 x 50, drawn 25 down.
QPixmap fittedPicture(const QPixmap& source, QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    if (source.isNull()) return picture;
    const QSize fitted = source.size().scaled(size, Qt::KeepAspectRatio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted),
                       source);
    return picture;
}

ResourceGridView::ResourceGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt sends moves only while a button is held, and hovering would not work.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

QRectF ResourceGridView::cellRectInView(int index) const {
    return _geometry.cellRect(index).translated(0, -scrollOffset());
}

int ResourceGridView::indexAtView(QPoint point) const {
    // A release can arrive from outside the viewport. Without this test, it could hit a cell that
    // is scrolled out of sight.
    if (!viewport()->rect().contains(point)) return -1;
    return _geometry.indexAt(QPointF(point.x(), point.y() + scrollOffset()));
}

int ResourceGridView::scrollOffset() const { return verticalScrollBar()->value(); }

void ResourceGridView::relayout() {
    _geometry = layoutFor(viewport()->width());
    const int page = std::max(1, viewport()->height());
    verticalScrollBar()->setPageStep(page);
    // The largest offset is the content less one page: 900 high in a view of 400 scrolls to 500,
    // and shorter content gives 0. Changing the range may show or hide the scroll bar, which
    // resizes the viewport and enters relayout again, so the lines below read _geometry afresh.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(_geometry.contentHeight())) - page));
    if (_hoveredIndex >= _geometry.count) _hoveredIndex = -1;
    viewport()->update();
}

void ResourceGridView::updateCell(int index) {
    // Accepts -1, so setHovered can pass the previous and the new index unchecked.
    if (index < 0 || index >= _geometry.count) return;
    viewport()->update(cellRectInView(index).toAlignedRect());
}

void ResourceGridView::setHovered(int index) {
    if (index == _hoveredIndex) return;
    const int previous = _hoveredIndex;
    _hoveredIndex = index;
    updateCell(previous);
    updateCell(index);
    hoverChanged(previous, index);
}

void ResourceGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    if (_geometry.count == 0) {
        paintEmpty(painter);
        return;
    }
    const QRect dirty = event->rect();
    // QRect::bottom is the last row of pixels inside the rectangle, while visibleRange expects an
    // exclusive end, hence the + 1.
    const auto [first, end] = _geometry.visibleRange(dirty.top() + scrollOffset(), dirty.bottom() + 1 + scrollOffset());
    for (int i = first; i < end; ++i) {
        const QRectF rect = cellRectInView(i);
        if (!rect.intersects(dirty)) continue;
        // Font, pen and clip set for one cell must not carry over to the next.
        painter.save();
        painter.setClipRect(rect);
        paintCell(painter, i, rect);
        painter.restore();
    }
}

void ResourceGridView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = indexAtView(pos);
    // Only a left press can become a drag. Pressing another button meanwhile sets -1 and so calls
    // off the pending one.
    _pressedIndex = event->button() == Qt::LeftButton ? index : -1;
    _pressPos = pos;
    _dragging = false;
    event->accept();
    pressed(index, event);
}

void ResourceGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    setHovered(indexAtView(pos));
    if (_pressedIndex < 0 || _dragging || !(event->buttons() & Qt::LeftButton)) return;
    if ((pos - _pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // Set before the subclass is asked, and kept if it offers no drag: the gesture has left the
    // click distance, so its release is not reported as a click.
    _dragging = true;
    const int index = _pressedIndex;
    _pressedIndex = -1;
    // Taken from the press point, not from where the threshold was crossed. A press at (130, 45)
    // on a cell at (110, 0) holds the picture at (20, 45).
    const QPoint hotSpot = _pressPos - cellRectInView(index).topLeft().toPoint();
    std::optional<ResourceDragStart> start = dragStart(index, hotSpot, event->modifiers());
    if (!start || !start->resource) return;
    // The view may be destroyed before startResourceDrag returns, so members are touched again
    // only after the check.
    QPointer<ResourceGridView> self(this);
    startResourceDrag(viewport(), start->resource, start->picture, start->hotSpot);
    // The release that ended the drag went to the drag, not here; the next press starts afresh.
    if (!self) return;
    setHovered(indexAtView(viewport()->mapFromGlobal(QCursor::pos())));
}

void ResourceGridView::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the reset. The press state is already clean when released() runs, whatever the
    // handler does.
    const bool dragged = _dragging;
    _pressedIndex = -1;
    _dragging = false;
    event->accept();
    if (!dragged) released(indexAtView(event->position().toPoint()), event);
}

void ResourceGridView::leaveEvent(QEvent*) { setHovered(-1); }

void ResourceGridView::keyPressEvent(QKeyEvent* event) { event->ignore(); }

bool ResourceGridView::viewportEvent(QEvent* event) {
    // The pointer may leave the cells for the scroll bar without leaving the view.
    if (event->type() == QEvent::Leave) setHovered(-1);
    return QAbstractScrollArea::viewportEvent(event);
}

void ResourceGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ResourceGridView::scrollContentsBy(int, int) {
    viewport()->update();
    // Scrolling moves the cells under a resting pointer without a move event, so the hovered cell
    // is looked up again.
    if (viewport()->underMouse()) setHovered(indexAtView(viewport()->mapFromGlobal(QCursor::pos())));
}

} // namespace tressel
