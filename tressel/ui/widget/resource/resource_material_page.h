#pragma once
// ResourceMaterialPage: the first page of the resource browser: the project's materials as a
// grid, with Add and Delete, the zoom slider and the type filter over it.
//
// Importing (Add's open dialog, or files dropped on the page) reads the files through
// ResourceModel and records what they gave as one undo step; files already imported are left
// out and named in one hint afterwards, and so are files that gave no material (damaged,
// unreadable, of no material kind). The adding flag keeps a second import from starting while
// one reads, answering it with the loading hint; it is cleared when the import ends, however it
// ends. A single dropped project file is opened as a project instead. Deleting asks first and
// is one undo step too.
//
// The selection, the zoom step and the adding flag belong to the page and go with it; the list
// and the filter live in ResourceModel. Prompts open without blocking. UI thread only.
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include "tressel/ui/view_model/edit_material_type.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/resource/material_grid.h"
#include "tressel/ui/widget/resource/resource_services.h"

namespace tressel {

class CustomSlider;
class ImageButton;
class _MaterialList;
struct RootModels;

class ResourceMaterialPage : public QWidget {
    Q_OBJECT
public:
    ResourceMaterialPage(RootModels& models, ResourceServices services, QWidget* parent = nullptr);
    ~ResourceMaterialPage() override;

    // Import through the open dialog; nothing when it is cancelled.
    QCoro::Task<> pickMaterial();
    // Import of `paths`; does nothing while another import reads.
    QCoro::Task<> addMaterial(QStringList paths);
    // What a drop of files does: the loading hint while an import reads, a single project file
    // opened as a project, otherwise the import of them all.
    void _onDropped(const QStringList& paths);
    // Asks before deleting the selection; nothing without one.
    void _delete();
    void removeSelectedMaterial();
    // A wheel turn over the grid while Ctrl is held.
    void _onPointerScroll(int angleDeltaY);
    void _setZoomStep(double step);

    material_grid::MaterialSelection& selection() { return _selection; }
    double zoomStep() const { return _zoomStep; }
    double cellScale() const { return _cellScale; }
    bool isAdding() const { return _adding; }
    _MaterialList* list() const { return _list; }
    ImageButton* addButton() const { return _addButton; }
    ImageButton* deleteButton() const { return _deleteButton; }
    CustomSlider* zoomSlider() const { return _slider; }
    CustomComboBox<EditMaterialType>* filterBox() const { return _filter; }

    // The filter's entries, in order, and the label of one.
    static QList<EditMaterialType> filterKinds();
    QString _materialFilterText(EditMaterialType kind) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImageButton* _createButton(const QString& icon, const QString& label, std::function<void()> onPressed);
    void _buildMaterialFilterItem(QPainter& painter, const QRect& rect, QColor ground, EditMaterialType kind,
                                  QColor textColor, bool showDropArrow) const;
    void _showHint(QSizeF size, const QString& text);
    // `header` and the base names of `paths` in one hint, awaited.
    QCoro::Task<> _showFileList(QString header, QStringList paths);
    void _onFilterChosen(EditMaterialType kind);

    RootModels& _models;
    ResourceServices _services;
    material_grid::MaterialSelection _selection;
    double _zoomStep = 0;
    double _cellScale = 1;
    bool _adding = false;
    ImageButton* _addButton = nullptr;
    ImageButton* _deleteButton = nullptr;
    CustomSlider* _slider = nullptr;
    CustomComboBox<EditMaterialType>* _filter = nullptr;
    _MaterialList* _list = nullptr;
};

} // namespace tressel
