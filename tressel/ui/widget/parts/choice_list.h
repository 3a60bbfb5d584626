#pragma once
// The open list of a combo box or a dropdown: rows of one height, painted by the owner's row
// painter, a hover row that follows the pointer, and a vertical scroll when the rows do not
// fit. Only the rows in view are painted, so long lists (the installed fonts) stay cheap.
//
// Index-based; the generic controls map indices to their items. UI thread only.
#include <QAbstractScrollArea>
#include <QColor>
#include <functional>

namespace tressel {

class ChoiceList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using RowPainter = std::function<void(QPainter& painter, const QRect& rect, int index, bool hovered)>;

    ChoiceList(int count, double itemHeight, RowPainter paintRow, std::function<void(int)> onChosen,
               QColor ground, QWidget* parent = nullptr);

    int count() const { return _count; }
    int hoveredIndex() const { return _hoveredIndex; }
    double itemHeight() const { return _itemHeight; }
    // Height of all rows together with the frame.
    double contentHeight() const;

    // Vertical scroll offset in pixels; scrollTo stops at both ends.
    int scrollOffset() const;
    int maxScrollOffset() const;
    void scrollTo(double offset);

    // Rect of row `index` in viewport coordinates (at the current scroll offset).
    QRect rowRect(int index) const;

    // Recomputes the scroll range from the list's own height (also before it is first shown).
    void updateScrollRange();

    // Forgets the callbacks: the owner is going away while the list still waits for deletion.
    void detach();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int indexAt(const QPoint& viewportPos) const;
    void setHovered(int index);

    int _count;
    double _itemHeight;
    RowPainter _paintRow;
    std::function<void(int)> _onChosen;
    QColor _ground;
    int _hoveredIndex = -1;
    int _pressedIndex = -1;
};

} // namespace tressel
