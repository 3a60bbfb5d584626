#pragma once
// The installed font families as FontData, the way start-up hands them to the application
// model: in the font database's order, vertical ("@") faces skipped, the first entry of each
// name kept, and the character-set code taken from the writing systems the family supports.
#include <QFontDatabase>
#include <QList>
#include <QStringList>
#include <functional>

#include "tressel/ui/widget/font/font_data.h"

namespace tressel {

inline constexpr int kCharSetDefault = 0;
inline constexpr int kCharSetSymbol = 2;
inline constexpr int kCharSetSimplifiedChinese = 134;
inline constexpr int kCharSetTraditionalChinese = 136;

// 134 when the family writes simplified Chinese, else 136 when it writes traditional Chinese,
// else 2 when it writes nothing but symbols, else 0.
int charSetOf(const QList<QFontDatabase::WritingSystem>& writingSystems);

// FontData for `families`, with their writing systems from `writingSystemsOf`.
QList<FontData> fontDataOf(const QStringList& families,
                           const std::function<QList<QFontDatabase::WritingSystem>(const QString&)>& writingSystemsOf);

// The system's families from QFontDatabase.
QList<FontData> enumerateSystemFonts();

} // namespace tressel
