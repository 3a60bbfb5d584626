#pragma once
// VideoThumbnailManager: the thumbnail of one slice view of the timeline, and the thumbnails
// of dropped videos.
//
// imageCache holds, by source path, the thumbnail of every video dropped from the resource
// browser: the drop puts the material's picture there so that the new slice shows it at once,
// without asking the host; only a picture that decodes goes there. The slice views look there
// before anything else. The application's root view empties it when it goes.
//
// Each slice view of a video holds one manager, which asks the shared reader for its path and
// notifies when the picture arrives. A manager disposed meanwhile (its view scrolled out or
// went) ignores the late answer; the reader still keeps it for the next view.
//
// User-interface thread only.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

namespace tressel {

enum class ThumbnailState { none, loading, done };

class VideoThumbnailManager : public QObject {
    Q_OBJECT
public:
    static inline QHash<QString, QImage> imageCache;
    // Keeps a dropped video's picture, given as its encoded bytes, in imageCache. Bytes that do
    // not decode keep nothing: the slice views then ask the reader as for any other video,
    // instead of showing an empty picture for the rest of the run.
    static void keepDroppedThumbnail(const QString& path, const QByteArray& encoded);

    using QObject::QObject;

    const QImage& image() const { return _image; }
    ThumbnailState state() const { return _state; }
    bool isDisposed() const { return _isDisposed; }
    // The path of the last load, empty before it.
    const QString& path() const { return _path; }

    // Reads the thumbnail of `path` through the shared reader; a failure leaves no picture.
    QCoro::Task<> loadThumbnail(QString path);
    void setThumbnail(QImage image);
    // Notifies only on a change.
    void updateState(ThumbnailState state);
    // Drops the picture and the listeners; later answers are ignored.
    void dispose();

signals:
    void changed();

private:
    QImage _image;
    ThumbnailState _state = ThumbnailState::none;
    bool _isDisposed = false;
    QString _path;
};

} // namespace tressel
