/*
 * Lays out a text once in the constructor, one QTextLayout for each paragraph, then measures,
 * paints or outlines from that stored result. Line positions count from the top of the whole
 * block, not of their paragraph. That is why draw() and glyphPath() can apply one origin to every
 * layout and have fill and outline coincide.
 */
#include "tressel/drawable/text_block_layout.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextOption>
#include <cmath>

namespace tressel {

namespace {

// Line width used when the limit is infinite: wide enough that no line ever wraps.
constexpr double kUnlimitedLineWidth = 1e7;

} // namespace

QFont TextBlockLayout::font(const QString& family, double pixelSize, bool bold, bool italic, bool underline,
                            bool strikeout) {
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    const double size = std::isfinite(pixelSize) ? pixelSize : 1.0;
    // Qt needs a pixel size above 0: 12.5 rounds to 13, while 0, negative and non-finite sizes
    // give 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeout);
    return font;
}

TextBlockLayout::TextBlockLayout(const QString& text, const QFont& font, double maxWidth) {
    // A limit of 0, a negative one, infinity and NaN all mean no wrapping.
    const bool limited = std::isfinite(maxWidth) && maxWidth > 0;
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(limited ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    double y = 0;
    // split() keeps empty parts, so a blank line between two others is a paragraph of its own and
    // keeps its height.
    for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Setting the width is what breaks the line, so it has to come before height() and
            // naturalTextWidth() are read.
            line.setLineWidth(limited ? maxWidth : kUnlimitedLineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The natural width is what the text fills; the line width itself would report
            // 10000000 for unlimited text.
            _width = std::max(_width, line.naturalTextWidth());
        }
        layout->endLayout();
        _paragraphs.push_back(std::move(layout));
    }
    _height = y;
}

TextBlockLayout::~TextBlockLayout() = default;

void TextBlockLayout::draw(QPainter& painter, QPointF origin, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    for (const auto& layout : _paragraphs) layout->draw(&painter, origin);
    painter.restore();
}

QPainterPath TextBlockLayout::glyphPath(QPointF origin) const {
    QPainterPath path;
    for (const auto& layout : _paragraphs) {
        for (const QGlyphRun& run : layout->glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const auto indexes = run.glyphIndexes();
            const auto positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                QPainterPath glyph = raw.pathForGlyph(indexes[i]);
                // pathForGlyph() gives the outline around the glyph's own origin, so it is moved
                // to its place in the block. Underline and strikeout are not glyphs and add
                // nothing to the path.
                glyph.translate(origin + positions[i]);
                path.addPath(glyph);
            }
        }
    }
    return path;
}

} // namespace tressel
