/*
 * Summarises, prints and compares waveform amplitudes without changing them.
 */
#include "tressel/ui/widget/track/audio_waveforms/waveform_data.h"

#include <algorithm>
#include <cmath>

namespace tressel {

double WaveformData::peakAmplitude() const {
    return samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
}

QString WaveformData::toString() const {
    return QStringLiteral("WaveformData(samples: %1, sampleRate: %2, durationMs: %3, channels: %4, peak: %5)")
        .arg(qsizetype(samples.size()))
        .arg(sampleRate)
        .arg(durationMs)
        .arg(channels)
        .arg(peakAmplitude(), 0, 'f', 3);
}

// The sizes are compared before the loop, which indexes both vectors with one counter. isComplete
// takes no part, so a placeholder still being filled can equal a finished waveform.
bool WaveformData::operator==(const WaveformData& other) const {
    if (sampleRate != other.sampleRate || durationMs != other.durationMs || channels != other.channels ||
        samples.size() != other.samples.size())
        return false;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i] - other.samples[i]) > 0.0001) return false;
    return true;
}

} // namespace tressel
