#pragma once
// GifFrameSource: the frames of one GIF file, decoded as they are asked for, so that what a
// sticker holds in memory does not grow with the length of its file.
//
// The file's layout (its picture size, its frames and how long each shows) comes from walking its
// blocks, without decoding a picture, so learning it costs little whatever the frame count. A GIF
// frame is drawn over the ones before it, so a frame is decoded by reading on from the last frame
// decoded, or from the first again for an earlier one; the frames decoded last are kept in a
// cache bounded both in count and in bytes, which serves short steps back and repeated requests.
// Owner thread only.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class QFile;
class QImageReader;

namespace tressel {

class GifFrameSource {
public:
    struct Layout {
        QSize size;                      // the pictures' size
        QList<std::int64_t> durationsMs; // one per frame, in file order
        std::int64_t lengthMs = 0;       // their sum
    };

    // At most this many decoded frames are kept, and no more than kMaxCachedBytes of them (the
    // frame asked for last is kept whatever its size).
    static constexpr int kMaxCachedFrames = 32;
    static constexpr std::int64_t kMaxCachedBytes = std::int64_t(48) << 20;

    // The layout of a GIF file; none when it is no GIF, has no frame, or declares a picture
    // beyond the bound of picture_bound.h.
    static std::optional<Layout> scan(const QString& path);

    explicit GifFrameSource(QString path);
    ~GifFrameSource();

    const QString& path() const { return _path; }
    // Read on first use and kept.
    const std::optional<Layout>& layout();
    // Frame `index` as RGBA8888; a null picture when it cannot be decoded.
    QImage frame(int index);
    // Lets go of the reader and the cached frames; the layout stays. The next frame is read
    // from the start of the file again.
    void release();

    // How many frames have been decoded so far, and how many are cached now.
    int decodedFrames() const { return _decoded; }
    int cachedFrames() const { return int(_cache.size()); }

private:
    struct Cached {
        int index = 0;
        QImage image;
    };
    const QImage* _cached(int index) const;
    void _keep(int index, QImage image);
    bool _restart();

    QString _path;
    bool _scanned = false;
    std::optional<Layout> _layout;
    std::unique_ptr<QFile> _file;
    std::unique_ptr<QImageReader> _reader;
    int _next = 0; // index of the frame the reader gives next
    std::deque<Cached> _cache; // oldest first
    std::int64_t _cachedBytes = 0;
    int _decoded = 0;
};

} // namespace tressel
