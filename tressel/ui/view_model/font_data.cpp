/*
 * Lists the installed font families in one pass, giving each a single character-set byte judged
 * from its writing systems.
 */
#include "tressel/ui/view_model/font_data.h"

#include <QFontDatabase>
#include <QSet>
#include <algorithm>

namespace tressel {

namespace {

std::uint8_t charSetOf(const QString& family) {
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    // The first match wins, so a family that supports both Chinese systems is reported as 134, not
    // 136.
    if (systems.contains(QFontDatabase::SimplifiedChinese)) return kGb2312CharSet;
    if (systems.contains(QFontDatabase::TraditionalChinese)) return kChineseBig5CharSet;
    // A symbol font supports nothing but its own glyphs.
    const bool symbolOnly = !systems.isEmpty() && std::all_of(systems.begin(), systems.end(), [](auto s) {
        return s == QFontDatabase::Symbol || s == QFontDatabase::Any;
    });
    // all_of is true for an empty list, so the emptiness test sends a family with no reported
    // systems to ANSI.
    return symbolOnly ? kSymbolCharSet : kAnsiCharSet;
}

} // namespace

QList<FontData> enumSystemFamilies() {
    QList<FontData> result;
    QSet<QString> seen;
    for (const QString& family : QFontDatabase::families()) {
        if (family.startsWith(QLatin1Char('@')) || seen.contains(family)) continue;
        seen.insert(family);
        result.append(FontData{family, charSetOf(family)});
    }
    return result;
}

} // namespace tressel
