#pragma once
// The painting data of the timeline view: where each slice is drawn, the paint record of every
// visible slice, the row lines and the overlay (selection frames with trim handles, rubber
// band, transition drop box, play position and snap guide).
//
// A gesture in progress is drawn from the view's TempEditModel: the dragged or trimmed slice
// at its temporary start and length, the selected slices of a group move at their offset, so
// the drag shows at once while the project itself stays unchanged until the release. Slices
// outside the view get no record. Plain functions over the model, tested without a window.
// User-interface thread only.
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/track/slice_paint_data.h"
#include "tressel/ui/widget/track/temp_edit_model.h"
#include "tressel/ui/widget/track/touch_mode.h"

namespace tressel {

class EditProject;

// What the painting reads besides the project: the view's gesture and the viewport.
struct TimelinePaintContext {
    const EditProject& project;
    const TempEditModel& temp;
    // What the current press does to temp.editSlice; a trim of its start also shifts the
    // source shown.
    TouchMode touchMode = TouchMode::none;
    double offsetX = 0;
    double offsetY = 0;
    double pixelsPerSecond = 25.6;
};

namespace timeline_paint {
inline const QColor kRowLine{0xF1, 0xF1, 0xF1};
inline const QColor kLeftEdge{0xA0, 0xA0, 0xA0};
inline const QColor kFrame{0xE6, 0x9A, 0x33};
inline const QColor kHandleFill{0xFF, 0xFF, 0x34, 204};
inline const QColor kHandleOutline{0x35, 0x35, 0x1C};
inline const QColor kBandFill{0xB7, 0xD5, 0xEC, 128};
inline const QColor kBandOutline{0x00, 0x64, 0xB3};
inline const QColor kDropBox{255, 0, 0, 128};
inline const QColor kSnapGuide{0x80, 0x80, 0xFF};
inline constexpr double kFrameWidth = 1.6;
inline constexpr double kHandleRadius = 7;
inline constexpr double kSnapDash = 4;
inline constexpr double kSnapPeriod = 6;
} // namespace timeline_paint

// The body colour of a slice by kind, under the mouse or not.
QColor sliceColor(const EditSlice& slice);

// The rectangle of `slice` in a row at `rowTop`, `rowHeight` high.
QRectF getSlicePosition(const EditSlice& slice, const TempEditModel& temp, double offsetX, double rowTop,
                        double rowHeight, double pixelsPerSecond);

// The records of the visible slices whose selected flag equals `selected`, in row order and
// each row's list order.
std::vector<SlicePaintData> _getPainterList(const TimelinePaintContext& context, QSizeF size, bool selected);

// The sources that can have a waveform: path and media information of every video, music and
// recording slice of the unfolded rows that has both, in row and slice order, each path once.
WaveformSources _getAudioPaintList(const EditProject& project);

// The 1-px lines of the rows: along the top of the view and under every unfolded row.
std::vector<QRectF> timelineRowLines(const EditProject& project, double offsetY, QSizeF size);

struct SelectionFrame {
    QRectF frame;
    QPointF leftHandle;
    QPointF rightHandle;
};

struct TimelineOverlay {
    std::vector<SelectionFrame> frames;
    std::optional<QRectF> rubberBand;
    std::optional<QRectF> dropBox;
    std::optional<double> playheadX;
    std::vector<QLineF> snapDashes;
};

TimelineOverlay timelineOverlay(const TimelinePaintContext& context, QSizeF size);

} // namespace tressel
