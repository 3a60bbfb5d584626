// The text rasteriser: image sizes, background, border, outline and decorations, and CJK text.
#include <QFontDatabase>
#include <QFontInfo>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "slice_fixtures.h"
#include "tressel/drawable/local_text_painter.h"
#include "tressel/drawable/text_block_layout.h"

namespace tressel::test {
namespace {

// The font of 40 stays below the height of 100, so the image keeps the target's 400 x 100 and the
// pixel positions used in the tests hold.
TextDrawRequest request(QString text = QStringLiteral("Tressel"), QSizeF size = QSizeF(400, 100)) {
    TextDrawRequest r;
    r.size = size;
    r.contextText = std::move(text);
    r.fontFamily = QStringLiteral("DejaVu Sans");
    r.fontSize = 40;
    r.color = Qt::white;
    return r;
}

// Bytes that cannot be read as PNG give a null image, which the caller has to check for.
QImage decode(const QByteArray& png) {
    QImage image;
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

// A side is at least one pixel, and both sides grow by the same factor when the font is taller.
// For 400 x 100 at font 150 the width is 400 * 150 / 100 = 600; for 300 x 0 the height counts as 1
// and the width becomes 300 * 24 = 7200.
TEST(LocalTextPainter, ImageSizeFollowsTheTargetAndGrowsForTallFonts) {
    struct Case {
        QSizeF target;
        double fontSize;
        QSize expected;
    } cases[] = {
        {{400, 100}, 150, {600, 150}}, // the font is taller: keep the aspect ratio at its height
        {{400, 100}, 100, {400, 100}}, // equal: no growth
        {{399.6, 99.5}, 20, {400, 100}},
        {{0.2, 0.3}, 0, {1, 1}},       // never below one pixel
        {{300, 0}, 24, {7200, 24}},    // a zero height grows from one pixel instead of dividing by zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalTextPainter::imageSize(c.target, c.fontSize), c.expected)
            << c.target.width() << "x" << c.target.height() << " font " << c.fontSize;
    }
}

// Takes both ways to a PNG: the awaited call, and renderImage() followed by encodePng(). The font
// of 0.5 is below the one-pixel minimum, so the first image does not grow.
TEST(LocalTextPainter, AnswersPngOfTheImageSizeEvenForADegenerateTarget) {
    auto r = request();
    r.size = QSizeF(0, 0);
    r.fontSize = 0.5;
    const QImage image = decode(QCoro::waitFor(LocalTextPainter::drawTextToImage(r)));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1, 1));

    r = request();
    r.fontSize = 150;
    EXPECT_EQ(decode(LocalTextPainter::encodePng(LocalTextPainter::renderImage(r))).size(), QSize(600, 150));
}

// A side of 8192 is still drawn and one of 8193 is not, for width and height alike. The refusal
// shows as a null image.
TEST(LocalTextPainter, AnImageBeyondTheBoundIsRefusedNotAllocated) {
    EXPECT_FALSE(LocalTextPainter::renderImage(request(QStringLiteral("x"), QSizeF(8192, 100))).isNull());
    for (const QSizeF size : {QSizeF(8193, 100), QSizeF(100, 8193), QSizeF(1e6, 1e6)}) {
        EXPECT_TRUE(LocalTextPainter::renderImage(request(QStringLiteral("x"), size)).isNull()) << size.width();
    }
}

// Without text only the background can leave a mark. Setting its colour alone changes nothing; the
// alpha has to be raised as well.
TEST(LocalTextPainter, BackgroundAlphaZeroLeavesTheImageTransparent) {
    auto r = request(QString());
    r.defaultBackgroundColor = Qt::red;
    QImage image = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(countDiffering(image, QColor(0, 0, 0, 0)), 0);

    r.defaultBackgroundAlpha = 128;
    image = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);
    const QColor corner = at(image, 0, 0);
    EXPECT_EQ(corner.alpha(), 128);
    // The red is read back from a half-transparent pixel, where rounding may shift it a little.
    EXPECT_NEAR(corner.red(), 255, 2);
    EXPECT_EQ(corner.green(), 0);
}

TEST(LocalTextPainter, BorderIsStrokedAlongTheInsideOfTheEdges) {
    auto r = request(QString());
    r.enableBorder = true;
    r.borderWidth = 2;
    r.borderColor = QColor(0, 0, 255);
    const QImage image = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(400, 100));
    // The stroke from (1, 1) to (399, 99) with width 2 covers exactly the two outer pixel rings.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 50), QPoint(200, 0), QPoint(200, 1), QPoint(398, 98), QPoint(399, 99),
                           QPoint(399, 40), QPoint(30, 98)}) {
        EXPECT_EQ(at(image, p.x(), p.y()), QColor(0, 0, 255)) << p.x() << "," << p.y();
    }
    // The first pixels inside the frame: 2 at the left and top, 397 at the right, 97 at the
    // bottom. They catch a stroke that is too wide or sits too far in.
    for (const QPoint p : {QPoint(2, 2), QPoint(2, 50), QPoint(200, 97), QPoint(397, 50)}) {
        EXPECT_EQ(at(image, p.x(), p.y()).alpha(), 0) << p.x() << "," << p.y();
    }
    // Without the flag nothing is stroked.
    r.enableBorder = false;
    EXPECT_EQ(countDiffering(LocalTextPainter::renderImage(r), QColor(0, 0, 0, 0)), 0);
}

TEST(LocalTextPainter, TextIsCentredInTheTextColourWithItsAlpha) {
    // Four equal, symmetric letters put about the same ink into both halves when the text is
    // centred.
    auto r = request(QStringLiteral("HHHH"));
    r.color = QColor(0, 255, 0);
    r.textAlpha = 255;
    QImage image = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);
    const int left = countDiffering(image, QColor(0, 0, 0, 0), QRect(0, 0, 200, 100));
    const int right = countDiffering(image, QColor(0, 0, 0, 0), QRect(200, 0, 200, 100));
    // Some ink has to be there before its share is taken, or an empty picture would divide by
    // zero.
    ASSERT_GT(left + right, 200);
    EXPECT_NEAR(double(left) / (left + right), 0.5, 0.1);
    // Centred, four letters of size 40 do not reach the left quarter; text set from the left edge
    // would.
    EXPECT_EQ(countDiffering(image, QColor(0, 0, 0, 0), QRect(0, 0, 100, 100)), 0) << "the text is not centred";
    // The fullest pixel is the text colour.
    int bestAlpha = 0;
    QColor best;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            if (at(image, x, y).alpha() > bestAlpha) best = at(image, x, y), bestAlpha = best.alpha();
    EXPECT_EQ(best, QColor(0, 255, 0));

    // The text's alpha limits the whole picture: pixels that were at 255 now come out near 100.
    r.textAlpha = 100;
    image = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);
    int maxAlpha = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) maxAlpha = std::max(maxAlpha, at(image, x, y).alpha());
    EXPECT_NEAR(maxAlpha, 100, 1);
}

TEST(LocalTextPainter, OutlineIsDrawnUnderTheText) {
    auto r = request(QStringLiteral("OO"));
    r.fontSize = 60;
    r.color = QColor(255, 255, 255);
    // The same request is drawn without and with the outline, so the two pictures can be compared
    // pixel for pixel.
    const QImage plain = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);
    r.enableOutline = true;
    r.outlineWidth = 6;
    r.outlineColor = QColor(255, 0, 0);
    const QImage outlined = LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32);

    int redOnly = 0;
    int whiteKept = 0;
    int fullWhite = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor before = at(plain, x, y);
            const QColor after = at(outlined, x, y);
            // Empty in the plain picture and solid red in the other, this is ink that the outline
            // laid down. Half-covered pixels at the glyph edges match neither this test nor the
            // next and are left out.
            if (before.alpha() == 0 && after.alpha() > 200 && after.red() > 200 && after.green() < 60) ++redOnly;
            if (before == QColor(255, 255, 255)) {
                ++fullWhite;
                if (after == QColor(255, 255, 255)) ++whiteKept;
            }
        }
    }
    EXPECT_GT(redOnly, 50) << "no outline around the glyphs";
    // With no full white pixels the comparison below would pass as 0 equals 0.
    ASSERT_GT(fullWhite, 50);
    // Painted over the outline, the glyphs' inside stays the text colour.
    EXPECT_EQ(whiteKept, fullWhite);

    // An outline of alpha 0 leaves the picture as without one.
    r.outlineAlpha = 0;
    // Comparing images takes in the format too, hence the same conversion on both sides.
    EXPECT_EQ(LocalTextPainter::renderImage(r).convertToFormat(QImage::Format_ARGB32), plain);
}

TEST(LocalTextPainter, DecorationsFollowTheFlags) {
    // Under a row of lower-case x, the underline is the only ink below the baseline; the
    // strike-out is the only ink in the gap between two lines of x... so compare with the plain
    // picture: each decoration adds ink of its own.
    auto r = request(QStringLiteral("xxxxxxxx"));
    // Changes the request it captured by reference, so the flags stay as the last call left them
    // and are set anew before the pictures are compared.
    auto ink = [&](bool underline, bool strikeout) {
        r.underline = underline;
        r.strikeout = strikeout;
        return countDiffering(LocalTextPainter::renderImage(r), QColor(0, 0, 0, 0));
    };
    const int none = ink(false, false);
    const int under = ink(true, false);
    const int strike = ink(false, true);
    const int both = ink(true, true);
    EXPECT_GT(under, none);
    EXPECT_GT(both, under);
    EXPECT_GT(both, strike);
    r.underline = true;
    r.strikeout = false;
    // Ink counts cannot tell the two decorations apart, as both could be the same line; the
    // pictures themselves have to differ.
    const QImage underImage = LocalTextPainter::renderImage(r);
    r.underline = false;
    r.strikeout = true;
    EXPECT_NE(underImage, LocalTextPainter::renderImage(r)) << "underline and strike-out are drawn alike";
}

TEST(LocalTextPainter, DrawsChineseTextWithTheCjkFont) {
    const QString family = QStringLiteral("WenQuanYi Micro Hei");
    // Qt quietly substitutes another font for a family it does not have. So the family is looked
    // up first, and QFontInfo then tells which font is really used.
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << "the CJK font of the install script is missing";
    const QFont font = TextBlockLayout::font(family, 40, false, false, false, false);
    EXPECT_EQ(QFontInfo(font).family(), family);
    const TextBlockLayout layout(QStringLiteral("默认字幕内容"), font, std::numeric_limits<double>::infinity());
    // Six characters on one line, with no width limit: at size 40 each should take more than 30,
    // which makes more than 180 in all.
    EXPECT_GT(layout.width(), 6 * 30);
    auto r = request(QStringLiteral("默认字幕内容"));
    r.fontFamily = family;
    EXPECT_GT(countDiffering(LocalTextPainter::renderImage(r), QColor(0, 0, 0, 0)), 500);
}

// The text is first measured on one line. Sixty percent of that width cannot hold it, so the
// layout has to add a line. The explicit break gives two lines and twice the height, and the
// longer of them, alpha beta, is narrower than the whole text.
TEST(TextBlockLayout, WrapsAtTheWidthLimitAndAtLineBreaks) {
    const QFont font = TextBlockLayout::font(QStringLiteral("DejaVu Sans"), 20, false, false, false, false);
    const double inf = std::numeric_limits<double>::infinity();
    const TextBlockLayout one(QStringLiteral("alpha beta gamma"), font, inf);
    const TextBlockLayout two(QStringLiteral("alpha beta\ngamma"), font, inf);
    const TextBlockLayout wrapped(QStringLiteral("alpha beta gamma"), font, one.width() * 0.6);
    EXPECT_NEAR(two.height(), 2 * one.height(), 1);
    EXPECT_LT(two.width(), one.width());
    EXPECT_GT(wrapped.height(), one.height());
    EXPECT_LE(wrapped.width(), one.width() * 0.6);
}

} // namespace
} // namespace tressel::test
