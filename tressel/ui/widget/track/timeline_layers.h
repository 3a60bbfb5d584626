#pragma once
// TimelineLayers: what the timeline view paints, in four layers: the row lines
// (_TimelinePainter), the slices that are not selected, the selected ones above them, and the
// overlay (_SelectedBoxPainter).
//
// Each visible slice is drawn by its own EditSlicePainter, kept in a map under the slice while
// it stays visible and disposed as soon as it is not, so a slice keeps its thumbnail and its
// laid-out name from one rebuild to the next. The view marks the layers stale whenever the
// viewport model or the project's timeline notifier fires and they rebuild at the next paint,
// so several notifications between two frames cost one rebuild. Every rebuild hands the
// waveform extraction the sources that can have a waveform.
//
// A hover changes one slice's colour and nothing else: `recolour` gives that slice's painter its
// new colour in place, and the view repaints that rectangle alone, so a hover costs neither a
// rebuild nor a paint of the other slices (a paint with a dirty rectangle skips the painters
// outside it).
//
// User-interface thread only.
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tressel/ui/widget/track/edit_slice_painter.h"
#include "tressel/ui/widget/track/timeline_paint_records.h"

class QPainter;

namespace tressel {

// The row lines and the left edge.
class _TimelinePainter {
public:
    explicit _TimelinePainter(const std::vector<QRectF>& rowLines) : _rowLines(rowLines) {}
    void paint(QPainter& painter, QSizeF size) const;

private:
    const std::vector<QRectF>& _rowLines;
};

// The selection frames with their trim handles, the rubber band, the transition drop box, the
// play position, the snap guide and the left edge.
class _SelectedBoxPainter {
public:
    explicit _SelectedBoxPainter(const TimelineOverlay& overlay) : _overlay(overlay) {}
    void paint(QPainter& painter, QSizeF size) const;

private:
    void _drawTrack(QPainter& painter, QSizeF size) const;
    void _drawSlice(QPainter& painter) const;
    void _drawDashedLine(QPainter& painter) const;

    const TimelineOverlay& _overlay;
};

class TimelineLayers {
public:
    // `repaint` asks the view for a frame of a slice's rectangle (its thumbnail or waveform
    // values arrived); `viewport` (may be null) gives the waveform switch.
    explicit TimelineLayers(std::function<void(QRectF)> repaint, const TrackViewportModel* viewport = nullptr);
    ~TimelineLayers();

    void markStale() { _stale = true; }
    bool isStale() const { return _stale; }
    // Builds the records, keeps the painters of the visible slices and makes the missing ones.
    void rebuild(const TimelinePaintContext& context, QSizeF size);
    // Paints all four layers as last built; with `dirty`, only the slices that reach into it
    // (the painter is clipped to it by the caller).
    void paint(QPainter& painter, const QRectF& dirty = QRectF()) const;
    // Gives a visible slice's painter the colour its hovered flag now asks for; the rectangle to
    // repaint, or none when the slice has no painter or the layers are stale (the next rebuild
    // takes the flag then).
    std::optional<QRectF> recolour(const EditSlice* slice);
    // How many times the layers were built: what a frame cost, for the view's tests and benches.
    std::uint64_t rebuildCount() const { return _rebuilds; }

    // The painters in paint order: unselected, then selected.
    const std::vector<EditSlicePainter*>& painters() const { return _order; }
    const EditSlicePainter* painterOf(const EditSlice* slice) const;
    const TimelineOverlay& overlay() const { return _overlay; }

private:
    std::function<void(QRectF)> _repaint;
    const TrackViewportModel* _viewport = nullptr;
    std::unordered_map<const EditSlice*, std::unique_ptr<EditSlicePainter>> _painters;
    std::vector<EditSlicePainter*> _order;
    std::vector<QRectF> _rowLines;
    TimelineOverlay _overlay;
    QSizeF _size;
    double _pixelsPerSecond = 0;
    std::uint64_t _rebuilds = 0;
    bool _stale = true;
};

} // namespace tressel
