/*
 * Turns the project's rows and slices into plain painting data: slice records, waveform sources,
 * row lines and the overlay. The record list and the selection frames both take their rectangles
 * from getSlicePosition, which puts the temporary values of a running gesture in place of the
 * stored ones, so body and frame move together. Records are filled by the slice's class and then
 * corrected for the gesture, so the filling has to come first. Transitions get no record of their
 * own; they show as marks inside the slices they touch. The functions only read the project and
 * the gesture, and keep nothing between calls.
 */
#include "tressel/ui/widget/track/timeline_paint_records.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/widget/track/timeline_units.h"

namespace tressel {

namespace {

// Text, then music and audio, then the remaining kinds; the second colour of each pair is for a
// hovered slice.
const QColor kTextBody(0x96, 0xC4, 0x72), kTextHover(0x6E, 0xB3, 0x36);
const QColor kSoundBody(0xBC, 0xB3, 0xFC), kSoundHover(0x9E, 0x90, 0xFA);
const QColor kOtherBody(0x80, 0xB7, 0xFA), kOtherHover(0x62, 0xA4, 0xF3);

// Matched by address, so another slice with the same times is not drawn at the gesture's position.
bool isEdited(const EditSlice& slice, const TempEditModel& temp) {
    return temp.isEditing && temp.editSlice.get() == &slice;
}

// The first transition at each slice end, found in one walk of the project's list.
struct TransitionEnds {
    // Keyed and filled with raw pointers that own nothing, so the maps must not outlive the
    // project's slices; _getPainterList builds them for one call and drops them.
    std::unordered_map<const EditSlice*, const EditTransitionSlice*> byLeft;  // at the slice's end
    std::unordered_map<const EditSlice*, const EditTransitionSlice*> byRight; // at the slice's start

    explicit TransitionEnds(const EditProject& project) {
        for (const auto& transition : project.transitions) {
            // emplace keeps the entry already there, which is what makes the first transition win
            // when several share a slice end.
            if (auto left = transition->leftSlice()) byLeft.emplace(left.get(), transition.get());
            if (auto right = transition->rightSlice()) byRight.emplace(right.get(), transition.get());
        }
    }
    static const EditTransitionSlice* find(const std::unordered_map<const EditSlice*, const EditTransitionSlice*>& map,
                                           const EditSlice* slice) {
        auto it = map.find(slice);
        return it == map.end() ? nullptr : it->second;
    }
};

// The marks are relative to the slice: x runs from 0 at its left edge to sliceWidth at its right.
// Their lengths come from the stored times while sliceWidth is the drawn width, so during a trim
// the end mark stays attached to the moving edge.
std::vector<TransitionRect> transitionMarks(const EditSlice& slice, const TransitionEnds& ends, double sliceWidth,
                                            int rowHeight, double pps) {
    std::vector<TransitionRect> marks;
    const MarkBand band = transitionMarkBand(rowHeight / 2.0, rowHeight);
    const std::int64_t end = slice.start() + slice.duration();
    if (const EditTransitionSlice* atEnd = TransitionEnds::find(ends.byLeft, &slice)) {
        // The part of the slice the transition covers, from its start to the slice's end. With an
        // end of 5000, a transition starting at 4500 and 25.6 px per second, h is 500 and the mark
        // 12.8 px wide; in a slice 128 px wide it begins at 115.2. The clamp to 0 keeps a long
        // transition from reaching past the left edge.
        const std::int64_t h = end - atEnd->start();
        if (h > 0) {
            const double left = std::max(0.0, sliceWidth - double(h) * pps / 1000);
            marks.push_back({QRectF(QPointF(left, band.top), QPointF(sliceWidth, band.bottom)),
                             MarkAlignment::centerRight, !atEnd->rightSlice()});
        }
    }
    if (const EditTransitionSlice* atStart = TransitionEnds::find(ends.byRight, &slice)) {
        std::int64_t h = 0;
        if (const EditSlicePtr left = atStart->leftSlice()) {
            // Between two slices, only the part after the left slice's end belongs to this one. A
            // transition at 4500 lasting 1000, with the left slice ending at 5000, leaves 1000 -
            // 500 = 500. If the left slice ends before the transition starts, the whole duration
            // counts.
            h = atStart->duration() - std::max<std::int64_t>(0, left->start() + left->duration() - atStart->start());
        } else {
            // Without a left slice the mark is the overlap of transition and slice. No overlap
            // gives zero or a negative number, which the test below drops.
            h = std::min(atStart->start() + atStart->duration(), end) - std::max(atStart->start(), slice.start());
        }
        if (h > 0) {
            const double right = std::min(sliceWidth, double(h) * pps / 1000);
            marks.push_back({QRectF(QPointF(0, band.top), QPointF(right, band.bottom)), MarkAlignment::centerLeft,
                             !atStart->leftSlice()});
        }
    }
    return marks;
}

// Thumbnail sizes of a source of `width` x `height` in a row `rowHeight` high.
void setThumbSize(SlicePaintData& record, int width, int height, int rowHeight) {
    // Sizes of 0 or 1 leave the record's thumbnail fields as they were, and a zero height never
    // reaches the division.
    if (width <= 1 || height <= 1) return;
    // The height fixes the width through the source's proportions: a 1920 x 1080 source in a row
    // 56 high gives 50, then 1920 * 50 / 1080 = 88.9, cut to 88.
    record.thumbHeight = int(std::trunc(rowHeight - 6.0));
    record.thumbWidth = int(std::trunc(double(width) * record.thumbHeight / height));
}

// Without media information the path, name and offset are still filled, but the record counts as
// not existing and gets no thumbnail size.
void fillVideo(SlicePaintData& record, const EditVideoSlice& video, int rowHeight) {
    record.paintType = PaintType::video;
    record.path = video.path();
    record.mediaInfo = video.mediaInfo();
    record.isExists = video.mediaInfo().has_value();
    record.name = video.name();
    record.sourceOffset = video.offset();
    if (video.mediaInfo()) setThumbSize(record, video.mediaInfo()->width(), video.mediaInfo()->height(), rowHeight);
}

void fillImage(SlicePaintData& record, const EditImageSlice& image, int rowHeight) {
    record.paintType = PaintType::image;
    record.path = image.path();
    record.image = image.image();
    // The test for a null pointer must stand first, as the second half dereferences it. A picture
    // that is present but empty also counts as missing.
    record.isExists = image.image() && !image.image()->isNull();
    record.name = image.name();
    if (record.isExists) setThumbSize(record, image.image()->width(), image.image()->height(), rowHeight);
}

void fillSound(SlicePaintData& record, const EditAudioSlice& sound) {
    record.paintType = PaintType::audio;
    record.path = sound.path();
    record.mediaInfo = sound.mediaInfo();
    record.name = sound.name();
    record.sourceOffset = sound.offset();
    const auto* recording = dynamic_cast<const EditRecordSlice*>(&sound);
    // A slice still being recorded counts as existing even while it has no media information.
    record.isExists = sound.mediaInfo().has_value() || (recording && recording->isRecording());
}

// The record's content by the slice's class. The kinds that only one class answers are told
// by their kind without a cast per class (a rebuild fills thousands of records); the rest are
// asked class by class.
void fillByKind(SlicePaintData& record, const EditSlice& slice, int rowHeight) {
    // A cast that fails breaks out of the switch instead of returning, so a slice whose kind and
    // class disagree still reaches the class tests below.
    switch (slice.type()) {
    case EditSliceType::video:
        if (const auto* video = dynamic_cast<const EditVideoSlice*>(&slice)) return fillVideo(record, *video, rowHeight);
        break;
    case EditSliceType::music:
    case EditSliceType::audio:
        if (const auto* sound = dynamic_cast<const EditAudioSlice*>(&slice)) return fillSound(record, *sound);
        break;
    case EditSliceType::text:
        if (const auto* text = dynamic_cast<const EditTextSlice*>(&slice)) {
            record.name = text->contextText;
            return;
        }
        break;
    default: break;
    }
    // A slice of none of these classes keeps the record's default content.
    if (const auto* video = dynamic_cast<const EditVideoSlice*>(&slice)) {
        fillVideo(record, *video, rowHeight);
    } else if (const auto* image = dynamic_cast<const EditImageSlice*>(&slice)) {
        fillImage(record, *image, rowHeight);
    } else if (const auto* sound = dynamic_cast<const EditAudioSlice*>(&slice)) {
        fillSound(record, *sound);
    } else if (const auto* text = dynamic_cast<const EditTextSlice*>(&slice)) {
        record.name = text->contextText;
    } else if (const auto* sticker = dynamic_cast<const EditGifSlice*>(&slice)) {
        record.name = sticker->name();
    }
}

} // namespace

QColor sliceColor(const EditSlice& slice) {
    switch (slice.type()) {
    case EditSliceType::text: return slice.hovered() ? kTextHover : kTextBody;
    case EditSliceType::music:
    case EditSliceType::audio: return slice.hovered() ? kSoundHover : kSoundBody;
    default: return slice.hovered() ? kOtherHover : kOtherBody;
    }
}

// A group move shifts slices only sideways, while a single drag also moves them by tempOffsetY.
// The edited slice is tested first, so its temporary values win over the group offset.
QRectF getSlicePosition(const EditSlice& slice, const TempEditModel& temp, double offsetX, double rowTop,
                        double rowHeight, double pps) {
    std::int64_t start = slice.start();
    std::int64_t end = slice.start() + slice.duration();
    // With the 0.8 taken off the height below, this leaves 0.4 px free above and below: a row at
    // 100 that is 50 high gives 100.4 to 149.6.
    double top = rowTop + 0.4;
    if (isEdited(slice, temp)) {
        start = temp.tempPts;
        end = temp.tempPts + temp.tempDuration;
        top += temp.tempOffsetY;
    } else if (slice.selected() && temp.isGroupMoving && temp.groupOffsetX != 0) {
        // Where the release would put it before the overlap rule of the commit.
        start = std::max<std::int64_t>(0, frameFloor(slice.start() + px2time(temp.groupOffsetX, pps)));
        // Measured from the clamped start, so a slice stopped at time 0 keeps its length.
        end = start + slice.duration();
    }
    return QRectF(QPointF(timeToX(start, pps, offsetX), top),
                  QPointF(timeToX(end, pps, offsetX), top + rowHeight - 0.8));
}

std::vector<SlicePaintData> _getPainterList(const TimelinePaintContext& context, QSizeF size, bool selected) {
    std::vector<SlicePaintData> records;
    const TempEditModel& temp = context.temp;
    const double pps = context.pixelsPerSecond;
    // Built when the first visible slice of a video or image row needs it, so other calls skip the
    // walk over the transitions.
    std::optional<TransitionEnds> ends;
    for (const TimelineRow& row : timelineRows(context.project, context.offsetY)) {
        const bool marksRow = row.track->type == EditTrackType::video || row.track->type == EditTrackType::image;
        for (const EditSlicePtr& slice : row.track->slices) {
            if (slice->selected() != selected || slice->type() == EditSliceType::transition) continue;
            const QRectF rect = getSlicePosition(*slice, temp, context.offsetX, row.top, row.height, pps);
            // Tested on the gesture's rectangle, so a slice dragged into view gets its record and
            // one dragged out loses it.
            if (rect.left() > size.width() || rect.right() < 1 || rect.top() > size.height() || rect.bottom() < 1)
                continue;
            SlicePaintData record;
            // Borrowed from the project; the record must not be used after the slice is gone.
            record.slice = slice.get();
            record.rect = rect;
            record.color = sliceColor(*slice);
            // The highlight replaces the hover or body colour set above, and the first entry for
            // the slice decides.
            if (temp.isDropHighlight) {
                for (const TempSelectModel& highlight : temp.highlights) {
                    if (highlight.slice == slice) {
                        record.color = highlight.color;
                        break;
                    }
                }
            }
            fillByKind(record, *slice, row.height);
            const bool edited = isEdited(*slice, temp);
            record.duration = edited ? temp.tempDuration : slice->duration();
            // Needs the paint type and offset that fillByKind has just set. With an offset of 1000
            // and a start of 2000 trimmed to 2500, the content is shown from 1500, so the picture
            // or wave stays in place while the edge moves.
            if (edited && context.touchMode == TouchMode::left &&
                (record.paintType == PaintType::video || record.paintType == PaintType::audio))
                record.sourceOffset = std::max<std::int64_t>(0, record.sourceOffset + temp.tempPts - slice->start());
            if (marksRow) {
                if (!ends) ends.emplace(context.project);
                record.transitionRects = transitionMarks(*slice, *ends, rect.width(), row.height, pps);
            }
            records.push_back(std::move(record));
        }
    }
    return records;
}

WaveformSources _getAudioPaintList(const EditProject& project) {
    WaveformSources sources;
    QSet<QString> seen;
    auto add = [&](const QString& path, const std::optional<MediaInfo>& info) {
        // A path is marked as seen only once it is added. If its first slice has no media
        // information, a later slice with the same path can still supply it.
        if (path.isEmpty() || !info || seen.contains(path)) return;
        seen.insert(path);
        sources.emplace_back(path, info);
    };
    // Only the order of rows and slices matters here, so the scroll offset is simply 0.
    for (const TimelineRow& row : timelineRows(project, 0)) {
        for (const EditSlicePtr& slice : row.track->slices) {
            // Texts, pictures, stickers and transitions have no sound to show.
            const EditSliceType type = slice->type();
            if (type == EditSliceType::text || type == EditSliceType::image || type == EditSliceType::transition) continue;
            if (const auto* video = dynamic_cast<const EditVideoSlice*>(slice.get())) {
                add(video->path(), video->mediaInfo());
            } else if (const auto* sound = dynamic_cast<const EditAudioSlice*>(slice.get())) {
                add(sound->path(), sound->mediaInfo());
            }
        }
    }
    return sources;
}

std::vector<QRectF> timelineRowLines(const EditProject& project, double offsetY, QSizeF size) {
    std::vector<QRectF> lines{QRectF(0, 0, size.width(), 1)};
    for (const TimelineRow& row : timelineRows(project, offsetY)) {
        // A line exactly on the lower border is kept; rows scrolled out at either end add none.
        if (row.bottom() < 0 || row.bottom() > size.height()) continue;
        lines.push_back(QRectF(0, row.bottom(), size.width(), 1));
    }
    return lines;
}

TimelineOverlay timelineOverlay(const TimelinePaintContext& context, QSizeF size) {
    using namespace timeline_paint;
    TimelineOverlay overlay;
    const TempEditModel& temp = context.temp;
    const double pps = context.pixelsPerSecond;
    for (const TimelineRow& row : timelineRows(context.project, context.offsetY)) {
        for (const EditSlicePtr& slice : row.track->slices) {
            if (!slice->selected() || slice->type() == EditSliceType::transition) continue;
            const QRectF r = getSlicePosition(*slice, temp, context.offsetX, row.top, row.height, pps);
            if (r.left() > size.width() || r.right() < 1 || r.top() + 0.9 > size.height() || r.bottom() - 0.9 < 1)
                continue;
            const double handleY = r.top() + 0.9 + row.height / 2.0;
            // The frame is drawn inside the slice's rectangle, but the handles sit on its very
            // edges.
            overlay.frames.push_back({QRectF(QPointF(r.left() + 1, r.top() + 0.9), QPointF(r.right() - 1, r.bottom() - 0.9)),
                                      QPointF(r.left(), handleY), QPointF(r.right(), handleY)});
        }
    }
    // The band may be dragged up or to the left, which gives a negative width or height until it
    // is normalized.
    if (temp.isSelecting) overlay.rubberBand = QRectF(temp.selectStart, temp.selectEnd).normalized();
    // The width follows the zoom because it stands for a span of time; the height is fixed in
    // pixels.
    if (temp.isDropHighlight) overlay.dropBox = QRectF(temp.dropBoxOrigin, QSizeF(kDropBoxSeconds * pps, kDropBoxHeight));
    if (context.project.previewPts() > 0)
        overlay.playheadX = timeToX(context.project.previewPts(), pps, context.offsetX);
    if (temp.isEditing && temp.isSnapped) {
        const double x = timeToX(temp.snapPts, pps, context.offsetX);
        // Only whole periods are drawn, each a 4 px dash and a 2 px gap: a view 100 high gets 16
        // dashes, the last from 90 to 94.
        const int dashes = int(std::floor(size.height() / kSnapPeriod));
        for (int i = 0; i < dashes; ++i)
            overlay.snapDashes.emplace_back(x, kSnapPeriod * i, x, std::min(kSnapPeriod * i + kSnapDash, size.height()));
    }
    return overlay;
}

} // namespace tressel
