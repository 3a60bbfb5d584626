#pragma once
// WaveformData: the amplitudes of one source, one value from 0 to 1 for each 40 ms.
//
// While a source is extracted its placeholder is filled in place, so the views that hold it
// (through a shared pointer) draw more bars at each repaint. Two data are equal when their
// rate, duration and channels are equal and their values agree within 0.0001.
// User-interface thread only.
#include <QString>
#include <cstdint>
#include <vector>

namespace tressel {

struct WaveformData {
    std::vector<double> samples;
    int sampleRate = 44100;
    std::int64_t durationMs = 0;
    int channels = 1;
    bool isComplete = false;

    // The largest value; 0 without values.
    double peakAmplitude() const;
    // "WaveformData(samples: 250, sampleRate: 44100, durationMs: 10000, channels: 1, peak: 0.500)"
    QString toString() const;
    bool operator==(const WaveformData& other) const;
};

} // namespace tressel
