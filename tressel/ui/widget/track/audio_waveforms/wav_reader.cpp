/*
 * Parses a WAV header into public fields and then serves raw sample bytes by frame position.
 * open() must succeed first, because readSamples relies on the offsets, channel count and format
 * it sets, and on the file it leaves open.
 */
#include "tressel/ui/widget/track/audio_waveforms/wav_reader.h"

#include <QtEndian>

namespace tressel {

namespace {

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }

} // namespace

const char* const WavReader::kNotWav = "非标准的 WAV 文件";

// Closes the file before throwing, so a refused file is not held open.
void WavReader::_fail(const std::string& text) {
    _file.close();
    throw WavError(text);
}

void WavReader::open() {
    _file.close();
    _file.setFileName(_path);
    if (!_file.open(QIODevice::ReadOnly)) throw WavError(("cannot open " + _path + ": " + _file.errorString()).toStdString());
    const QByteArray header = _file.read(44);
    if (header.size() < 44 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE") _fail(kNotWav);
    const char* h = header.constData();
    const quint16 tag = u16(h + 20);
    const quint16 bits = u16(h + 34);
    channels = u16(h + 22);
    // Clamped before the conversion to int, since a 32-bit rate above 2,147,483,647 would turn
    // negative.
    sampleRate = int(std::min<quint32>(u32(h + 24), quint32(std::numeric_limits<int>::max())));
    format = tag == 1 && bits == 16 ? WavFormat::int16 : tag == 3 && bits == 32 ? WavFormat::float32 : WavFormat::unknown;
    if (channels == 0) _fail("WAV file without channels");
    if (sampleRate < 25) _fail("WAV sample rate below 25 Hz: " + std::to_string(sampleRate));
    // At 48,000 Hz stereo this is 1920 * 2 * 2 = 7680 bytes.
    if (qint64(sampleRate / 25) * channels * 2 > kMaxWindowBytes) _fail("WAV rate and channels out of range");

    const qint64 fileSize = _file.size();
    qint64 position = 12;
    dataOffset = 44;
    dataSize = 0;
    while (position + 8 <= fileSize) {
        if (!_file.seek(position)) break;
        const QByteArray chunk = _file.read(8);
        if (chunk.size() < 8) break;
        const qint64 size = u32(chunk.constData() + 4);
        if (chunk.startsWith("data")) {
            dataOffset = position + 8;
            // In a file of 1,000,044 bytes with its data at 44, a stated 0xFFFFFFFF becomes
            // 1,000,000.
            dataSize = std::min(size, fileSize - dataOffset);
            break;
        }
        // Chunks are padded to an even size.
        position += 8 + size + (size & 1);
    }
    const qint64 window = sampleRate / 25;
    const qint64 frames = dataSize / channels / 2;
    // Rounds up, so a partial last window counts. The window is at least 1 because lower rates
    // were refused above.
    if ((frames + window - 1) / window > kMaxWindows) _fail("WAV data longer than 24 hours");
}

QByteArray WavReader::readSamples(qint64 count, qint64 startFrame) {
    if (format != WavFormat::int16 || count <= 0 || startFrame < 0 || !_file.isOpen()) return {};
    const qint64 frameBytes = 2LL * channels;
    const qint64 start = startFrame * frameBytes;
    if (start >= dataSize) return {};
    // The last read may be shorter than asked for.
    const qint64 length = std::min(count * frameBytes, dataSize - start);
    if (!_file.seek(dataOffset + start)) return {};
    return _file.read(length);
}

} // namespace tressel
