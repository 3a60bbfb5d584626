#pragma once
// TextDrawRequest: everything the text rasteriser needs for one text image.
//
// A text slice fills one of these from its fields; the user-interface thread draws it
// directly, and a worker thread sends it across (inside a _DrawTextProxyMessage) to have the
// same image drawn for it. Plain values only, so it can be copied between threads.
#include <QColor>
#include <QSizeF>
#include <QString>
#include <limits>

namespace tressel {

struct TextDrawRequest {
    QSizeF size;                 // target size of the image
    QString contextText;         // the text
    QString fontFamily;
    double fontSize = 0;         // in pixels
    QColor color = Qt::white;    // text colour, its alpha replaced by textAlpha
    int textAlpha = 255;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool bold = false;
    QColor defaultBackgroundColor = Qt::black; // its alpha replaced by defaultBackgroundAlpha
    int defaultBackgroundAlpha = 0;
    bool enableBorder = false;
    int borderWidth = 2;
    QColor borderColor = Qt::black; // used with its own alpha
    bool enableOutline = false;
    int outlineWidth = 1;
    int outlineAlpha = 255;
    QColor outlineColor = Qt::black; // its alpha replaced by outlineAlpha
    // Layout width limit; infinity wraps only at the text's own line breaks.
    double maxWidth = std::numeric_limits<double>::infinity();
};

} // namespace tressel
