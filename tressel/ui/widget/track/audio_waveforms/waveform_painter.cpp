/*
 * Turns a slice's range of amplitudes into rectangles and fills them half transparent. paint asks
 * _drawWaveformBars for the shapes, which averages the values under each 2 px step through
 * WaveformExtractionSingleton, and then draws the flat line or the bars. shouldRepaint compares
 * inputs only when the new painter is complete.
 */
#include "tressel/ui/widget/track/audio_waveforms/waveform_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"

namespace tressel {

namespace {

const WaveformData& emptyData() {
    static const WaveformData empty{{}, 44100, 0, 2, false};
    return empty;
}

} // namespace

// Null data are replaced by the static empty value, held with a deleter that does nothing since a
// static must not be deleted. The methods can thus dereference _data without a check.
WaveformPainter::WaveformPainter(std::shared_ptr<const WaveformData> data, std::int64_t sourceOffset,
                                 std::int64_t duration, double pixelsPerSecond, bool isComplete)
    : _data(data ? std::move(data) : std::shared_ptr<const WaveformData>(&emptyData(), [](const WaveformData*) {})),
      _sourceOffset(sourceOffset), _duration(duration), _pixelsPerSecond(pixelsPerSecond), _isComplete(isComplete) {}

WaveformBars WaveformPainter::_drawWaveformBars(QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    const double middle = h / 2;
    WaveformBars out;
    const auto n = std::int64_t(_data->samples.size());
    if (n <= 1 || _duration <= 0 || _data->durationMs <= 0) {
        out.flatLine = QRectF(0, middle, w, kMinBarHeight);
        return out;
    }
    // The number of values under the slice: 250 values over 10000 ms and a slice of 2000 ms give
    // 50. At 200 px wide each covers 4 px, so the bars are sparse.
    const std::int64_t c = n * _duration / _data->durationMs;
    // Floating point: a slice covering no whole value (c = 0) counts as sparse.
    const bool sparse = w / double(std::min(n, c)) > 2;
    const auto bars = std::int64_t(w / kBarPitch);
    // Milliseconds under one bar: 50 px per second gives 40.
    const auto span = _pixelsPerSecond > 0 ? std::int64_t(2000 / _pixelsPerSecond) : 0;
    out.bars.reserve(std::size_t(std::max<std::int64_t>(bars, 0)));
    for (std::int64_t i = 0; i < bars; ++i) {
        if (sparse && i % 2 == 0) continue;
        const std::int64_t start = _sourceOffset + span * i;
        const double v = std::clamp(WaveformExtractionSingleton::average(start, start + span, *_data), 0.0, 1.0);
        // With v = 0.5 and h = 50 the bar is 20 px high, from y = 15 to 35.
        const double height = std::max(v * h * 0.8, kMinBarHeight);
        out.bars.emplace_back(kBarPitch * double(i), middle - height / 2, kBarWidth, height);
    }
    return out;
}

void WaveformPainter::paint(QPainter& painter, QSizeF size) const {
    QColor bar = color();
    bar.setAlphaF(0.5);
    const WaveformBars shapes = _drawWaveformBars(size);
    if (shapes.flatLine) painter.fillRect(*shapes.flatLine, bar);
    for (const QRectF& r : shapes.bars) painter.fillRect(r, bar);
}

bool WaveformPainter::shouldRepaint(const WaveformPainter& old) const {
    if (!_isComplete) return false;
    return !(old._duration == _duration && old._sourceOffset == _sourceOffset && *old._data == *_data);
}

} // namespace tressel
