/*
 * Turns family names into FontData entries: names are filtered first, then the writing systems of
 * each kept name are reduced to one character-set code, with the lookup passed in as a function so
 * that the filtering does not depend on the font database.
 */
#include "tressel/ui/widget/font/system_fonts.h"

#include <QSet>

namespace tressel {

int charSetOf(const QList<QFontDatabase::WritingSystem>& writingSystems) {
    if (writingSystems.contains(QFontDatabase::SimplifiedChinese)) return kCharSetSimplifiedChinese;
    if (writingSystems.contains(QFontDatabase::TraditionalChinese)) return kCharSetTraditionalChinese;
    // An empty list starts as false and so gives 0; Symbol alone gives 2, Symbol with Latin gives
    // 0.
    bool symbolOnly = !writingSystems.isEmpty();
    for (auto system : writingSystems) {
        if (system != QFontDatabase::Symbol) symbolOnly = false;
    }
    return symbolOnly ? kCharSetSymbol : kCharSetDefault;
}

QList<FontData> fontDataOf(const QStringList& families,
                           const std::function<QList<QFontDatabase::WritingSystem>(const QString&)>& writingSystemsOf) {
    QList<FontData> fonts;
    QSet<QString> seen;
    for (const QString& name : families) {
        if (name.startsWith(QLatin1Char('@')) || seen.contains(name)) continue;
        seen.insert(name);
        FontData font;
        font.faceName = name;
        font.charSet = charSetOf(writingSystemsOf(name));
        fonts.append(font);
    }
    return fonts;
}

QList<FontData> enumerateSystemFonts() {
    return fontDataOf(QFontDatabase::families(),
                      [](const QString& family) { return QFontDatabase::writingSystems(family); });
}

} // namespace tressel
