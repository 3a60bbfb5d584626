#pragma once
// StickerList: the sticker grid, one painted scroll view over ResourceModel's sticker list.
//
// Cells are at most 50 pixels wide and square, as many to a row as the width allows; each cell
// is one GifView, which plays its sticker while the pointer rests on it. The model fills its
// list in the background one sticker at a time: the grid follows every change by adding cells
// for the new stickers only, so the cells already shown (and a sticker playing) stay. A drag
// carries the sticker with its still preview at 45 x 45. UI thread only.
#include <memory>
#include <vector>

#include "tressel/ui/view_model/resource_model.h"
#include "tressel/ui/widget/resource/gif_view.h"
#include "tressel/ui/widget/resource/resource_grid.h"

namespace tressel {

class StickerList : public ResourceGridView {
    Q_OBJECT
public:
    static constexpr double kMaxCell = 50;
    static constexpr double kSpacing = 10;
    static constexpr int kDragSize = 45;

    explicit StickerList(ResourceModelPtr resource, QWidget* parent = nullptr);

    const QList<StickerDataPtr>& stickers() const { return _stickers; }
    GifView* gifView(int index) const;
    // Takes in the model's list: keeps the cells of the stickers it already shows, adds the rest.
    void _applyModel();

    std::optional<ResourceDragStart> dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers modifiers) override;

protected:
    GridGeometry layoutFor(double width) const override;
    void paintCell(QPainter& painter, int index, const QRectF& rect) override;
    void hoverChanged(int previous, int current) override;

private:
    ResourceModelPtr _resource;
    QList<StickerDataPtr> _stickers;
    std::vector<std::unique_ptr<GifView>> _views;
};

} // namespace tressel
