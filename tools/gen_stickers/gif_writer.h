#pragma once
// A small GIF89a writer for the sticker generator: Qt reads GIF but cannot write it.
//
// Every frame is mapped onto one global palette (the 216 colours of the 6x6x6 cube plus one
// transparent entry); pixels with less than half opacity become transparent. Frames are
// full-size, replace the previous frame (disposal "restore to background") and loop forever.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <cstdint>
#include <vector>

namespace gen_stickers {

// The palette index that stands for a transparent pixel.
inline constexpr int kTransparentIndex = 216;

// The GIF file of `frames` (all of one size), each shown for `delayCentiseconds`.
QByteArray encodeGif(const QList<QImage>& frames, int delayCentiseconds);

// LZW-compressed image data of palette indices below 2^minCodeSize, without the
// sub-block framing. Exposed for the round-trip test.
std::vector<std::uint8_t> lzwCompress(const std::vector<std::uint8_t>& indices, int minCodeSize);

// The palette colour nearest to an opaque colour, and the colour of a palette index.
int paletteIndex(QRgb colour);
QRgb paletteColour(int index);

} // namespace gen_stickers
