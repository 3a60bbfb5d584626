#include "tressel/embeded_plugin/embeded_plugin.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

QCoro::Task<std::optional<MediaInfo>> EmbededPlugin::parseMediaInfo(QString path) {
    auto answer = co_await EmbededPlatform::instance().host().parseMediaInfo(path);
    if (!answer) co_return std::nullopt;
    co_return MediaInfo(answer->handle, answer->duration, answer->width, answer->height, answer->pixelFormat,
                        answer->rotate);
}

QCoro::Task<std::optional<QImage>> EmbededPlugin::readThumbnail(QString path) {
    auto answer = co_await EmbededPlatform::instance().host().readThumbnail(path);
    if (!answer) co_return std::nullopt;
    const dorv::ThumbnailAnswer t = *answer;
    if (t.width <= 0 || t.height <= 0 || t.stride < t.width * 4 || t.pixel.size() < qsizetype(t.stride) * t.height)
        throw dorv::HostError(QStringLiteral("thumbnail pixels do not fill %1x%2").arg(t.width).arg(t.height));
    // Decoding copies the pixels into an image of its own, off the caller's thread.
    QImage image = co_await QtConcurrent::run([t] {
        QImage view(reinterpret_cast<const uchar*>(t.pixel.constData()), t.width, t.height, t.stride,
                    QImage::Format_RGBA8888);
        return view.copy();
    });
    co_return image;
}

} // namespace tressel
