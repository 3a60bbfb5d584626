/*
 * Reads a WAV file window by window, reduces each window to one amplitude and posts the amplitudes
 * in batches through a port. startWaveformWorker moves the path and the port into a thread,
 * waveformWorker reads there, and getAvgAmplitude computes the values. An exception while reading
 * becomes the closing message in place of "done".
 */
#include "tressel/ui/widget/track/audio_waveforms/waveform_worker.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "tressel/ui/widget/track/audio_waveforms/wav_reader.h"

namespace tressel {

double getAvgAmplitude(const QByteArray& bytes, int channels) {
    if (channels <= 0) return -1.0 / 32768.0;
    const qsizetype samples = bytes.size() / 2;
    const qsizetype frames = samples / channels;
    if (frames == 0) return -1.0 / 32768.0;
    const char* p = bytes.constData();
    double peak = 0;
    for (qsizetype f = 0; f < frames; ++f) {
        qint64 sum = 0;
        // A stereo frame of -16384 and 8192 has the mean 12288, which alone would give 0.375.
        // Widening before std::abs leaves room for 32768, which a qint16 cannot hold.
        for (int c = 0; c < channels; ++c, p += 2) sum += std::abs(qint64(qFromLittleEndian<qint16>(p)));
        peak = std::max(peak, double(sum) / channels);
    }
    return peak / 32768.0;
}

void waveformWorker(const ReadWavParam& param, const std::function<void()>& nudge) {
    WavReader reader(param.path);
    reader.open();
    const qint64 frames = (reader.dataSize / reader.channels) / 2;
    // At 44100 Hz this is 1764 frames, exactly 40 ms.
    const qint64 window = reader.sampleRate / 25;
    std::vector<double> batch;
    batch.reserve(kBatchValues);
    auto send = [&] {
        // The message takes a copy of the batch, since the vector is cleared and filled again.
        param.port->post({WaveformMessage::Kind::values, batch, {}});
        if (nudge) nudge();
        batch.clear();
    };
    for (qint64 s = 0; s < frames; s += window) {
        const QByteArray bytes = reader.readSamples(window, s);
        const double value = bytes.isEmpty() ? 0.0 : getAvgAmplitude(bytes, reader.channels);
        // Also turns the -1/32768 of a window without a whole frame into 0.
        batch.push_back(std::clamp(value, 0.0, 1.0));
        if (batch.size() == kBatchValues) send();
    }
    if (!batch.empty()) send();
    // Closed before "done" is posted, so a receiver of "done" finds the reader finished with the
    // file.
    reader.close();
    param.port->post({WaveformMessage::Kind::done, {}, QStringLiteral("done")});
    if (nudge) nudge();
}

WorkerThread startWaveformWorker(ReadWavParam param, std::function<void()> nudge) {
    return WorkerThread("waveform", [param = std::move(param), nudge = std::move(nudge)] {
        try {
            waveformWorker(param, nudge);
        } catch (const std::exception& e) {
            param.port->post({WaveformMessage::Kind::ended, {}, QString::fromUtf8(e.what())});
            if (nudge) nudge();
        } catch (...) {
            param.port->post({WaveformMessage::Kind::ended, {}, QStringLiteral("unknown error")});
            if (nudge) nudge();
        }
    });
}

} // namespace tressel
