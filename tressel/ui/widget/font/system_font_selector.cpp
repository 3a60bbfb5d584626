/*
 * Offers the installed font families in a dropdown, each row drawn with its name and, for some
 * character sets, a sample. The constructor sorts the families, fills the menu and selects the
 * owner's value; setValue repeats only the selection. Families are matched by name throughout. A
 * choice by the user and a fallback to the first family both reach the owner through the same
 * callback, so the owner can be called while the constructor is still running.
 */
#include "tressel/ui/widget/font/system_font_selector.h"

#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {

const QStringList& fontSizes() {
    static const QStringList sizes{"6",  "7",  "8",  "9",  "10", "12", "14", "16", "18", "20", "22",
                                   "24", "26", "28", "36", "48", "64", "72", "84", "96", "120"};
    return sizes;
}

// Sorts the caller's list in place, and families with equal names keep their order. Capitals come
// before small letters, so "Zapf" precedes "arial".
void sortFontsByName(QList<FontData>& fonts) {
    // QString's operator< compares UTF-16 code units, not the locale's collation.
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const FontData& a, const FontData& b) { return a.name < b.name; });
}

SystemFontSelector::SystemFontSelector(QList<FontData>& fontFamilies, std::optional<QString> value, double width,
                                       double menuHeight, std::function<void(const QString&)> onSelected,
                                       QWidget* parent)
    : QWidget(parent), _value(std::move(value)), _onSelected(std::move(onSelected)) {
    CoustomDropDownMenu<FontData>::Options options;
    options.menuHeight = menuHeight;
    options.menuWidth = 300;
    options.enabled = true;
    options.borderColor = 0xFF999999;
    _menu = new CoustomDropDownMenu<FontData>(
        [this](const FontData& font) {
            // The local copy keeps the callable alive while it runs, even if the call leads to
            // _onSelected being replaced or destroyed.
            if (auto onSelected = _onSelected) onSelected(font.name);
        },
        width, 28, std::nullopt, {}, 24, &SystemFontSelector::paintRow, options, this);
    // Comparing by name alone matches the lookup in rebuild; the character set plays no part in
    // whether two items are the same.
    _menu->setSameItem([](const FontData& a, const FontData& b) { return a.name == b.name; });
    _menu->setTextForm([](const FontData& font) { return font.name; });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_menu);
    setFixedSize(_menu->size());
    // Has to come last: it fills _menu and may already call the owner back.
    _loadAllFonts(fontFamilies);
}

// Leaves the caller's list sorted and keeps a copy of it. If that throws, the selector carries on
// with an empty list: the menu shows no selection and the owner is not called.
void SystemFontSelector::_loadAllFonts(QList<FontData>& fontFamilies) {
    try {
        sortFontsByName(fontFamilies);
        _fonts = fontFamilies;
    } catch (const std::exception& e) {
        qDebug().noquote() << "loadAllFonts err " << e.what();
        _fonts.clear();
    }
    _menu->setItems(_fonts);
    rebuild();
}

void SystemFontSelector::setValue(std::optional<QString> value) {
    _value = std::move(value);
    rebuild();
}

// Looks up _value and falls back to the first family when it is absent or unknown. With Arial and
// Calibri listed and "Foo" as the value, the menu shows Arial and the owner is told "Arial";
// _value stays "Foo" until setValue. An owner that answers by calling setValue("Arial") causes no
// further callback, because that name is found.
void SystemFontSelector::rebuild() {
    std::optional<FontData> selected;
    if (_value) {
        auto it = std::find_if(_fonts.begin(), _fonts.end(), [&](const FontData& f) { return f.name == *_value; });
        if (it != _fonts.end()) selected = *it;
    }
    const bool fallback = !selected && !_fonts.isEmpty();
    if (fallback) selected = _fonts.first();
    _menu->setValue(selected);
    if (fallback) {
        // The owner's family is not installed: tell it what the selector shows.
        if (auto onSelected = _onSelected) onSelected(selected->name);
    }
}

// A symbol font would draw its own name as pictures, so such names are written in the UI font
// instead.
bool SystemFontSelector::nameInOwnFamily(const FontData& font) {
    return font.charSet != kSymbolCharSet && font.name != QLatin1String("NumberOnly");
}

// The leading space separates the sample from the name before it. An empty result means that the
// row shows the name alone.
QString SystemFontSelector::sampleOf(const FontData& font) {
    if (font.charSet == kGb2312CharSet) return QStringLiteral(" 中文范例");
    if (font.charSet == kChineseBig5CharSet) return QStringLiteral(" 中文範例");
    if (font.charSet == kSymbolCharSet || font.name == QLatin1String("NumberOnly")) {
        return QStringLiteral(" AaBbZz");
    }
    return {};
}

void SystemFontSelector::paintRow(QPainter& painter, const QRect& rect, const FontData& font, bool hovered) {
    painter.fillRect(rect, hovered ? style::kBlue : style::kListGround);
    const QColor ink = hovered ? QColor(Qt::white) : QColor(Qt::black);

    const QRect iconRect(rect.left() + 6, rect.top() + (rect.height() - 16) / 2, 16, 16);
    drawImage(painter, iconRect, tintedPixmap(assetPixmap(QStringLiteral("assets/images/font_family.png")), ink));

    // Characters the family lacks fall back to the UI families (Microsoft YaHei first).
    const QFont nameFont = style::uiFont(14, QFont::Medium, nameInOwnFamily(font) ? font.name : QString());
    const QFont sampleFont = style::uiFont(14, QFont::Medium, font.name);
    // Starts with width 0 and gets its real width from setRight. In a row 300 wide starting at 0,
    // the icon covers 6 to 21 and the text runs from 26 to 295, which is 270 pixels.
    QRect textRect(iconRect.right() + 1 + 4, rect.top(), 0, rect.height());
    textRect.setRight(rect.right() - 4);

    painter.setPen(ink);
    const QFontMetrics nameMetrics(nameFont);
    const int nameWidth = nameMetrics.horizontalAdvance(font.name);
    painter.setFont(nameFont);
    // A name that fills the row is shortened and drawn without a sample, since no room would be
    // left for one.
    if (nameWidth > textRect.width()) {
        const QString elided = nameMetrics.elidedText(font.name, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        return;
    }
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, font.name);
    const QString sample = sampleOf(font);
    if (sample.isEmpty()) return;
    // The sample gets what the name leaves over: after a name 150 wide, 120 of the 270 pixels
    // remain, and a longer sample is cut with an ellipsis.
    QRect sampleRect = textRect.adjusted(nameWidth, 0, 0, 0);
    const QFontMetrics sampleMetrics(sampleFont);
    painter.setFont(sampleFont);
    painter.drawText(sampleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     sampleMetrics.elidedText(sample, Qt::ElideRight, sampleRect.width()));
}

} // namespace tressel
