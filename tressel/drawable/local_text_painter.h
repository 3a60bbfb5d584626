#pragma once
// LocalTextPainter: draws a text slice's image with QPainter on a QImage and answers it as PNG.
//
// The image is the target size (grown to keep its aspect ratio when the font is taller than
// it, and never smaller than 1 x 1): the background colour, an optional border along the
// inside of the edges, an optional outline stroked under the glyphs, and the text centred.
// User-interface thread only: worker threads ask it through UiProxy.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>

#include "platform/dorv_host/picture_bound.h"
#include "tressel/drawable/text_draw_request.h"

namespace tressel {

class LocalTextPainter {
public:
    // PNG bytes of the image; empty bytes when no image could be made.
    static QCoro::Task<QByteArray> drawTextToImage(TextDrawRequest request);

    // The drawing itself (premultiplied ARGB); a null image when it cannot be made or would be
    // wider or higher than dorv::kMaxPictureSide, the bound of every picture.
    static QImage renderImage(const TextDrawRequest& request);
    static QByteArray encodePng(const QImage& image);
    // The size of the image for a target size and a font size in pixels.
    static QSize imageSize(QSizeF target, double fontSize);
};

// A colour with its alpha replaced by `alpha` (0 to 255).
QColor withAlpha(QColor color, int alpha);

} // namespace tressel
