/*
 * Turns the state of the timeline into stored paint records, then draws from those records without
 * going back to the project. A rebuild fills the row lines, the overlay and one painter per
 * visible slice; painting reads them in a fixed order, and a recolour alters a single record
 * between rebuilds. The map owns the slice painters and the order list only borrows them, so a
 * rebuild has to renew both together. The two small layer painters hold references to the stored
 * lines and overlay, and are made afresh for each paint.
 */
#include "tressel/ui/widget/track/timeline_layers.h"

#include <QPainter>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"

namespace tressel {

using namespace timeline_paint;

void _TimelinePainter::paint(QPainter& painter, QSizeF size) const {
    for (const QRectF& line : _rowLines) painter.fillRect(line, kRowLine);
    // The edge is drawn again by _SelectedBoxPainter, because slices painted in between can cover
    // it.
    painter.fillRect(QRectF(0, 0, 1, size.height()), kLeftEdge);
}

// Later steps lie over earlier ones: selection frames, then rubber band, drop box and play
// position, then the snap guide, and the left edge on top. Antialiasing is for the round handles
// and is switched off for the one-pixel edge.
void _SelectedBoxPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing, true);
    _drawSlice(painter);
    _drawTrack(painter, size);
    _drawDashedLine(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, 1, size.height()), kLeftEdge);
    painter.restore();
}

void _SelectedBoxPainter::_drawSlice(QPainter& painter) const {
    for (const SelectionFrame& frame : _overlay.frames) {
        // The handles leave their fill brush set, so it is cleared for each frame; otherwise the
        // second frame would be drawn as a filled box over its slice.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kFrame, kFrameWidth));
        painter.drawRect(frame.frame);
        painter.setPen(QPen(kHandleOutline, 1));
        painter.setBrush(kHandleFill);
        painter.drawEllipse(frame.leftHandle, kHandleRadius, kHandleRadius);
        painter.drawEllipse(frame.rightHandle, kHandleRadius, kHandleRadius);
    }
}

void _SelectedBoxPainter::_drawTrack(QPainter& painter, QSizeF size) const {
    if (_overlay.rubberBand) {
        painter.setPen(QPen(kBandOutline, 0.5));
        painter.setBrush(kBandFill);
        painter.drawRect(*_overlay.rubberBand);
    }
    if (_overlay.dropBox) painter.fillRect(*_overlay.dropBox, kDropBox);
    if (_overlay.playheadX) {
        // Crisp: one whole pixel column rather than two half-covered ones.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(*_overlay.playheadX, 0, 1, size.height()), Qt::red);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
}

void _SelectedBoxPainter::_drawDashedLine(QPainter& painter) const {
    if (_overlay.snapDashes.empty()) return;
    // The dashes arrive as separate lines, so the pen is solid. The flat cap keeps each at its
    // exact length; Qt's default square cap would add 0.75 px at both ends.
    painter.setPen(QPen(kSnapGuide, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(_overlay.snapDashes.data(), int(_overlay.snapDashes.size()));
}

TimelineLayers::TimelineLayers(std::function<void(QRectF)> repaint, const TrackViewportModel* viewport)
    : _repaint(std::move(repaint)), _viewport(viewport) {}

TimelineLayers::~TimelineLayers() = default;

void TimelineLayers::rebuild(const TimelinePaintContext& context, QSizeF size) {
    // Cleared first, so that a markStale arriving during the rebuild is not lost.
    _stale = false;
    _size = size;
    _pixelsPerSecond = context.pixelsPerSecond;
    ++_rebuilds;
    // With no viewport the waveform switch counts as off.
    WaveformExtractionSingleton::instance().loadWaveforms(_viewport && _viewport->showWaveform(),
                                                          _getAudioPaintList(context.project));
    std::unordered_map<const EditSlice*, std::unique_ptr<EditSlicePainter>> kept;
    kept.reserve(_painters.size());
    // These pointers lead into the old map, whose unused painters are destroyed further down.
    _order.clear();
    // Two passes give the paint order: all unselected slices first, then the selected ones, which
    // therefore lie on top.
    for (bool selected : {false, true}) {
        for (SlicePaintData& record : _getPainterList(context, size, selected)) {
            // The key is read before the record is moved into the painter.
            const EditSlice* key = record.slice;
            std::unique_ptr<EditSlicePainter> painter;
            if (auto it = _painters.find(key); it != _painters.end()) {
                painter = std::move(it->second);
                painter->setPaintData(std::move(record), context.pixelsPerSecond);
            } else {
                painter = std::make_unique<EditSlicePainter>(std::move(record), context.pixelsPerSecond, _repaint,
                                                             _viewport);
            }
            // The pointer stays valid when its owner moves into the new map, since moving a
            // unique_ptr does not move the painter.
            _order.push_back(painter.get());
            kept.emplace(key, std::move(painter));
        }
    }
    // What is left went out of view: its painter is disposed with the old map.
    _painters = std::move(kept);
    _rowLines = timelineRowLines(context.project, context.offsetY, size);
    _overlay = timelineOverlay(context, size);
}

const EditSlicePainter* TimelineLayers::painterOf(const EditSlice* slice) const {
    auto it = _painters.find(slice);
    return it == _painters.end() ? nullptr : it->second.get();
}

// The rectangle is returned even when the colour was already right, so a result means that the
// slice has a painter, not that something changed.
std::optional<QRectF> TimelineLayers::recolour(const EditSlice* slice) {
    if (_stale || !slice) return std::nullopt;
    auto it = _painters.find(slice);
    if (it == _painters.end()) return std::nullopt;
    EditSlicePainter& painter = *it->second;
    const QColor colour = sliceColor(*slice);
    if (painter.paintData().color != colour) {
        // setPaintData takes a whole record, so the current one is copied and only its colour
        // replaced.
        SlicePaintData record = painter.paintData();
        record.color = colour;
        painter.setPaintData(std::move(record), _pixelsPerSecond);
    }
    return painter.paintData().rect;
}

void TimelineLayers::paint(QPainter& painter, const QRectF& dirty) const {
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), _size));
    _TimelinePainter(_rowLines).paint(painter, _size);
    painter.restore();
    // A slice draws inside its rectangle; the margin covers its antialiased edge.
    const QRectF reach = dirty.isEmpty() ? QRectF() : dirty.adjusted(-2, -2, 2, 2);
    // An empty dirty rectangle leaves reach null, which stands for the whole view, and every slice
    // is painted. The row lines and the overlay are drawn in either case.
    for (const EditSlicePainter* slice : _order)
        if (reach.isNull() || slice->paintData().rect.intersects(reach)) slice->paint(painter);
    _SelectedBoxPainter(_overlay).paint(painter, _size);
}

} // namespace tressel
