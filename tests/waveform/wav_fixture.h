#pragma once
// WAV files written by the tests: a header with any rate, channels and format, optional chunks
// before "data", and a "data" size that may lie about its length.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/temp_home.h"

namespace tressel::test {

struct WavSpec {
    int rate = 44100;
    int channels = 1;
    int formatTag = 1;
    int bits = 16;
    QByteArray extraChunk;                 // a whole chunk (id, size, bytes, pad) before "data"
    std::optional<quint32> declaredSize;   // the "data" size written, instead of the real one
    bool dataChunk = true;

    WavSpec withRate(int r) const { WavSpec s = *this; s.rate = r; return s; }
    WavSpec withChannels(int c) const { WavSpec s = *this; s.channels = c; return s; }
    WavSpec withFormat(int tag, int b) const { WavSpec s = *this; s.formatTag = tag; s.bits = b; return s; }
    WavSpec withChunk(QByteArray chunk) const { WavSpec s = *this; s.extraChunk = std::move(chunk); return s; }
    WavSpec withDeclaredSize(quint32 size) const { WavSpec s = *this; s.declaredSize = size; return s; }
    WavSpec withoutData() const { WavSpec s = *this; s.dataChunk = false; return s; }
};

inline void appendLe(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

inline QByteArray wavBytes(const WavSpec& spec, const QByteArray& data) {
    QByteArray out("RIFF");
    appendLe(out, 0, 4); // patched below
    out.append("WAVEfmt ");
    appendLe(out, 16, 4);
    appendLe(out, quint32(spec.formatTag), 2);
    appendLe(out, quint32(spec.channels), 2);
    appendLe(out, quint32(spec.rate), 4);
    appendLe(out, quint32(spec.rate * spec.channels * spec.bits / 8), 4);
    appendLe(out, quint32(spec.channels * spec.bits / 8), 2);
    appendLe(out, quint32(spec.bits), 2);
    out.append(spec.extraChunk);
    if (spec.dataChunk) {
        out.append("data");
        appendLe(out, spec.declaredSize.value_or(quint32(data.size())), 4);
        out.append(data);
    }
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// `frames` frames whose every sample is `value` (or given one by one).
inline QByteArray pcm(const std::vector<std::int16_t>& samples) {
    QByteArray out;
    out.reserve(qsizetype(samples.size() * 2));
    for (std::int16_t s : samples) appendLe(out, quint16(s), 2);
    return out;
}
inline QByteArray constantPcm(std::int64_t samples, std::int16_t value) {
    QByteArray out(qsizetype(samples * 2), Qt::Uninitialized);
    for (std::int64_t i = 0; i < samples; ++i) qToLittleEndian<qint16>(value, out.data() + 2 * i);
    return out;
}

inline QString writeWav(const QString& path, const WavSpec& spec, const QByteArray& data) {
    writeFile(path, wavBytes(spec, data));
    return path;
}

} // namespace tressel::test
