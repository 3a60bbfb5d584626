#pragma once
// FontData: one installed font family as start-up enumerates it. The list is made once,
// handed to AppModel, and read by the font selectors; it does not change during the run.
#include <QList>
#include <QString>
#include <cstdint>

namespace tressel {

struct FontData {
    QString name;            // face name
    std::uint8_t charSet = 0; // character-set byte of the face (0 ANSI, 2 symbol, 134 GB2312, 136 Big5)

    bool operator==(const FontData&) const = default;
};

// Character-set bytes the font selector tells apart.
inline constexpr std::uint8_t kAnsiCharSet = 0;
inline constexpr std::uint8_t kSymbolCharSet = 2;
inline constexpr std::uint8_t kGb2312CharSet = 134;
inline constexpr std::uint8_t kChineseBig5CharSet = 136;

// The installed families in the order the font database reports them: vertical faces
// (names beginning with "@") are skipped and each name is kept once, at its first report.
// The character set comes from the writing systems the family supports.
QList<FontData> enumSystemFamilies();

} // namespace tressel
