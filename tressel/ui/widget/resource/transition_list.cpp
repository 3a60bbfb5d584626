/*
 * Paints a fixed list of transitions as a grid of framed icons with names and keeps one selected
 * index. Both a left button release on a cell and the start of a drag go through select, which
 * repaints the old and the new cell. The list is set once by the constructor, so an index stays
 * valid.
 */
#include "tressel/ui/widget/resource/transition_list.h"

#include <QMouseEvent>
#include <QPainter>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

namespace {

const QColor kSelectedFrame(245, 166, 35);
const QColor kName(102, 102, 102);
constexpr double kFrame = 2;
constexpr double kFrameGap = 1;
constexpr int kDragWidth = 92;
constexpr int kDragHeight = 48;

} // namespace

TransitionList::TransitionList(QList<std::shared_ptr<TransitionData>> transitions, QWidget* parent)
    : ResourceGridView(parent), _transitions(std::move(transitions)) {
    setObjectName(QStringLiteral("transitionList"));
    // Called here because neither this class's layoutFor nor its list is available while the base
    // constructor runs.
    relayout();
}

GridGeometry TransitionList::layoutFor(double width) const {
    return maxExtentGrid(width, kMaxCellWidth, kAspect, kSpacing, QMarginsF(0, 10, 0, 20), int(_transitions.size()));
}

void TransitionList::paintCell(QPainter& painter, int index, const QRectF& rect) {
    const TransitionData& transition = *_transitions.at(index);
    // A 94 x 74 cell leaves a 94 x 58 frame above the name, and 3 pixels off each side leave 88 x
    // 52 for the icon.
    const QRectF frame(rect.left(), rect.top(), rect.width(), std::max(0.0, rect.height() - kNameLineHeight));
    const QRectF iconArea = frame.adjusted(kFrame + kFrameGap, kFrame + kFrameGap, -kFrame - kFrameGap,
                                           -kFrame - kFrameGap);
    const QPixmap icon = assetPixmap(transition.icon);
    if (!icon.isNull()) {
        const QSizeF size = QSizeF(icon.size()).scaled(iconArea.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(iconArea.center().x() - size.width() / 2, iconArea.center().y() - size.height() / 2,
                                  size.width(), size.height()),
                           icon, QRectF(icon.rect()));
    }
    if (index == _selected) {
        QPen pen(kSelectedFrame, kFrame);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its outline, so moving in by half its width keeps the whole stroke
        // inside the frame.
        painter.drawRect(frame.adjusted(kFrame / 2, kFrame / 2, -kFrame / 2, -kFrame / 2));
    }
    const QFont font = style::uiFont(11);
    painter.setFont(font);
    painter.setPen(kName);
    const QRectF line(rect.left(), frame.bottom(), rect.width(), kNameLineHeight);
    painter.drawText(line, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(transition.name, Qt::ElideRight, line.width()));
}

void TransitionList::select(int index) {
    if (index == _selected) return;
    const int previous = _selected;
    _selected = index;
    updateCell(previous);
    updateCell(index);
}

void TransitionList::released(int index, QMouseEvent* event) {
    // A release outside the cells keeps the current selection.
    if (event->button() == Qt::LeftButton && index >= 0) select(index);
}

std::optional<ResourceDragStart> TransitionList::dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers) {
    if (index < 0 || index >= _transitions.size()) return std::nullopt;
    // The dragged entry becomes the selected one even if the drag is dropped nowhere.
    select(index);
    const auto& transition = _transitions.at(index);
    return ResourceDragStart{transition, fittedPicture(assetPixmap(transition->icon), QSize(kDragWidth, kDragHeight)),
                             hotSpot};
}

} // namespace tressel
