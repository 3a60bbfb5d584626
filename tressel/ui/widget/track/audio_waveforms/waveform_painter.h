#pragma once
// WaveformPainter: the bars of a slice's part of its source, around the slice's middle line,
// one bar of 1.6 px per 2 px of width whatever the zoom, so drawing costs the slice's width and
// not the source's length. Where one value covers more than 2 px only every second bar is drawn.
// Silence draws bars of 0.4 px; data of at most one value, or of no length, a flat line.
//
// Painters are made anew at each paint of the slice and keep no state; an incomplete one holds
// the placeholder that the extraction fills in place. User-interface thread only.
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tressel/ui/widget/track/audio_waveforms/waveform_data.h"

class QPainter;

namespace tressel {

// What one paint fills: a flat line, or bars.
struct WaveformBars {
    std::optional<QRectF> flatLine;
    std::vector<QRectF> bars;
};

class WaveformPainter {
public:
    static constexpr double kBarPitch = 2;
    static constexpr double kBarWidth = 1.6;
    static constexpr double kMinBarHeight = 0.4;

    WaveformPainter(std::shared_ptr<const WaveformData> data, std::int64_t sourceOffset, std::int64_t duration,
                    double pixelsPerSecond, bool isComplete);

    // The rectangles for a box of `size`.
    WaveformBars _drawWaveformBars(QSizeF size) const;
    void paint(QPainter& painter, QSizeF size) const;
    // An incomplete painter repaints on its notices; a complete one when its inputs changed.
    bool shouldRepaint(const WaveformPainter& old) const;

    const WaveformData& data() const { return *_data; }
    bool isComplete() const { return _isComplete; }
    QColor color() const { return Qt::white; }

private:
    std::shared_ptr<const WaveformData> _data;
    std::int64_t _sourceOffset;
    std::int64_t _duration;
    double _pixelsPerSecond;
    bool _isComplete;
};

} // namespace tressel
