/*
 * Both calls ask the calling thread's host client for an answer, await it and turn it into a type
 * of this program. The thumbnail's pixels are checked against its stated size before a pool thread
 * copies them into a QImage.
 */
#include "tressel/embeded_plugin/embeded_plugin.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

QCoro::Task<std::optional<MediaInfo>> EmbededPlugin::parseMediaInfo(QString path) {
    auto pending = EmbededPlatform::instance().host().parseMediaInfo(path);
    auto answer = co_await pending;
    if (!answer) co_return std::nullopt;
    co_return MediaInfo(answer->handle, answer->duration, answer->width, answer->height, answer->pixelFormat,
                        answer->rotate);
}

QCoro::Task<std::optional<QImage>> EmbededPlugin::readThumbnail(QString path) {
    auto pending = EmbededPlatform::instance().host().readThumbnail(path);
    auto answer = co_await pending;
    if (!answer) co_return std::nullopt;
    const dorv::ThumbnailAnswer t = *answer;
    // Rows may be padded but not short: 100 x 50 needs a stride of at least 400 and, at 400, 20000
    // bytes. The product is taken in qsizetype so that it does not overflow int.
    if (t.width <= 0 || t.height <= 0 || t.stride < t.width * 4 || t.pixel.size() < qsizetype(t.stride) * t.height)
        throw dorv::HostError(QStringLiteral("thumbnail pixels do not fill %1x%2").arg(t.width).arg(t.height));
    // Decoding copies the pixels into an image of its own, off the caller's thread.
    auto decoding = QtConcurrent::run([t] {
        // This QImage only borrows the bytes, which the lambda's own copy of t keeps alive while
        // it runs.
        QImage view(reinterpret_cast<const uchar*>(t.pixel.constData()), t.width, t.height, t.stride,
                    QImage::Format_RGBA8888);
        // Returning view itself would leave the image pointing at bytes that go away with t.
        return view.copy();
    });
    QImage image = co_await decoding;
    co_return image;
}

} // namespace tressel
