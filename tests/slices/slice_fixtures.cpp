/*
 * Makes sticker data in memory, saves it to disk and counts pixels in pictures. tinyGif() writes a
 * GIF piece by piece: header and colour table, then for every frame its delay, its area and its
 * pixel codes, which a BitWriter packs into bytes. tinyLottie() fills numbers into a fixed JSON
 * text. Either result can go through writeFile(), whose path a slice can then open.
 */
#include "slice_fixtures.h"

#include <QFile>
#include <cstdlib>

namespace tressel::test {

namespace {

// LSB-first bit packing of GIF's LZW codes.
class BitWriter {
public:
    // Bits fill each byte from the lowest up, and a code may straddle two bytes. Codes 4, 1, 1 of
    // width 3 set bits 2, 3 and 6, so the first byte is 4 + 8 + 64 = 76.
    void write(int code, int width) {
        for (int i = 0; i < width; ++i) {
            if (code & (1 << i)) _current |= static_cast<char>(1 << _bits);
            if (++_bits == 8) flush();
        }
    }
    // Zero bits fill up the last byte; nothing is added when the codes end on a byte boundary.
    QByteArray finish() {
        if (_bits > 0) flush();
        return _bytes;
    }

private:
    void flush() {
        _bytes.append(_current);
        _current = 0;
        _bits = 0;
    }
    QByteArray _bytes;
    char _current = 0;
    int _bits = 0;
};

// Low byte first, as GIF stores its numbers: 300 becomes 44, 1.
void put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

} // namespace

// A frame's index doubles as its colour index, so at most four frames fit: 4 and 5 are the clear
// and end codes.
QByteArray tinyGif(int width, int height, const std::vector<GifFrameSpec>& frames) {
    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    // Global colour table of 4 entries (2 bits): the frames' colours in order.
    out.append(static_cast<char>(0x80 | 0x01));
    out.append('\0');
    out.append('\0');
    // All four entries are written whatever the number of frames, since the header has already
    // fixed the table's size.
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < int(frames.size()) ? frames[i].color : QColor(Qt::black);
        out.append(static_cast<char>(c.red()));
        out.append(static_cast<char>(c.green()));
        out.append(static_cast<char>(c.blue()));
    }
    // Loop for ever.
    out.append(QByteArray::fromHex("21FF0B4E45545343415045322E300301000000"));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        out.append(QByteArray::fromHex("21F904"));
        out.append('\0');
        put16(out, frames[f].delayCs);
        out.append('\0');
        out.append('\0');
        out.append(',');
        put16(out, 0);
        put16(out, 0);
        put16(out, width);
        put16(out, height);
        out.append('\0');
        // Codes of width 3 (minimum code size 2); a clear code every two pixels keeps the
        // width from growing, so no compression logic is needed.
        const int clear = 4;
        const int end = 5;
        BitWriter bits;
        const int pixels = width * height;
        for (int p = 0; p < pixels; ++p) {
            if (p % 2 == 0) bits.write(clear, 3);
            bits.write(static_cast<int>(f), 3);
        }
        bits.write(end, 3);
        const QByteArray data = bits.finish();
        out.append('\x02');
        // The length of a block is a single byte, hence the 255. An 8 x 6 frame takes 48 pixel
        // codes, 24 clear codes and one end code, 219 bits or 28 bytes, and fits in one block.
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            out.append(static_cast<char>(block.size()));
            out.append(block);
        }
        out.append('\0');
    }
    out.append(';');
    return out;
}

// The halved sides serve as both position and size, so the box is centred and half as wide and
// high as the picture. One arg() call fills both places of %2.
QByteArray tinyLottie(int width, int height, int frames, int fps) {
    return QStringLiteral(
               R"({"v":"5.5.2","fr":%1,"ip":0,"op":%2,"w":%3,"h":%4,"nm":"square","ddd":0,"assets":[],)"
               R"("layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},)"
               R"("p":{"a":0,"k":[%5,%6,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,)"
               R"("shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[%7,%8]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0},"nm":"r"},)"
               R"({"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],)"
               R"("ip":0,"op":%2,"st":0,"bm":0}]})")
        .arg(fps)
        .arg(frames)
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .arg(height / 2)
        .arg(width / 2)
        .arg(height / 2)
        .toUtf8();
}

// The file object closes on return, so the path can be opened at once. The file lasts as long as
// `dir`.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

// A null area means the whole image. Another area is clipped to the image, so no pixel outside is
// read and an area wholly outside counts 0. QRect's right and bottom are inclusive, hence the <=
// in the loops.
int countDiffering(const QImage& image, QColor background, QRect area) {
    const QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
    const QRect rect = area.isNull() ? rgba.rect() : area.intersected(rgba.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = QColor::fromRgba(rgba.pixel(x, y));
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue()) + std::abs(c.alpha() - background.alpha());
            // The differences of the four channels are summed first, so 6 in each of them still
            // passes as equal.
            if (d > 24) ++count;
        }
    }
    return count;
}

} // namespace tressel::test
