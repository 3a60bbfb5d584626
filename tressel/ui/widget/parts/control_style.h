#pragma once
// Fonts and colours shared by the program's own controls and dialogs.
//
// Sizes are logical pixels, so every font here is set by pixel size. The family list asks for
// the Windows UI face first and then the CJK faces found on Linux desktops and in CI, so that
// Chinese texts are drawn wherever the program runs.
#include <QColor>
#include <QFont>
#include <QStringList>

namespace tressel::style {

inline const QStringList& uiFamilies() {
    static const QStringList families{QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("WenQuanYi Micro Hei")};
    return families;
}

// A font of the UI families at `pixelSize`, optionally led by `family` (which then falls back
// to the UI families for the characters it lacks).
inline QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal, const QString& family = {}) {
    QFont font;
    QStringList families = uiFamilies();
    if (!family.isEmpty()) families.prepend(family);
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

inline const QColor kBlue{0x00, 0x9F, 0xFF};          // strong blue: highlighted rows, active track
inline const QColor kPaleBlue{0xA6, 0xDC, 0xFF};      // disabled slider track
inline const QColor kLightBlue{0xD1, 0xEE, 0xFF};     // selected or hovered image buttons
inline const QColor kGrey{0x99, 0x99, 0x99};          // frames, inactive track, secondary text
inline const QColor kLightGrey{0xDD, 0xDD, 0xDD};     // disabled frames and track
inline const QColor kListGround{0xF5, 0xF5, 0xF5};    // lists with a fixed height, font rows
inline const QColor kDarkText{0x33, 0x33, 0x33};
inline const QColor kDisabledText{0xB0, 0xB0, 0xB0};

// Windows-like push buttons of the dialogs.
inline const QColor kButtonFace{0xE1, 0xE1, 0xE1};
inline const QColor kButtonBorder{0xAD, 0xAD, 0xAD};
inline const QColor kButtonHoverFace{0xE5, 0xF1, 0xFB};
inline const QColor kButtonHoverBorder{0x00, 0x78, 0xD7};
inline const QColor kButtonPressedFace{0xCC, 0xE4, 0xF7};
inline const QColor kButtonPressedBorder{0x00, 0x54, 0x99};

} // namespace tressel::style
