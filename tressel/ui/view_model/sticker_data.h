#pragma once
// StickerData: one animation of the local sticker library (a GIF or a Lottie ".json" file),
// with the preview picture kept beside it. Plain data; no thumbnail.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "tressel/ui/view_model/draggable_edit_resource.h"

namespace tressel {

enum class StickerKind { gif, lottie };

// The kind of a sticker file by the ending of its name, exactly ".gif" or ".json" after at least
// one other character, as the project reader tells stickers apart; nothing for any other file.
// The sticker scan and the adding of a sticker slice decide by it too, so every sticker listed
// can be added and read back from a project.
inline std::optional<StickerKind> stickerKindOf(const QString& path) {
    const QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.size() > 4 && name.endsWith(QLatin1String(".gif"))) return StickerKind::gif;
    if (name.size() > 5 && name.endsWith(QLatin1String(".json"))) return StickerKind::lottie;
    return std::nullopt;
}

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
