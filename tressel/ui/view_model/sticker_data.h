#pragma once
// StickerData: one animation of the local sticker library (a GIF or a Lottie ".json" file),
// with the preview picture kept beside it. Plain data; no thumbnail.
#include <QString>
#include <cstdint>

#include "tressel/ui/view_model/draggable_edit_resource.h"

namespace tressel {

class StickerData : public DraggableEditResource {
public:
    StickerData(QString name, QString path, QString cachePath, std::int64_t duration, int width, int height)
        : name(std::move(name)), path(std::move(path)), cachePath(std::move(cachePath)), duration(duration),
          width(width), height(height) {}

    // The file name without its extension.
    QString name;
    // The sticker file, ".gif" or ".json".
    QString path;
    // The preview picture: the sticker's folder, "/", the name and "_cache.png".
    QString cachePath;
    std::int64_t duration = 0; // milliseconds
    int width = 0;
    int height = 0;
};

} // namespace tressel
