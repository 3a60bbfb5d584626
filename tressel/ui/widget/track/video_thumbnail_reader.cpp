/*
 * Answers thumbnail requests from a cache or through a queue. read() returns a ready future for a
 * known path, otherwise it queues a promise; _delayRead() takes one request, asks the host, caches
 * the result, finishes the promise and schedules the next turn.
 */
#include "tressel/ui/widget/track/video_thumbnail_reader.h"

#include <QDebug>
#include <QTimer>

#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/runtime/task_helpers.h"

namespace tressel {

QCoro::Task<std::optional<QImage>> getVideoThumbnail(QString path) {
    std::optional<QImage> image;
    try {
        auto reading = EmbededPlugin::readThumbnail(path);
        image = co_await reading;
    } catch (const std::exception&) {
        qDebug().noquote() << QStringLiteral("readThumbnail failed. path: ") + path;
        co_return std::nullopt;
    }
    // A null picture becomes an empty optional, so callers need to test only the optional.
    if (!image || image->isNull()) co_return std::nullopt;
    co_return image;
}

_VideoThumbnailReaderSingleton& _VideoThumbnailReaderSingleton::instance() {
    static _VideoThumbnailReaderSingleton reader;
    return reader;
}

QFuture<std::optional<QImage>> _VideoThumbnailReaderSingleton::read(const QString& path) {
    if (auto hit = _cache.constFind(path); hit != _cache.constEnd()) return QtFuture::makeReadyFuture(*hit);
    _PendingVideoFiles request{path, std::make_shared<QPromise<std::optional<QImage>>>()};
    request.completion->start();
    QFuture<std::optional<QImage>> answer = request.completion->future();
    // Taken before the push: a queue that already holds requests has a timer set or a running pass
    // that will set one.
    const bool wasEmpty = _pending.empty();
    _pending.push_back(std::move(request));
    if (wasEmpty) _schedule();
    return answer;
}

void _VideoThumbnailReaderSingleton::_schedule() {
    QTimer::singleShot(0, [this] { detach([this] { return _delayRead(); }, "thumbnail read"); });
}

void _VideoThumbnailReaderSingleton::_answer(_PendingVideoFiles& request, const std::optional<QImage>& image) {
    request.completion->addResult(image);
    request.completion->finish();
}

QCoro::Task<> _VideoThumbnailReaderSingleton::_delayRead() {
    // The queue can be empty here: if B arrives while A's read waits, B sets a timer, and A may
    // finish first and set another, leaving one turn with nothing to take.
    if (_pending.empty()) co_return;
    _PendingVideoFiles request = std::move(_pending.front());
    _pending.pop_front();
    // The same path may have been queued twice before its first read ended; the second request is
    // then answered from the cache.
    if (auto hit = _cache.constFind(request.path); hit != _cache.constEnd()) {
        _answer(request, *hit);
    } else {
        ++_reading;
        auto reading = getVideoThumbnail(request.path);
        std::optional<QImage> image = co_await reading;
        --_reading;
        _cache.insert(request.path, image);
        _answer(request, image);
    }
    if (!_pending.empty()) _schedule();
}

} // namespace tressel
