/*
 * Paints and scrolls a list of equally high rows without a widget per row. The scroll bar's value
 * is the only scroll state: painting and hit testing both derive row positions from it, and a
 * scroll simply repaints the viewport. The owner supplies one callback that draws a row and one
 * that receives the chosen index, and can cut both off with `detach`.
 */
#include "tressel/ui/widget/parts/choice_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {
namespace {
constexpr int kFrame = 1;  // the grey frame around the rows
}

ChoiceList::ChoiceList(int count, double itemHeight, RowPainter paintRow, std::function<void(int)> onChosen,
                       QColor ground, QWidget* parent)
    : QAbstractScrollArea(parent),
      _count(count),
      _itemHeight(itemHeight),
      _paintRow(std::move(paintRow)),
      _onChosen(std::move(onChosen)),
      _ground(ground) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Must agree with kFrame, which the height calculations subtract or add on both sides.
    setLineWidth(1);
    auto pal = palette();
    pal.setColor(QPalette::WindowText, style::kGrey);  // the frame colour of QFrame::Box
    setPalette(pal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // One step scrolls by about a row; the lower bound keeps scrolling possible when the height
    // rounds to 0.
    verticalScrollBar()->setSingleStep(std::max(1, int(std::lround(itemHeight))));
    updateScrollRange();
}

double ChoiceList::contentHeight() const { return _count * _itemHeight + 2 * kFrame; }

int ChoiceList::scrollOffset() const { return verticalScrollBar()->value(); }
int ChoiceList::maxScrollOffset() const { return verticalScrollBar()->maximum(); }

void ChoiceList::scrollTo(double offset) {
    // QScrollBar clamps to its range, which is exactly "no further than the end".
    verticalScrollBar()->setValue(int(std::lround(offset)));
}

QRect ChoiceList::rowRect(int index) const {
    const double top = index * _itemHeight - scrollOffset();
    const double bottom = (index + 1) * _itemHeight - scrollOffset();
    // Both edges are rounded, not the height, so neighbouring rows meet without gap or overlap.
    // With a height of 24.5, row 0 spans 0 to 25 and row 1 spans 25 to 49.
    return QRect(0, int(std::lround(top)), viewport()->width(), int(std::lround(bottom)) - int(std::lround(top)));
}

void ChoiceList::detach() {
    // With the callbacks cleared, a list that outlives its owner paints only its ground and
    // ignores clicks.
    _paintRow = nullptr;
    _onChosen = nullptr;
}

int ChoiceList::indexAt(const QPoint& pos) const {
    // The height test also prevents a division by zero below.
    if (!viewport()->rect().contains(pos) || _itemHeight <= 0) return -1;
    const int index = int(std::floor((pos.y() + scrollOffset()) / _itemHeight));
    return (index >= 0 && index < _count) ? index : -1;
}

void ChoiceList::setHovered(int index) {
    if (index == _hoveredIndex) return;
    _hoveredIndex = index;
    viewport()->update();
}

void ChoiceList::updateScrollRange() {
    const int total = int(std::ceil(_count * _itemHeight));
    const int page = std::max(0, height() - 2 * kFrame);
    verticalScrollBar()->setPageStep(std::max(1, page));
    // The range ends where the last row touches the bottom: 10 rows of 24.5 make 245, and a widget
    // height of 102 leaves a page of 100, so the maximum is 145. Content that fits gives a range
    // of 0.
    verticalScrollBar()->setRange(0, std::max(0, total - page));
}

void ChoiceList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), _ground);
    if (!_paintRow || _itemHeight <= 0) return;
    // Starts at the row that crosses the top edge: an offset of 30 with a height of 24.5 gives row
    // 1.
    const int first = std::max(0, int(std::floor(scrollOffset() / _itemHeight)));
    for (int i = first; i < _count; ++i) {
        const QRect r = rowRect(i);
        if (r.top() >= viewport()->height()) break;
        painter.save();
        painter.setClipRect(r);
        _paintRow(painter, r, i, i == _hoveredIndex);
        painter.restore();
    }
}

void ChoiceList::mouseMoveEvent(QMouseEvent* event) { setHovered(indexAt(event->position().toPoint())); }

void ChoiceList::mousePressEvent(QMouseEvent* event) {
    // Another button stores -1, which no release can match.
    _pressedIndex = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
    event->accept();
}

void ChoiceList::mouseReleaseEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    // A choice needs press and release on the same row, so dragging to another row cancels it.
    const bool tapped = event->button() == Qt::LeftButton && index >= 0 && index == _pressedIndex;
    // Reset before the callback runs, so no member is touched after it.
    _pressedIndex = -1;
    event->accept();
    if (tapped && _onChosen) {
        auto chosen = _onChosen;  // the callback may close and detach this list
        chosen(index);
    }
}

void ChoiceList::leaveEvent(QEvent*) { setHovered(-1); }

void ChoiceList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes the page, and with it the furthest offset.
    updateScrollRange();
}

void ChoiceList::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace tressel
