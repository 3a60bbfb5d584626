/*
 * Turns a slice's record into boxes relative to the slice's own top-left corner. The body comes
 * first; a missing file then gets only its notice, while a present one gets a thumbnail box or
 * waveform flag by kind, the name in the space left over, and its transition marks.
 */
#include "tressel/ui/widget/track/slice_paint_data.h"

namespace tressel {

namespace {

// The width of the thumbnail box: the thumbnail's, cut to leave 4 px of the view, none
// without a source.
double thumbBoxWidth(const SlicePaintData& data, double width) {
    if (!data.path) return 0;
    double t = data.thumbWidth;
    // A thumbnail of 80 px in a view of 50 is cut to 46. In a view narrower than the inset the
    // result is negative, which the caller treats as no box.
    if (t + slice_view::kThumbImageInset > width) t = width - slice_view::kThumbImageInset;
    return t;
}

QRectF textBetween(double left, double width, double height) {
    const double right = width - slice_view::kTextInset;
    return QRectF(left, 0, std::max(0.0, right - left), height);
}

} // namespace

SliceViewLayout sliceViewLayout(const SlicePaintData& data, double width, double height) {
    SliceViewLayout layout;
    layout.body = QRectF(0, 0, width, height);
    layout.bodyColor = data.isExists ? data.color : slice_view::kMissingBody;
    const bool hasText = width > slice_view::kMinTextWidth;
    if (!data.isExists) {
        layout.showsMissing = hasText;
        if (hasText) layout.textRect = textBetween(slice_view::kTextInset, width, height);
        return layout;
    }

    double textLeft = slice_view::kTextInset;
    switch (data.paintType) {
    case PaintType::video:
    case PaintType::image: {
        const double t = thumbBoxWidth(data, width);
        if (t > slice_view::kThumbImageInset) {
            // Centred vertically, so a thumbnail taller than the view gets a negative top and
            // sticks out equally above and below.
            layout.thumbBox = QRectF(0, (height - data.thumbHeight) / 2, t, data.thumbHeight);
            layout.thumbImageLeft = slice_view::kThumbImageInset;
            textLeft = t + slice_view::kTextInset;
        } else {
            textLeft = 1 + slice_view::kTextInset; // a 1-px spacer stands in for the box
        }
        layout.waveformLayer = data.paintType == PaintType::video;
        break;
    }
    case PaintType::audio: layout.waveformLayer = true; break;
    case PaintType::unknow: break;
    }
    if (hasText) layout.textRect = textBetween(textLeft, width, height);

    for (const TransitionRect& mark : data.transitionRects) {
        MarkLayout m;
        m.rect = mark.rect;
        // A two-sided mark at the slice's start drops its left border and one at the end its
        // right; a one-sided mark keeps both.
        m.leftBorder = mark.isOneSided || mark.alignment != MarkAlignment::centerLeft;
        m.rightBorder = mark.isOneSided || mark.alignment != MarkAlignment::centerRight;
        layout.marks.push_back(m);
    }
    return layout;
}

} // namespace tressel
