/*
 * Keeps one GifView per sticker, index for index with its own copy of the model's list, and paints
 * them as a square grid. Each change signal runs _applyModel, which keeps the common beginning of
 * both lists and rebuilds the rest. Hover changes reach the views by index.
 */
#include "tressel/ui/widget/resource/sticker_list.h"

#include <QPainter>
#include <QPointer>

namespace tressel {

StickerList::StickerList(ResourceModelPtr resource, QWidget* parent)
    : ResourceGridView(parent), _resource(std::move(resource)) {
    setObjectName(QStringLiteral("stickerList"));
    connect(_resource.get(), &ResourceModel::changed, this, &StickerList::_applyModel);
    _applyModel();
}

GifView* StickerList::gifView(int index) const {
    return index >= 0 && index < int(_views.size()) ? _views[size_t(index)].get() : nullptr;
}

void StickerList::_applyModel() {
    const QList<StickerDataPtr>& now = _resource->stickers();
    qsizetype kept = 0;
    while (kept < _stickers.size() && kept < now.size() && _stickers[kept] == now[kept]) ++kept;
    if (kept == _stickers.size() && kept == now.size()) return; // another change of the model
    // A hovered view about to be destroyed is left first, while it still exists.
    if (hoveredIndex() >= kept) hoverChanged(hoveredIndex(), -1);
    // With A B C shown and A B D E in the model, kept is 2: C's view goes, D and E get new ones.
    // Kept views never move, so the index captured below stays right.
    _views.resize(size_t(kept));
    _stickers = now;
    QPointer<StickerList> self(this);
    for (qsizetype i = kept; i < _stickers.size(); ++i) {
        const StickerDataPtr& sticker = _stickers[i];
        const int index = int(i);
        _views.push_back(std::make_unique<GifView>(sticker->path, sticker->cachePath, [self, index] {
            if (self) self->updateCell(index);
        }));
    }
    relayout();
    // The pointer may rest on a rebuilt cell, whose new view has not been told.
    if (hoveredIndex() >= 0) hoverChanged(-1, hoveredIndex());
}

GridGeometry StickerList::layoutFor(double width) const {
    return maxExtentGrid(width, kMaxCell, 1.0, kSpacing, QMarginsF(8, 18, 8, 15), int(_stickers.size()));
}

void StickerList::paintCell(QPainter& painter, int index, const QRectF& rect) {
    if (GifView* view = gifView(index)) view->paint(painter, rect.adjusted(8, 2, -8, -2));
}

void StickerList::hoverChanged(int previous, int current) {
    if (GifView* view = gifView(previous)) view->setHovered(false);
    if (GifView* view = gifView(current)) view->setHovered(true);
}

std::optional<ResourceDragStart> StickerList::dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers) {
    GifView* view = gifView(index);
    if (!view) return std::nullopt;
    return ResourceDragStart{_stickers[index], fittedPicture(view->still(), QSize(kDragSize, kDragSize)), hotSpot};
}

} // namespace tressel
