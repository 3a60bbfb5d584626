#pragma once
// The imported materials: plain data, held by std::shared_ptr and compared by identity.
//
// EditMaterialData is a file the user imported (used as it is for subtitle files);
// EditMediaData a video, music or audio file with what the host reported about it;
// EditImageData a picture file with its decoded pixels; SubtitleData a subtitle template made
// in the program, whose path holds its label.
#include <QColor>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/media_info.h"
#include "tressel/ui/view_model/draggable_edit_resource.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_material_type.h"

namespace tressel {

class EditMaterialData : public DraggableEditResource {
public:
    EditMaterialData(EditMaterialType type, QString path) : type(type), path(std::move(path)) {}

    EditMaterialType type;
    // The file's full path; a subtitle template's label.
    QString path;
};

class EditMediaData : public EditMaterialData {
public:
    EditMediaData(EditMaterialType type, QString path, MediaInfo mediaInfo)
        : EditMaterialData(type, std::move(path)), mediaInfo(mediaInfo) {}

    // Always present for a material read from a file; optional so that a slice can share it.
    std::optional<MediaInfo> mediaInfo;
};

class EditImageData : public EditMaterialData {
public:
    EditImageData(QString path, DecodedImage image)
        : EditMaterialData(EditMaterialType::image, std::move(path)), image(std::move(image)) {}

    // 8-bit RGBA; null when the file could not be read or decoded.
    DecodedImage image;
};

class SubtitleData : public EditMaterialData {
public:
    explicit SubtitleData(QString label) : EditMaterialData(EditMaterialType::subtitle, std::move(label)) {}

    QString fontFamily;
    double fontSize = 0;
    QColor color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

using EditMaterialDataPtr = std::shared_ptr<EditMaterialData>;

} // namespace tressel
