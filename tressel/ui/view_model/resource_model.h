#pragma once
// ResourceModel: the imported materials of the project, the material kind the resource
// browser shows, and the local sticker library.
//
// Materials change only through AddMaterialChange and RemoveMaterialChange run by the undo
// history; the operations here build those records and change nothing themselves. Importing
// reads each file (probe and thumbnail) and queues media files for their WAV copy.
//
// The sticker scan starts with the model and walks the folder "gif" of the application-support
// folder; after each sticker it accepts it publishes a new copy of the list, so views never see
// the list it is still filling.
//
// Made with create() and held by std::shared_ptr (the records hold it). User-interface thread.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/sticker_data.h"

namespace tressel {

class AddMaterialChange;
class RemoveMaterialChange;

using StickerDataPtr = std::shared_ptr<StickerData>;

class ResourceModel : public QObject, public std::enable_shared_from_this<ResourceModel> {
    Q_OBJECT
    struct Token {};

public:
    // A new model; its sticker scan starts at once.
    static std::shared_ptr<ResourceModel> create();
    explicit ResourceModel(Token);
    ~ResourceModel() override;

    // Every material, in the order they were added. Written only by the material records.
    QList<EditMaterialDataPtr> materials;

    // A new list of the materials of the filter's kind (all for none).
    QList<EditMaterialDataPtr> materialList() const;
    EditMaterialType filter() const { return _filter; }
    void setFilter(EditMaterialType filter);

    const QList<StickerDataPtr>& stickers() const { return _stickers; }

    // The records that add the materials of the paths that are materials, in path order. A
    // path whose probe fails, and a picture that does not decode, is left out with its error
    // logged; the others still arrive.
    QCoro::Task<std::vector<std::shared_ptr<AddMaterialChange>>> addMaterial(QStringList paths);
    // A subtitle template; without a name it is labelled "<label>-<n>" from subtitleCounter.
    QCoro::Task<std::shared_ptr<AddMaterialChange>> addSubtitle(std::optional<QString> name,
                                                                 std::optional<QString> fontFamily, QColor color,
                                                                 bool bold, bool italic, double fontSize,
                                                                 bool underline, bool strikeOut);
    // Records for the given materials the browser shows now, by descending index.
    std::vector<std::shared_ptr<RemoveMaterialChange>> removeMaterials(const QList<EditMaterialDataPtr>& list) const;
    // Records for every material, by descending index.
    std::vector<std::shared_ptr<RemoveMaterialChange>> clear() const;

    // Scans the sticker folder and fills the sticker list.
    QCoro::Task<> readLocalSticker();
    // Whether the scan started by the constructor (or the last readLocalSticker) is still running.
    bool isScanning() const { return _scanning; }
    // The sticker library's folder: "gif" in the application-support folder.
    static QString stickerFolder();
    // Every file under `folder` (sub-folders at their place) whose lower-cased extension with
    // its dot is one of `extensions`; empty when the folder does not exist.
    static QCoro::Task<QStringList> _findFilesByExtensions(QString folder, QStringList extensions);

    void notifyListeners() { emit changed(); }

    // Numbers the default labels of subtitle templates for the whole run.
    static inline int subtitleCounter = 1;

signals:
    void changed();

private:
    EditMaterialType _filter = EditMaterialType::none;
    QList<StickerDataPtr> _stickers;
    bool _scanning = false;
};

using ResourceModelPtr = std::shared_ptr<ResourceModel>;

} // namespace tressel
