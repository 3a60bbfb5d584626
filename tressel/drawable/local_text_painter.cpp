/*
 * Turns a text request into PNG bytes in one pass on the calling thread: imageSize() fixes the
 * pixel size, renderImage() paints and encodePng() compresses. Layers are painted back to front,
 * so the order background, border, outline, glyphs decides what covers what. Failure travels as a
 * value: a null image from renderImage() becomes empty bytes in encodePng().
 */
#include "tressel/drawable/local_text_painter.h"

#include <QBuffer>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tressel/drawable/text_block_layout.h"

namespace tressel {

namespace {

int roundedSide(double value) {
    // lround() has no usable result for NaN or infinity, so these become 1. Other values are
    // rounded before the clamp: 0.4 gives 1 and 20.5 gives 21.
    if (!std::isfinite(value)) return 1;
    return static_cast<int>(std::clamp(std::lround(value), 1L, static_cast<long>(std::numeric_limits<int>::max())));
}

} // namespace

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(std::clamp(alpha, 0, 255));
    return color;
}

QSize LocalTextPainter::imageSize(QSizeF target, double fontSize) {
    // A side that rounds to 0 would make an image that cannot be encoded, and a height of 0
    // would divide the growth below by zero: every side is at least one pixel.
    int width = roundedSide(target.width());
    int height = roundedSide(target.height());
    if (std::isfinite(fontSize) && fontSize > height) {
        // Both sides grow by the same factor: a 100 x 20 target with font size 40 has scale 2 and
        // becomes 200 x 40.
        const double scale = fontSize / height;
        width = roundedSide(scale * width);
        height = roundedSide(scale * height);
    }
    return QSize(width, height);
}

QImage LocalTextPainter::renderImage(const TextDrawRequest& request) {
    const QSize size = imageSize(request.size, request.fontSize);
    // The size comes from a project file or a panel: refused before anything is allocated, as
    // the project reader refuses a text item beyond it.
    if (!dorv::pictureSizeWithinBound(size.width(), size.height())) return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    // A new QImage starts with uninitialised pixels, and the background below is blended over
    // them, so at alpha 0 they would show through.
    image.fill(Qt::transparent);

    const QColor textColor = withAlpha(request.color, request.textAlpha);
    const QFont font = TextBlockLayout::font(request.fontFamily, request.fontSize, request.bold, request.italic,
                                             request.underline, request.strikeout);
    const TextBlockLayout layout(request.contextText, font, request.maxWidth);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(0, 0, w, h), withAlpha(request.defaultBackgroundColor, request.defaultBackgroundAlpha));

    if (request.enableBorder && request.borderWidth > 0) {
        const double b = request.borderWidth;
        QPen pen(request.borderColor, b);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the rectangle is inset by half the width: a border of 4
        // starts at 2 and covers 0 to 4.
        painter.drawRect(QRectF(b / 2, b / 2, w - b, h - b));
    }

    const QPointF origin((w - layout.width()) / 2, (h - layout.height()) / 2);
    if (request.enableOutline && request.outlineWidth > 0) {
        QPen pen(withAlpha(request.outlineColor, request.outlineAlpha), request.outlineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        // Half of the stroke lies inside the glyphs and an opaque fill then covers it, so a width
        // of 4 shows about 2 pixels around the text.
        painter.strokePath(layout.glyphPath(origin), pen);
    }
    layout.draw(painter, origin, textColor);
    painter.end();
    return image;
}

QByteArray LocalTextPainter::encodePng(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

QCoro::Task<QByteArray> LocalTextPainter::drawTextToImage(TextDrawRequest request) {
    co_return encodePng(renderImage(request));
}

} // namespace tressel
