#pragma once
// SystemFontSelector: a dropdown over the installed font families of the application model,
// sorted by name, each row drawn in its own family with a sample where that helps.
//
// When the owner's family is none or is not installed, the first family in name order is
// chosen and reported through `onSelected` at once, so the owner's style follows what is shown.
// `fontSizes` lists the font sizes offered beside it. UI thread only.
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/font_data.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"

namespace tressel {

// The 21 font sizes of the font-size choosers.
const QStringList& fontSizes();

// Sorts `fonts` in place by name, in plain UTF-16 code-unit order.
void sortFontsByName(QList<FontData>& fonts);

// Text form of a font entry in the closed dropdown: its name.
inline QString toDropDownText(const FontData& font) { return font.name; }

class SystemFontSelector : public QWidget {
    Q_OBJECT
public:
    // `fontFamilies` is the application model's list; it is sorted in place.
    SystemFontSelector(QList<FontData>& fontFamilies, std::optional<QString> value, double width, double menuHeight,
                       std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);
    // Lists the installed families of `model`.
    SystemFontSelector(AppModel& model, std::optional<QString> value, double width, double menuHeight,
                       std::function<void(const QString&)> onSelected, QWidget* parent = nullptr)
        : SystemFontSelector(model.fontFamilies(), std::move(value), width, menuHeight, std::move(onSelected), parent) {}

    // Shows the owner's family; may report the fallback family (see the class note).
    void setValue(std::optional<QString> value);
    const QList<FontData>& fonts() const { return _fonts; }
    // The entry shown, none while no family is loaded.
    std::optional<FontData> selected() const { return _menu->value(); }
    CoustomDropDownMenu<FontData>* menu() const { return _menu; }

    // The row of one font: the name in its family (symbol fonts and "NumberOnly" in the UI
    // family) and the sample text that goes with its character set.
    static QString sampleOf(const FontData& font);
    static bool nameInOwnFamily(const FontData& font);
    static void paintRow(QPainter& painter, const QRect& rect, const FontData& font, bool hovered);

private:
    void _loadAllFonts(QList<FontData>& fontFamilies);
    void rebuild();

    std::optional<QString> _value;
    std::function<void(const QString&)> _onSelected;
    QList<FontData> _fonts;
    CoustomDropDownMenu<FontData>* _menu;
};

} // namespace tressel
