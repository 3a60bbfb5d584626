/*
 * Turns images into the bytes of an animated GIF. encodeGif writes the header and palette once,
 * then maps each frame's pixels to palette indices, compresses them with lzwCompress and cuts the
 * result into length-prefixed blocks. paletteIndex and paletteColour must describe the same cube,
 * since one picks the numbers and the other fills the table a viewer looks them up in.
 */
#include "gif_writer.h"

#include <QtEndian>
#include <unordered_map>

namespace gen_stickers {

namespace {

constexpr int kMaxCodes = 4096; // GIF codes are at most 12 bits

// Packs codes lowest bit first. Writing 256 in 9 bits gives byte 0x00 and keeps one bit, 1;
// writing 5 in 9 bits then gives 0x0B. At most 7 bits wait between calls, so a 12-bit code fits
// the buffer easily.
class BitWriter {
public:
    void write(int code, int bits) {
        _buffer |= static_cast<std::uint32_t>(code) << _count;
        _count += bits;
        while (_count >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(_buffer & 0xff));
            _buffer >>= 8;
            _count -= 8;
        }
    }
    // Pads the last byte with zero bits; without this call up to 7 bits of the final code are
    // lost.
    void finish() {
        if (_count > 0) bytes.push_back(static_cast<std::uint8_t>(_buffer & 0xff));
        _buffer = 0;
        _count = 0;
    }
    std::vector<std::uint8_t> bytes;

private:
    std::uint32_t _buffer = 0;
    int _count = 0;
};

void putShort(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

int level(int channel) { return (channel * 5 + 127) / 255; } // 0..5, nearest

} // namespace

// The largest result is 5 * 36 + 5 * 6 + 5 = 215, just below the transparent index. (255, 102, 0)
// has levels 5, 2, 0 and gives 192, which paletteColour turns back into the same colour.
int paletteIndex(QRgb colour) { return level(qRed(colour)) * 36 + level(qGreen(colour)) * 6 + level(qBlue(colour)); }

QRgb paletteColour(int index) {
    if (index < 0 || index >= kTransparentIndex) return qRgb(0, 0, 0);
    return qRgb(index / 36 * 51, index / 6 % 6 * 51, index % 6 * 51);
}

// Extends prefix while the longer string is known, else emits it and records the longer one. With
// minCodeSize 8, {7, 7, 7} becomes 256, 7, 258, 257. The table key keeps 8 bits for the index, so
// minCodeSize must not exceed 8.
std::vector<std::uint8_t> lzwCompress(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;
    std::unordered_map<std::uint32_t, int> table; // (prefix code << 8 | next index) -> code

    BitWriter bits;
    bits.write(clearCode, codeSize);
    if (indices.empty()) {
        bits.write(endCode, codeSize);
        bits.finish();
        return std::move(bits.bytes);
    }
    int prefix = indices.front();
    for (size_t i = 1; i < indices.size(); ++i) {
        const std::uint8_t k = indices[i];
        const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | k;
        if (auto it = table.find(key); it != table.end()) {
            prefix = it->second;
            continue;
        }
        bits.write(prefix, codeSize);
        if (nextCode < kMaxCodes) {
            // The decoder widens its codes once the table reaches the next power of two.
            if (nextCode == (1 << codeSize)) ++codeSize;
            table.emplace(key, nextCode++);
        } else {
            // The clear code still goes out at the old width, as the decoder resets only after
            // reading it.
            bits.write(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            nextCode = endCode + 1;
        }
        prefix = k;
    }
    bits.write(prefix, codeSize);
    bits.write(endCode, codeSize);
    bits.finish();
    return std::move(bits.bytes);
}

QByteArray encodeGif(const QList<QImage>& frames, int delayCentiseconds) {
    QByteArray out;
    if (frames.isEmpty()) return out;
    const int width = frames.front().width();
    const int height = frames.front().height();

    out.append("GIF89a", 6);
    putShort(out, width);
    putShort(out, height);
    out.append(static_cast<char>(0xF7)); // global colour table of 256 entries, 8-bit colour
    out.append(static_cast<char>(kTransparentIndex)); // background
    out.append('\0');                                 // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const QRgb c = paletteColour(i);
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    // Loop forever.
    out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);

    for (const QImage& source : frames) {
        // Straight alpha is needed here: premultiplied pixels would darken half-transparent edges.
        // Scaling to the first frame's size guarantees width * height indices.
        const QImage frame = source.convertToFormat(QImage::Format_ARGB32).scaled(width, height);
        std::vector<std::uint8_t> indices;
        indices.reserve(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                indices.push_back(qAlpha(line[x]) < 128 ? kTransparentIndex : paletteIndex(line[x]));
            }
        }
        // Graphic control: restore to background, transparent index set.
        out.append("\x21\xF9\x04", 3);
        // Gives 9: disposal method 2 in bits 2 to 4, transparency flag in bit 0.
        out.append(static_cast<char>(2 << 2 | 1));
        putShort(out, delayCentiseconds);
        out.append(static_cast<char>(kTransparentIndex));
        out.append('\0');
        // Image descriptor: the whole screen, no local colour table.
        out.append('\x2C');
        putShort(out, 0);
        putShort(out, 0);
        putShort(out, width);
        putShort(out, height);
        out.append('\0');
        out.append('\x08'); // minimum code size
        const std::vector<std::uint8_t> data = lzwCompress(indices, 8);
        // A length byte holds at most 255, so 600 bytes go out as 255, 255 and 90; the zero length
        // after the loop ends the data.
        for (size_t pos = 0; pos < data.size(); pos += 255) {
            const size_t n = std::min<size_t>(255, data.size() - pos);
            out.append(static_cast<char>(n));
            out.append(reinterpret_cast<const char*>(data.data() + pos), static_cast<qsizetype>(n));
        }
        out.append('\0');
    }
    out.append('\x3B');
    return out;
}

} // namespace gen_stickers
