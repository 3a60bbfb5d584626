#pragma once
// pngHeaderOnly: the bytes of a PNG that declares a picture of any size but holds no picture,
// so that a test can hand out a file claiming gigabytes without allocating them: the
// signature, the header chunk (8-bit RGBA) and a short image-data chunk that does not decode.
#include <QByteArray>
#include <QtEndian>
#include <cstdint>

namespace tressel::test {

inline QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    auto crc32 = [](const QByteArray& bytes) {
        std::uint32_t crc = 0xffffffffu;
        for (const char c : bytes) {
            crc ^= std::uint8_t(c);
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](std::uint32_t value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        return be32(std::uint32_t(data.size())) + typed + be32(crc32(typed));
    };
    QByteArray header = be32(width) + be32(height);
    header += QByteArray::fromHex("0806000000"); // 8 bits, RGBA, deflate, no filter, no interlace
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + chunk("IDAT", QByteArray::fromHex("7801"));
}

} // namespace tressel::test
