#pragma once
// Images of the program's assets, decoded once and shared by every control that shows them.
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>

#include "tressel/runtime/asset_path.h"

namespace tressel {

// The asset at `relative` (e.g. "assets/images/radio_check.png"); a null pixmap when it is
// missing, so a control shows nothing rather than failing.
inline QPixmap assetPixmap(const QString& relative) {
    QPixmap pixmap;
    const QString key = QStringLiteral("tressel-asset:") + relative;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap.load(assetPath(relative));
        if (!pixmap.isNull()) QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// `source` recoloured to `color`, keeping its alpha (the tinted icons of the check box).
inline QPixmap tintedPixmap(const QPixmap& source, const QColor& color) {
    if (source.isNull()) return source;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            line[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace tressel
