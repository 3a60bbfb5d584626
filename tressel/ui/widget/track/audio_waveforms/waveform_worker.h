#pragma once
// The waveform worker: reads one WAV file on a thread of its own and sends its amplitudes, one
// per 40-ms window, in batches of at most kBatchValues, then the text "done".
//
// The worker shares nothing with the user-interface thread: it gets the file's path and the
// port by value (ReadWavParam), opens its own WavReader, and posts copies. After every post it
// calls `nudge`, which the extraction makes a queued call onto the user-interface thread that
// takes the port's messages there. When reading fails the worker posts an end message with the
// error instead of "done", so the waiting side always learns that it ended.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "tressel/runtime/message_port.h"
#include "tressel/runtime/worker_thread.h"

namespace tressel {

struct WaveformMessage {
    enum class Kind { values, done, ended };
    Kind kind = Kind::values;
    std::vector<double> values; // Kind::values
    QString text;               // "done", or the error that ended the worker
};

using WaveformPort = MessagePort<WaveformMessage>;

struct ReadWavParam {
    QString path;
    WaveformPort::Ptr port;
};

inline constexpr std::size_t kBatchValues = 12000;

// The peak of the per-frame means of absolute 16-bit little-endian samples, over 32768;
// -1/32768 for bytes without one whole frame.
double getAvgAmplitude(const QByteArray& bytes, int channels);

// The worker's body; throws when the file cannot be read.
void waveformWorker(const ReadWavParam& param, const std::function<void()>& nudge);

// Starts the worker on its own thread.
WorkerThread startWaveformWorker(ReadWavParam param, std::function<void()> nudge);

} // namespace tressel
