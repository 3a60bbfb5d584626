#pragma once
// TextBlockLayout: a text laid out left to right in one font, wrapped at the layout width
// limit and at its own line breaks.
//
// The rasteriser draws it (fill and outline) and the text slices measure with it, so a
// measured size and a drawn image always agree. The size is that of the widest line and of all
// lines stacked. User-interface thread only (it uses the toolkit's text layout).
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace tressel {

class TextBlockLayout {
public:
    TextBlockLayout(const QString& text, const QFont& font, double maxWidth);
    ~TextBlockLayout();
    TextBlockLayout(const TextBlockLayout&) = delete;
    TextBlockLayout& operator=(const TextBlockLayout&) = delete;

    double width() const { return _width; }
    double height() const { return _height; }

    // Paints the glyphs and the font's decorations in `color` with the block's top left at `origin`.
    void draw(QPainter& painter, QPointF origin, const QColor& color) const;
    // The glyph outlines with the block's top left at `origin` (for stroking).
    QPainterPath glyphPath(QPointF origin) const;

    // The font of a text style; `pixelSize` is rounded to whole pixels (at least 1).
    static QFont font(const QString& family, double pixelSize, bool bold, bool italic, bool underline,
                      bool strikeout);

private:
    std::vector<std::unique_ptr<QTextLayout>> _paragraphs;
    double _width = 0;
    double _height = 0;
};

} // namespace tressel
