#pragma once
// WavReader: the RIFF/WAVE header, the chunk list and the 16-bit samples of a WAV file, as the
// waveform extraction reads them.
//
// open() reads the first 44 bytes and walks the chunks up to "data". Sizes are 64-bit and
// checked against the file: a "data" size past the end of the file (an unfinished header says
// 0xFFFFFFFF) is cut to the bytes that are there, odd-sized chunks are skipped with their pad
// byte, and a header without channels, with a rate below 25 Hz or with a 40-ms window beyond
// kMaxWindowBytes, or data longer than kMaxWindows windows, is refused, so nothing later divides by zero or allocates without bound.
// Only int16 files give samples; float32 and unknown formats read as silence.
//
// One reader per thread; the worker has its own.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

namespace tressel {

enum class WavFormat { unknown, int16, float32 };

// What open() throws for a file it cannot read; the text says why.
class WavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WavReader {
public:
    // The text of a file that is no RIFF/WAVE file or is shorter than its header.
    static const char* const kNotWav;
    // The largest window of 40 ms (all channels) a file may ask for: 2 MiB.
    static constexpr qint64 kMaxWindowBytes = 2 * 1024 * 1024;
    // The most 40-ms windows a file may hold: 24 hours.
    static constexpr qint64 kMaxWindows = 24LL * 3600 * 25;

    explicit WavReader(QString path) : _path(std::move(path)) {}

    // Reads the header and the chunk list; throws WavError.
    void open();
    // Up to `count` frames from `startFrame` on, cut at the end of the data; empty for formats
    // other than int16 and past the end.
    QByteArray readSamples(qint64 count, qint64 startFrame);
    void close() { _file.close(); }

    const QString& path() const { return _path; }
    qint64 dataOffset = 44;
    qint64 dataSize = 0;
    int sampleRate = 0;
    int channels = 0;
    WavFormat format = WavFormat::unknown;

private:
    [[noreturn]] void _fail(const std::string& text);

    QString _path;
    QFile _file;
};

} // namespace tressel
