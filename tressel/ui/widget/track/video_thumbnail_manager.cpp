/*
 * Loads a picture by path: a load enters loading, suspends on the shared reader, then stores the
 * picture and ends in done or none, with listeners told through changed(). The wait can outlast
 * the manager, its disposal or the requested path, so the answer is checked against all three
 * before it is used.
 */
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>

#include "tressel/ui/widget/track/video_thumbnail_reader.h"

namespace tressel {

void VideoThumbnailManager::keepDroppedThumbnail(const QString& path, const QByteArray& encoded) {
    QImage image = QImage::fromData(encoded);
    if (image.isNull()) return;
    imageCache.insert(path, std::move(image));
}

QCoro::Task<> VideoThumbnailManager::loadThumbnail(QString path) {
    // The picture of another path is never shown for this one.
    if (path != _path) _image = QImage();
    _path = path;
    if (_isDisposed) {
        updateState(ThumbnailState::none);
        co_return;
    }
    updateState(ThumbnailState::loading);
    // The view that owns the manager may go while the host reads.
    QPointer<VideoThumbnailManager> self(this);
    try {
        auto reading = _VideoThumbnailReaderSingleton::instance().read(path);
        const std::optional<QImage> image = co_await reading;
        // self is tested first, since no member may be read once the manager is gone. If A is
        // requested and then B, A's late answer fails the path test and leaves B's state alone.
        if (!self || _isDisposed || _path != path) co_return;
        if (!image) {
            updateState(ThumbnailState::none);
            co_return;
        }
        // The picture goes in before the state, so a listener that sees done finds it.
        setThumbnail(*image);
        updateState(ThumbnailState::done);
    } catch (const std::exception& e) {
        if (!self || _isDisposed) co_return;
        qDebug().noquote() << QStringLiteral("loadThumbnail err:") << e.what();
        updateState(ThumbnailState::none);
    }
}

void VideoThumbnailManager::setThumbnail(QImage image) {
    _image = std::move(image);
    emit changed();
}

void VideoThumbnailManager::updateState(ThumbnailState state) {
    if (_state == state) return;
    _state = state;
    emit changed();
}

void VideoThumbnailManager::dispose() {
    _isDisposed = true;
    _image = QImage();
    disconnect(this, &VideoThumbnailManager::changed, nullptr, nullptr);
}

} // namespace tressel
