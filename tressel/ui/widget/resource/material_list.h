#pragma once
// _MaterialList: the material page's grid, one painted scroll view over ResourceModel's
// material list (the filter's kind).
//
// The grid follows the model: its signals are gathered into one relayout per turn of the event
// loop, so an import of many files lays the grid out once. Only the cells in view are painted;
// each material's thumbnail is decoded once and kept scaled to the current cell size, together
// with its name line, until the material leaves the model.
//
// The selection is the page's: the grid edits it by the rules of MaterialSelection, with the
// grid's Ctrl flag, which an application-wide key filter keeps (it consumes nothing) and a
// click's own Control modifier also sets. Delete (key or the context menu's one entry) runs the
// page's delete action; a wheel turn while TrackViewportModel says Ctrl is held also zooms,
// through the page's zoom action, and the grid scrolls as always. UI thread only.
#include <QPointer>
#include <functional>
#include <memory>
#include <unordered_map>

#include "tressel/ui/view_model/resource_model.h"
#include "tressel/ui/widget/resource/material_grid.h"
#include "tressel/ui/widget/resource/resource_grid.h"

#include <QMenu>

namespace tressel {

class TrackViewportModel;

class _MaterialList : public ResourceGridView {
    Q_OBJECT
public:
    _MaterialList(ResourceModelPtr resource, const TrackViewportModel* viewport, material_grid::MaterialSelection& selection,
                  std::function<void()> onDelete, std::function<void(int angleDeltaY)> onZoomWheel,
                  QWidget* parent = nullptr);
    ~_MaterialList() override;

    void setCellSize(QSizeF size);
    QSizeF cellSize() const { return _cellSize; }
    // The materials shown, as of the last relayout.
    const QList<EditMaterialDataPtr>& materials() const { return _materials; }
    bool ctrlFlag() const { return _ctrl; }
    // The open context menu, null when none is open.
    QMenu* contextMenu() const { return _menu; }
    // The text of a cell's name line.
    material_grid::EllipsisText nameLine(int index);
    // How many thumbnails were decoded so far.
    int decodedThumbnails() const { return _decoded; }

    // Reads the model's list now (the relayout that its signals schedule).
    void _applyModel();

    std::optional<ResourceDragStart> dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers modifiers) override;
    static QFont nameFont();

protected:
    GridGeometry layoutFor(double width) const override;
    void paintCell(QPainter& painter, int index, const QRectF& rect) override;
    void paintEmpty(QPainter& painter) override;
    void pressed(int index, QMouseEvent* event) override;
    void released(int index, QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cached {
        std::weak_ptr<EditMaterialData> owner;
        QImage decoded;
        bool triedDecode = false;
        QPixmap scaled;
        double nameWidth = -1;
        material_grid::EllipsisText name;
    };
    Cached& cached(const EditMaterialDataPtr& material);
    // The material's picture at `size`: its thumbnail stretched, a subtitle template's box, or
    // the no-thumbnail picture.
    QPixmap picture(const EditMaterialDataPtr& material, QSize size);
    void _scheduleApply();
    void _showContextMenu(QPoint globalPos);
    bool ctrlHeld(const QMouseEvent* event) const;

    ResourceModelPtr _resource;
    const TrackViewportModel* _viewport;
    material_grid::MaterialSelection& _selectedMaterial;
    std::function<void()> _onDelete;
    std::function<void(int)> _onZoomWheel;
    QSizeF _cellSize;
    QList<EditMaterialDataPtr> _materials;
    std::unordered_map<const EditMaterialData*, Cached> _cache;
    QPixmap _noneScaled;
    bool _applyPending = false;
    bool _ctrl = false;
    QPoint _lastRightClick;
    QPointer<QMenu> _menu;
    int _decoded = 0;
};

} // namespace tressel
