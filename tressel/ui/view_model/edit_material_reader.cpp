/*
 * Builds materials by choosing a path from the file's extension: media go through the plugin's
 * probe, pictures are read and decoded on worker threads, and subtitle files are only wrapped. The
 * read coroutine puts the thumbnail on the material before handing it out. The GIF and Lottie
 * functions work separately and in two stages: bytes are first turned into frames or a
 * composition, from which a picture for a given time is then drawn. Picture sizes are checked
 * against one shared bound, before decoding where the header declares a size and again on the
 * decoded result.
 */
#include "tressel/ui/view_model/edit_material_reader.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtConcurrent>
#include <QCoro/QCoroFuture>
#include <cmath>
#include <rlottie.h>
#include <stdexcept>

#include "platform/dorv_host/picture_bound.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/ui/widget/track/video_thumbnail_reader.h"

namespace tressel {

namespace {

// Qt maps a PNG "quality" q to the zlib level (100 - q) * 9 / 91; 39 gives level 6.
constexpr int kPngQualityLevel6 = 39;

// A resource that cannot be opened gives nothing, so the material is still made, only without a
// thumbnail.
std::optional<QByteArray> assetBytes(const char* relative) {
    QFile file(assetPath(QString::fromUtf8(relative)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// An unreadable file gives empty bytes, which then fail to decode; the image branch of read thus
// handles a missing file and a damaged one in the same way.
QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The size a picture file declares in its header, read without decoding it; an unknown size
// passes, and the decoded picture is checked again.
bool declaredSizeWithinBound(QImageReader& reader) {
    const QSize declared = reader.size();
    return !declared.isValid() || dorv::pictureSizeWithinBound(declared.width(), declared.height());
}

bool declaredSizeWithinBound(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return declaredSizeWithinBound(reader);
}

bool withinBound(const QImage& picture) {
    return dorv::pictureSizeWithinBound(picture.width(), picture.height());
}

// Only builds the exception; the caller throws it. The sides are 64-bit so that a Lottie size can
// be reported before it is narrowed to int.
std::runtime_error tooLarge(std::int64_t width, std::int64_t height) {
    return std::runtime_error(QStringLiteral("picture of %1 x %2 beyond the largest side of %3")
                                  .arg(width)
                                  .arg(height)
                                  .arg(dorv::kMaxPictureSide)
                                  .toStdString());
}

} // namespace

QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The quality works out as (100 - 39) * 9 / 91 = 549 / 91, which integer division makes level
    // 6.
    image.save(&buffer, "PNG", kPngQualityLevel6);
    return bytes;
}

QCoro::Task<EditMaterialDataPtr> EditMaterialReader::read(QString path, bool disableThumbnail) {
    const EditMaterialType type = getMaterialTypeFromFilename(path);
    switch (type) {
    case EditMaterialType::none: co_return EditMaterialDataPtr();
    case EditMaterialType::video: {
        auto probing = EmbededPlugin::parseMediaInfo(path);
        std::optional<MediaInfo> info = co_await probing;
        // A probe that ends without information gives a null material, unlike an undecodable
        // picture, which still gives a material with a null image.
        if (!info) co_return EditMaterialDataPtr();
        // A video name on a file without a picture (sound saved as ".mp4"): what it holds is music.
        if (info->_width <= 0 || info->_height <= 0) {
            auto music = std::make_shared<EditMediaData>(EditMaterialType::music, path, *info);
            if (!disableThumbnail) music->thumbnail = assetBytes("assets/images/resource/thumbnail_audio.png");
            co_return music;
        }
        auto material = std::make_shared<EditMediaData>(type, path, *info);
        if (!disableThumbnail) {
            auto reading = _readThumbnail(path);
            std::optional<QByteArray> thumbnail = co_await reading;
            if (thumbnail && info->rotate != 0) {
                QImage decoded = QImage::fromData(*thumbnail, "PNG");
                if (!decoded.isNull()) {
                    // A quarter turn swaps the sides, so a 1280 x 720 still becomes 720 x 1280. If
                    // the PNG cannot be decoded again, the thumbnail stays as it was read,
                    // unturned.
                    thumbnail = encodePng(decoded.transformed(QTransform().rotate(info->rotate), Qt::FastTransformation));
                }
            }
            material->thumbnail = thumbnail;
        }
        co_return material;
    }
    case EditMaterialType::music:
    case EditMaterialType::audio: {
        auto probing = EmbededPlugin::parseMediaInfo(path);
        std::optional<MediaInfo> info = co_await probing;
        if (!info) co_return EditMaterialDataPtr();
        auto material = std::make_shared<EditMediaData>(type, path, *info);
        if (!disableThumbnail) material->thumbnail = assetBytes("assets/images/resource/thumbnail_audio.png");
        co_return material;
    }
    case EditMaterialType::image: {
        // Futures are awaited through locals: GCC 12 destroys the captures of a lambda that is a
        // temporary of a co_await expression twice.
        QFuture<QByteArray> reading = QtConcurrent::run([path] { return readWholeFile(path); });
        const QByteArray bytes = co_await reading;
        struct Decoded {
            DecodedImage image;
            std::optional<QByteArray> thumbnail;
        };
        // Decoding, conversion and thumbnail scaling all run on the worker; the coroutine only
        // stores the result. Each early return leaves both fields empty.
        QFuture<Decoded> decoding = QtConcurrent::run([bytes, disableThumbnail] {
            Decoded result;
            // Too large a picture is refused like a damaged one, before it is allocated.
            if (!declaredSizeWithinBound(bytes)) return result;
            QImage picture = QImage::fromData(bytes);
            if (picture.isNull() || !withinBound(picture)) return result;
            // Stored as RGBA8888, so textureFromImage can upload these pixels without converting
            // them again.
            result.image = std::make_shared<const QImage>(picture.convertToFormat(QImage::Format_RGBA8888));
            if (!disableThumbnail) result.thumbnail = imageThumbnail(bytes);
            return result;
        });
        Decoded decoded = co_await decoding;
        // Made even when decoding failed, so callers must test the image, not just the material,
        // for null.
        auto material = std::make_shared<EditImageData>(path, decoded.image);
        material->thumbnail = decoded.thumbnail;
        co_return material;
    }
    case EditMaterialType::subtitle: {
        auto material = std::make_shared<EditMaterialData>(type, path);
        if (!disableThumbnail) material->thumbnail = assetBytes("assets/images/resource/thumbnail_subtitle.png");
        co_return material;
    }
    }
    // Each listed kind returns inside the switch; this covers a value outside the enum.
    co_return EditMaterialDataPtr();
}

// Decodes the bytes afresh instead of taking the picture already decoded by read, because the
// orientation is applied by the reader while decoding.
std::optional<QByteArray> EditMaterialReader::imageThumbnail(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!declaredSizeWithinBound(reader)) return std::nullopt;
    const QImage picture = reader.read();
    // The width test also guards the division below.
    if (picture.isNull() || picture.width() <= 0 || !withinBound(picture)) return std::nullopt;
    // The height keeps the proportions at width 100: 1920 x 1080 gives 56.25, rounded to 56. A
    // very flat 3000 x 10 picture gives 0, which the scaling below raises to 1, since a picture
    // needs at least one row.
    const int height = int(std::lround(double(picture.height()) * 100.0 / double(picture.width())));
    const QImage scaled = picture.convertToFormat(QImage::Format_RGBA8888)
                              .scaled(100, std::max(1, height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return encodePng(scaled);
}

QCoro::Task<std::optional<QByteArray>> EditMaterialReader::_readThumbnail(QString path) {
    auto reading = getVideoThumbnail(path);
    const std::optional<QImage> image = co_await reading;
    if (!image) co_return std::nullopt;
    co_return encodePng(*image);
}

// Reads frames until the reader has no more. A frame that fails after good ones ends the list
// without an error; only a file without a single readable frame throws.
QList<GifFrame> EditMaterialReader::decodeGif(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QSize declared = reader.size();
    if (declared.isValid() && !dorv::pictureSizeWithinBound(declared.width(), declared.height()))
        throw tooLarge(declared.width(), declared.height());
    QList<GifFrame> frames;
    while (true) {
        QImage image = reader.read();
        if (image.isNull()) break;
        if (!withinBound(image)) throw tooLarge(image.width(), image.height());
        // The delay is asked for after read, when it belongs to the frame just read. Negative
        // values, which Qt uses for no delay, become 0 so that the running sum in parseGif never
        // falls.
        frames.append(GifFrame{image, std::max(0, reader.nextImageDelay())});
        if (!reader.canRead()) break;
    }
    if (frames.isEmpty()) throw std::runtime_error(reader.errorString().toStdString());
    return frames;
}

std::optional<QImage> EditMaterialReader::parseGif(const QList<GifFrame>& frames, std::int64_t time) {
    if (frames.isEmpty()) return std::nullopt;
    // Starts with the last frame, which therefore stays on show for times past the end; the
    // animation does not loop here.
    const GifFrame* chosen = &frames.last();
    std::int64_t end = 0;
    for (const GifFrame& frame : frames) {
        end += frame.durationMs;
        // With durations 100, 50 and 200, time 100 is not before the first end, 100, but before
        // the second, 150, so the second frame is chosen. For times from 0 on, a frame of duration
        // 0 is passed over unless it is the last.
        if (end > time) {
            chosen = &frame;
            break;
        }
    }
    const QImage rgba = chosen->image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        qDebug().noquote() << QStringLiteral("readGif decode failed. : ") + QStringLiteral("empty frame");
        return std::nullopt;
    }
    return rgba;
}

LottieComposition EditMaterialReader::parseLottie(const QByteArray& bytes) {
    // No cache: the scan reads each file once, and a cached animation would outlive its file.
    std::unique_ptr<rlottie::Animation> animation =
        rlottie::Animation::loadFromData(bytes.toStdString(), std::string(), std::string(), false);
    if (!animation) throw std::runtime_error("no Lottie composition");
    // The shared pointer takes over ownership here, where the animation type is complete; the
    // header only forward-declares it, and creating the deleter needs the full type.
    return LottieComposition(animation.release());
}

std::int64_t EditMaterialReader::lottieDurationMs(const LottieComposition& composition) {
    // In and out points span totalFrame frames; rlottie's own duration() counts one frame less.
    if (!composition || composition->frameRate() <= 0) return 0;
    // For example, 60 frames at 29.97 per second give 2002.002, rounded to 2002 ms.
    return std::int64_t(std::llround(double(composition->totalFrame()) / composition->frameRate() * 1000.0));
}

QSize EditMaterialReader::lottieSize(const LottieComposition& composition) {
    // The default QSize is invalid and counts as empty, so parseSVG turns a null composition away
    // through its isEmpty test.
    if (!composition) return {};
    size_t width = 0, height = 0;
    composition->size(width, height);
    // Declared by the file, so untrusted: checked before it is narrowed to int.
    if (!dorv::pictureSizeWithinBound(std::int64_t(width), std::int64_t(height)))
        throw tooLarge(std::int64_t(width), std::int64_t(height));
    return QSize(int(width), int(height));
}

std::optional<QImage> EditMaterialReader::parseSVG(const LottieComposition& composition, std::int64_t time) {
    QSize size;
    try {
        size = lottieSize(composition);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("readSVG decode failed. : ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    const std::int64_t length = lottieDurationMs(composition);
    // Also keeps the division below from dividing by zero.
    if (size.isEmpty() || length <= 0) {
        qDebug().noquote() << QStringLiteral("readSVG decode failed. : ") + QStringLiteral("empty composition");
        return std::nullopt;
    }
    // Time 1500 of 3000 ms gives 0.5; times before the start or past the end hold the first or
    // last drawing.
    const double progress = std::clamp(double(time) / double(length), 0.0, 1.0);
    // rlottie draws premultiplied ARGB32, so the canvas must have that format; the conversion on
    // return gives straight-alpha RGBA.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before drawing.
    canvas.fill(Qt::transparent);
    // The surface only points into the canvas's memory, so the canvas must stay alive and unmoved
    // until renderSync, which draws before it returns, is done.
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(canvas.bits()), size_t(size.width()), size_t(size.height()),
                             size_t(canvas.bytesPerLine()));
    composition->renderSync(composition->frameAtPos(progress), surface);
    return canvas.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace tressel
