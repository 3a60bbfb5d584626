#pragma once
// EditMaterialReader: turns a file into a material with its thumbnail, and makes the preview
// pictures of stickers.
//
// Video, music and audio files are probed by the host; a video's thumbnail is the host's still
// picture (turned upright by the media's rotation), music and audio show a fixed picture.
// Pictures are decoded here (format from the content) and get a 100-pixel-wide thumbnail; one
// whose header declares a size beyond the bound (picture_bound.h) is never decoded and reads
// like a damaged file, without picture.
// Subtitle files are not read. User-interface thread.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "tressel/ui/view_model/edit_material_data.h"

namespace rlottie {
class Animation;
}

namespace tressel {

// One decoded frame of a GIF and how long it shows, in whole milliseconds.
struct GifFrame {
    QImage image;
    std::int64_t durationMs = 0;
};

using LottieComposition = std::shared_ptr<rlottie::Animation>;

class EditMaterialReader {
public:
    // The material of the file, or null for a file of no material kind or a medium without
    // media information. A failed probe reaches the caller.
    static QCoro::Task<EditMaterialDataPtr> read(QString path, bool disableThumbnail = false);

    // The host's still picture of a video file as PNG bytes; nothing when it has none or the
    // request failed (reported on the console).
    static QCoro::Task<std::optional<QByteArray>> _readThumbnail(QString path);

    // The frame shown at `time` ms as an RGBA picture: the first frame whose end lies after
    // the time, else the last one; nothing without frames.
    static std::optional<QImage> parseGif(const QList<GifFrame>& frames, std::int64_t time);
    // All frames of a GIF at full size; throws when the bytes are no GIF or declare a picture
    // beyond the bound (picture_bound.h).
    static QList<GifFrame> decodeGif(const QByteArray& bytes);

    // The Lottie composition of the bytes; throws when they are none.
    static LottieComposition parseLottie(const QByteArray& bytes);
    // The composition's length in whole milliseconds and its size; the size throws when it is
    // beyond the bound (picture_bound.h).
    static std::int64_t lottieDurationMs(const LottieComposition& composition);
    static QSize lottieSize(const LottieComposition& composition);
    // The drawing at `time` ms (progress time / length) as an RGBA picture of the
    // composition's size; nothing when it cannot be drawn or is beyond the bound.
    static std::optional<QImage> parseSVG(const LottieComposition& composition, std::int64_t time);

    // The 100-pixel-wide PNG thumbnail of a picture file's bytes (its EXIF orientation applied);
    // nothing when they do not decode or declare a picture beyond the bound.
    static std::optional<QByteArray> imageThumbnail(const QByteArray& bytes);
};

// PNG bytes of a picture.
QByteArray encodePng(const QImage& image);

} // namespace tressel
