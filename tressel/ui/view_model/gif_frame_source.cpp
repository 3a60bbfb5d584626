#include "tressel/ui/view_model/gif_frame_source.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>

#include "platform/dorv_host/picture_bound.h"

namespace tressel {

namespace {

// Reads a GIF's blocks from a file; every read is checked, a short one ends the walk.
class BlockWalker {
public:
    explicit BlockWalker(QFile& file) : _file(file) {}

    bool bytes(char* into, qint64 count) { return _file.read(into, count) == count; }
    std::optional<int> byte() {
        char c = 0;
        if (!bytes(&c, 1)) return std::nullopt;
        return int(static_cast<unsigned char>(c));
    }
    bool skip(qint64 count) {
        if (count > _file.size() - _file.pos()) return false;
        return _file.seek(_file.pos() + count);
    }
    // Skips a chain of data sub-blocks up to its empty terminator.
    bool skipSubBlocks() {
        for (;;) {
            const auto length = byte();
            if (!length) return false;
            if (*length == 0) return true;
            if (!skip(*length)) return false;
        }
    }

private:
    QFile& _file;
};

int little16(const char* p) {
    return int(static_cast<unsigned char>(p[0])) | int(static_cast<unsigned char>(p[1])) << 8;
}

} // namespace

std::optional<GifFrameSource::Layout> GifFrameSource::scan(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    BlockWalker walk(file);
    char header[13];
    if (!walk.bytes(header, 13)) return std::nullopt;
    if (!QByteArray(header, 6).startsWith("GIF8")) return std::nullopt;
    Layout layout;
    layout.size = QSize(little16(header + 6), little16(header + 8));
    const int packed = static_cast<unsigned char>(header[10]);
    if (packed & 0x80 && !walk.skip(3 * (qint64(1) << ((packed & 7) + 1)))) return std::nullopt;

    std::int64_t delay = 0; // of the next picture, from the control block before it
    QSize firstFrame;
    for (;;) {
        const auto introducer = walk.byte();
        if (!introducer || *introducer == 0x3B) break; // the trailer, or a file cut short
        if (*introducer == 0x21) {
            const auto label = walk.byte();
            if (!label) break;
            if (*label == 0xF9) {
                const auto length = walk.byte();
                if (!length) break;
                char control[255];
                if (!walk.bytes(control, *length)) break;
                if (*length >= 3) delay = std::int64_t(little16(control + 1)) * 10;
            }
            if (!walk.skipSubBlocks()) break;
        } else if (*introducer == 0x2C) {
            char descriptor[9];
            if (!walk.bytes(descriptor, 9)) break;
            const int local = static_cast<unsigned char>(descriptor[8]);
            if (local & 0x80 && !walk.skip(3 * (qint64(1) << ((local & 7) + 1)))) break;
            // The minimum code size, then the picture's data; a picture cut short is not counted.
            if (!walk.byte() || !walk.skipSubBlocks()) break;
            if (firstFrame.isEmpty()) firstFrame = QSize(little16(descriptor + 4), little16(descriptor + 6));
            layout.durationsMs.append(delay);
            layout.lengthMs += delay;
            delay = 0;
        } else {
            break; // not a GIF block: the rest is damaged
        }
    }
    // A screen of size 0 takes the size of its first picture, as the decoder does.
    if (layout.size.isEmpty()) layout.size = firstFrame;
    if (layout.durationsMs.isEmpty() || layout.size.isEmpty()) return std::nullopt;
    if (!dorv::pictureSizeWithinBound(layout.size.width(), layout.size.height())) return std::nullopt;
    return layout;
}

GifFrameSource::GifFrameSource(QString path) : _path(std::move(path)) {}

GifFrameSource::~GifFrameSource() = default;

const std::optional<GifFrameSource::Layout>& GifFrameSource::layout() {
    if (!_scanned) {
        _scanned = true;
        _layout = scan(_path);
    }
    return _layout;
}

void GifFrameSource::release() {
    _reader.reset();
    _file.reset();
    _next = 0;
    _cache.clear();
    _cachedBytes = 0;
}

bool GifFrameSource::_restart() {
    _reader.reset();
    _file = std::make_unique<QFile>(_path);
    _next = 0;
    if (!_file->open(QIODevice::ReadOnly)) {
        _file.reset();
        return false;
    }
    _reader = std::make_unique<QImageReader>(_file.get(), "gif");
    _reader->setDecideFormatFromContent(false);
    return true;
}

const QImage* GifFrameSource::_cached(int index) const {
    for (const Cached& c : _cache)
        if (c.index == index) return &c.image;
    return nullptr;
}

void GifFrameSource::_keep(int index, QImage image) {
    _cachedBytes += image.sizeInBytes();
    _cache.push_back(Cached{index, std::move(image)});
    while (_cache.size() > 1 && (int(_cache.size()) > kMaxCachedFrames || _cachedBytes > kMaxCachedBytes)) {
        _cachedBytes -= _cache.front().image.sizeInBytes();
        _cache.pop_front();
    }
}

QImage GifFrameSource::frame(int index) {
    const auto& known = layout();
    if (!known || index < 0 || index >= known->durationsMs.size()) return {};
    if (const QImage* hit = _cached(index)) return *hit;
    if (!_reader || index < _next) {
        if (!_restart()) return {};
    }
    // Frames before the target are decoded only to draw it; those that the cache would keep
    // anyway are kept, for a short step back.
    while (_next <= index) {
        if (!_reader->canRead()) return {};
        QImage image = _reader->read();
        if (image.isNull()) {
            _reader.reset(); // damaged from here on: the next request starts again
            return {};
        }
        if (!dorv::pictureSizeWithinBound(image.width(), image.height())) return {};
        ++_decoded;
        const int at = _next++;
        if (at == index || index - at < kMaxCachedFrames / 2)
            _keep(at, image.convertToFormat(QImage::Format_RGBA8888));
    }
    const QImage* made = _cached(index);
    return made ? *made : QImage();
}

} // namespace tressel
