#pragma once
// TrackViewportModel: the timeline's view state. The zoom level (0 widest .. 24 closest)
// fixes the ruler's tick spacing and the scale in pixels per second; beside it the scroll
// offsets, the snapping, Ctrl-held and waveform switches, the slice whose properties are
// shown and the slice copied for pasting.
//
// The timeline maps a pixel position x to (x + offsetX) * framesPerMinorTick /
// pixelsPerMinorTick frames (30 per second). User-interface thread only. Setters marked
// "notifies" emit changed(); the plain fields leave notifying to their writers.
#include <QObject>
#include <array>
#include <memory>

namespace tressel {

class EditSlice;

class TrackViewportModel : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultScale = 11;
    static constexpr double kMinScale = 0;
    static constexpr double kMaxScale = 24;

    // Frames of one major tick and minor ticks per major tick, by level 0 .. 15.
    static constexpr std::array<int, 16> majorTickFrames{5,    10,    15,    30,     90,     150,    450,    900,
                                                         1800, 5400,  9000,  18000,  54000,  108000, 324000, 540000};
    static constexpr std::array<int, 16> minorTickCounts{5, 5, 5, 8, 8, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

    explicit TrackViewportModel(QObject* parent = nullptr);

    double trackScale() const { return _trackScale; }
    // Stores the zoom level, recomputes the ticks and the scale, and notifies.
    void setTrackScale(double scale);
    // Recomputes framesPerMinorTick, pixelsPerMinorTick, minorTicksPerMajor and
    // pixelsPerSecond for `scale`; stores no scale and notifies nobody.
    void scaleChange(double scale);

    double pixelsPerSecond() const { return _pixelsPerSecond; }
    double framesPerMinorTick() const { return _framesPerMinorTick; }
    double pixelsPerMinorTick() const { return _pixelsPerMinorTick; }
    int minorTicksPerMajor() const { return _minorTicksPerMajor; }

    double offsetX() const { return _offsetX; }
    void setOffsetX(double x); // notifies
    double offsetY() const { return _offsetY; }
    void setOffsetY(double y); // notifies

    const std::shared_ptr<EditSlice>& editingSlice() const { return _editingSlice; }
    void setEditingSlice(std::shared_ptr<EditSlice> slice); // notifies

    // Plain fields.
    bool autoAlign() const { return _autoAlign; }
    void setAutoAlign(bool on) { _autoAlign = on; }
    bool ctrlPressed() const { return _ctrlPressed; }
    void setCtrlPressed(bool pressed) { _ctrlPressed = pressed; }
    bool showWaveform() const { return _showWaveform; }
    void setShowWaveform(bool on) { _showWaveform = on; }
    const std::shared_ptr<EditSlice>& copiedSlice() const { return _copiedSlice; }
    void setCopiedSlice(std::shared_ptr<EditSlice> slice) { _copiedSlice = std::move(slice); }

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    double _trackScale = kDefaultScale;
    double _pixelsPerSecond = 25.6;
    double _offsetX = 0;
    double _offsetY = 0;
    double _framesPerMinorTick = 56.25;
    double _pixelsPerMinorTick = 48;
    int _minorTicksPerMajor = 8;
    bool _autoAlign = false;
    bool _ctrlPressed = false;
    bool _showWaveform = false;
    std::shared_ptr<EditSlice> _editingSlice;
    std::shared_ptr<EditSlice> _copiedSlice;
};

} // namespace tressel
