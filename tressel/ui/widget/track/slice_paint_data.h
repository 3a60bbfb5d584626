#pragma once
// The paint record of one visible slice of the timeline and the layout of its view.
//
// The timeline view fills one SlicePaintData per visible slice at every rebuild (the dragged
// slice already at its temporary place) and hands it to the slice's EditSlicePainter, which
// draws it. sliceViewLayout turns a record into the boxes the painter fills: the body, the
// thumbnail, the text and the transition marks, so what a slice shows is tested without a
// window. Plain data; user-interface thread only.
#include <QColor>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "tressel/embeded_plugin/media_info.h"
#include "tressel/ui/view_model/edit_image_slice.h"

namespace tressel {

class EditSlice;

enum class PaintType { unknow, video, image, audio };

// Which end of its slice a transition mark sits at.
enum class MarkAlignment { centerLeft, centerRight };

struct TransitionRect {
    QRectF rect;                                      // inside the slice
    MarkAlignment alignment = MarkAlignment::centerRight; // centre-right at the end, centre-left at the start
    bool isOneSided = false;                          // no slice on the transition's other side
};

struct SlicePaintData {
    // The slice the record stands for; its view is kept under this key while it is visible.
    const EditSlice* slice = nullptr;
    std::optional<QString> path;          // video, image, music, recording
    std::optional<MediaInfo> mediaInfo;   // video, music, recording
    QRectF rect;                          // in the timeline view
    std::vector<TransitionRect> transitionRects;
    QColor color;
    int thumbWidth = 0;
    int thumbHeight = 0;
    std::int64_t sourceOffset = 0;
    std::int64_t duration = 0;
    PaintType paintType = PaintType::unknow;
    bool isExists = true;
    QString name;
    // The decoded picture of an image slice, which its thumbnail shows.
    DecodedImage image;
};

// Fixed looks of a slice view.
namespace slice_view {
inline const QColor kMissingBody{0xB3, 0xB3, 0xB7};
inline constexpr double kTextInset = 4;       // text keeps this far from its neighbours
inline constexpr double kThumbImageInset = 4; // the picture starts this far into its box
inline constexpr double kMinTextWidth = 8;    // a view this narrow or narrower shows no text
inline constexpr double kMarkBorder = 2;
inline constexpr int kNamePixelSize = 12;
inline constexpr int kMissingPixelSize = 14;
} // namespace slice_view

struct MarkLayout {
    QRectF rect;
    // White borders of the mark; top and bottom always have one. At the cut between two
    // slices the two marks leave their facing sides open, so they read as one band.
    bool leftBorder = true;
    bool rightBorder = true;
};

struct SliceViewLayout {
    QRectF body;
    QColor bodyColor;
    // The text area (the name, or the missing-file notice); empty when the view is too narrow.
    QRectF textRect;
    bool showsMissing = false;
    // The thumbnail's box at the left edge (empty for none) and where its picture starts; the
    // picture is scaled to the box's height and cut at its right side.
    QRectF thumbBox;
    double thumbImageLeft = 0;
    // Video and audio slices carry the waveform layer between the thumbnail and the name.
    bool waveformLayer = false;
    std::vector<MarkLayout> marks;
};

// The layout of a view `width` x `height` showing `data`.
SliceViewLayout sliceViewLayout(const SlicePaintData& data, double width, double height);

} // namespace tressel
