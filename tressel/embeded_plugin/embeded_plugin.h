#pragma once
// EmbededPlugin: the probe and the thumbnail reader of the host channel.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <optional>

#include "tressel/embeded_plugin/media_info.h"

namespace tressel {

class EmbededPlugin {
public:
    // The file's media information; nothing when the host has none. A failed call throws.
    static QCoro::Task<std::optional<MediaInfo>> parseMediaInfo(QString path);
    // A still picture of the file; nothing when the host has none. A failed call, or pixels that
    // do not fill the picture, throws.
    static QCoro::Task<std::optional<QImage>> readThumbnail(QString path);
};

} // namespace tressel
