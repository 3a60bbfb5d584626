/*
 * Draws looping animations frame by frame with QPainter. gifFrames chooses the colour from the
 * variant and gives each frame a new transparent image and painter, so the transforms a draw
 * function sets never reach the next frame. The draw functions depend only on frame number,
 * variant and colour, which makes the output repeatable.
 */
#include "sticker_gifs.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace gen_stickers {

namespace {

// Each channel is a multiple of 51, so these colours lie exactly on the GIF writer's palette cube
// and solid areas keep their colour.
const QColor kColours[6] = {QColor(255, 102, 0), QColor(0, 153, 255), QColor(255, 51, 102),
                            QColor(51, 204, 51), QColor(255, 204, 0), QColor(153, 51, 255)};

// The fill is required: a new QImage has uninitialised pixels.
QImage blankFrame() {
    QImage image(kGifSize, kGifSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// 0 .. 1 .. 0 over the loop.
double pulse(int frame) { return 0.5 - 0.5 * std::cos(2 * M_PI * frame / kGifFrames); }

// Rotating before the second translate makes the arrow slide along its own direction. The offset
// runs from -20 at frame 0 to 4 at frame 5, so an unrotated arrow spans x 0 to 80, then 24 to 104.
void drawArrow(QPainter& p, int frame, int variant, const QColor& colour) {
    p.translate(kGifSize / 2.0, kGifSize / 2.0);
    p.rotate((variant - 1) * 60);
    p.translate(-20 + 24 * pulse(frame), 0);
    QPainterPath arrow;
    arrow.moveTo(40, 0);
    arrow.lineTo(0, -30);
    arrow.lineTo(0, -12);
    arrow.lineTo(-40, -12);
    arrow.lineTo(-40, 12);
    arrow.lineTo(0, 12);
    arrow.lineTo(0, 30);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(arrow);
}

void drawBubble(QPainter& p, int frame, int variant, const QColor& colour) {
    const double scale = 0.8 + 0.2 * pulse(frame);
    p.translate(kGifSize / 2.0, kGifSize / 2.0);
    p.scale(scale, scale);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(-48, -40, 96, 64), 20, 20);
    QPainterPath tail;
    const double side = variant % 2 ? -1 : 1;
    tail.moveTo(side * 10, 20);
    tail.lineTo(side * 30, 48);
    tail.lineTo(side * 30, 20);
    tail.closeSubpath();
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(colour);
    // The tail starts at y 20, inside the body that ends at 24; uniting them leaves no outline
    // across the joint.
    p.drawPath(bubble.united(tail));
    // Dots that appear one after the other, as if someone were typing.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Integer division gives one dot in frames 0 to 3, two in 4 to 6 and three in 7 to 9.
    const int dots = 1 + frame * 3 / kGifFrames;
    for (int i = 0; i < dots; ++i) p.drawEllipse(QPointF(-24 + i * 24, -8), 7, 7);
}

void drawClick(QPainter& p, int frame, int variant, const QColor& colour) {
    const QPointF tip(50, 44);
    // Rings spreading from the point of the click.
    p.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 2; ++ring) {
        // The second ring runs half a loop ahead: at frame 5 the first has t = 0.5 while the
        // second wraps round to 0.
        const double t = std::fmod(double(frame) / kGifFrames + ring * 0.5, 1.0);
        QColor c = colour;
        c.setAlphaF(1.0 - t * 0.6);
        p.setPen(QPen(c, 4));
        p.drawEllipse(tip, 8 + 34 * t, 8 + 34 * t);
    }
    // The pointer, nudged down while the button is pressed.
    const double press = frame < kGifFrames / 2 ? 0 : 4;
    QPainterPath pointer;
    pointer.moveTo(tip + QPointF(0, press));
    pointer.lineTo(tip + QPointF(0, 50 + press));
    pointer.lineTo(tip + QPointF(12, 40 + press));
    pointer.lineTo(tip + QPointF(22, 62 + press));
    pointer.lineTo(tip + QPointF(30, 58 + press));
    pointer.lineTo(tip + QPointF(20, 37 + press));
    pointer.lineTo(tip + QPointF(35, 36 + press));
    pointer.closeSubpath();
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(variant % 2 ? QColor(Qt::white) : colour.lighter(150));
    p.drawPath(pointer);
}

void drawThumbsUp(QPainter& p, int frame, int variant, const QColor& colour) {
    p.translate(kGifSize / 2.0, kGifSize / 2.0 + 6);
    // Variants 3 and 6 swing from -12 to -36 degrees, the others from -12 to 12.
    p.rotate(-12 + 24 * pulse(frame) * (variant % 3 == 0 ? -1 : 1));
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    // Fist.
    p.drawRoundedRect(QRectF(-22, -10, 46, 44), 10, 10);
    // Thumb.
    p.drawRoundedRect(QRectF(-14, -44, 18, 40), 9, 9);
    // Cuff.
    p.setBrush(colour.darker(160));
    p.drawRect(QRectF(-40, -8, 16, 42));
    // Finger lines.
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(4, 2 + i * 10), QPointF(24, 2 + i * 10));
}

} // namespace

QList<QString> gifKinds() {
    return {QStringLiteral("arrowhead"), QStringLiteral("bubble"), QStringLiteral("click"), QStringLiteral("thumbsup")};
}

// variant counts from 1, as 0 would index before the colour table. An unknown kind draws the
// thumb.
QList<QImage> gifFrames(const QString& kind, int variant) {
    const QColor colour = kColours[(variant - 1) % 6];
    QList<QImage> frames;
    for (int f = 0; f < kGifFrames; ++f) {
        QImage image = blankFrame();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (kind == QLatin1String("arrowhead")) drawArrow(p, f, variant, colour);
        else if (kind == QLatin1String("bubble")) drawBubble(p, f, variant, colour);
        else if (kind == QLatin1String("click")) drawClick(p, f, variant, colour);
        else drawThumbsUp(p, f, variant, colour);
        // Releases the image before the list takes a share of its pixels.
        p.end();
        frames.append(image);
    }
    return frames;
}

} // namespace gen_stickers
