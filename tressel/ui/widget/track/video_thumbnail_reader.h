#pragma once
// _VideoThumbnailReaderSingleton: the one reader of video thumbnails for the timeline's slice
// views.
//
// The host decodes thumbnails on its own side, but a timeline full of new videos must not ask
// for all of them at once: requests wait in a queue and are read one per turn of the event
// loop (a zero-delay timer between two), in the order they were made. Every answer, a failure
// included, is kept for the rest of the run, so a path is read at most once per queue pass and
// a later request is answered at once. A request made while a pass waits for the host with
// nothing else queued starts a second pass beside it.
//
// User-interface thread only; the instance lives until the process ends.
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPromise>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace tressel {

// The host's thumbnail of the video at `path`; none when the host has none or the call fails
// (the failure is printed).
QCoro::Task<std::optional<QImage>> getVideoThumbnail(QString path);

class _VideoThumbnailReaderSingleton {
public:
    static _VideoThumbnailReaderSingleton& instance();

    // The thumbnail of `path`, or none when it cannot be had; a cached answer is ready at once.
    QFuture<std::optional<QImage>> read(const QString& path);

    // Whether an answer for the path is kept, and how many requests wait.
    bool isCached(const QString& path) const { return _cache.contains(path); }
    std::size_t pendingCount() const { return _pending.size(); }
    // Nothing waits and no read is under way: every request made so far has its answer.
    bool isIdle() const { return _pending.empty() && _reading == 0; }

private:
    struct _PendingVideoFiles {
        QString path;
        std::shared_ptr<QPromise<std::optional<QImage>>> completion;
    };

    _VideoThumbnailReaderSingleton() = default; // _internal
    void _schedule();
    QCoro::Task<> _delayRead();
    static void _answer(_PendingVideoFiles& request, const std::optional<QImage>& image);

    std::deque<_PendingVideoFiles> _pending;
    QHash<QString, std::optional<QImage>> _cache;
    int _reading = 0; // passes waiting for the host
};

} // namespace tressel
