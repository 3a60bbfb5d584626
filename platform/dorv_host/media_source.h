#pragma once
// MediaSource: what the host learnt about one probed file; decoders are made from it.
#include <QString>

#include "platform/dorv_host/dorv_host.h"

namespace dorv {

struct MediaSource {
    QString path;
    MediaInfoAnswer info;
    int videoStream = -1; // index in the file, -1 when none
    int audioStream = -1;
};

// Probes `path`: nothing for a file that holds no picture or sound; HostError when the file
// cannot be read at all.
std::optional<MediaSource> probeMedia(const QString& path);

// A still picture of the file, RGBA, fitted into maxWidth x maxHeight (never enlarged);
// nothing for a file without pictures.
std::optional<ThumbnailAnswer> readThumbnailOf(const QString& path, int maxWidth, int maxHeight);

} // namespace dorv
