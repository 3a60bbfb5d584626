#pragma once
// Records of a text slice's content and style. Each writes its value into the slice and then
// draws the text again; the border and outline details draw again only while the border or
// the outline is shown, since they change nothing on screen otherwise.
#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

// Lines of a text decoration.
enum class TextDecorationLine { underline = 1, overline = 2, lineThrough = 4 };

// The style properties an edit touched; absent ones leave their fields as they are.
struct TextStyleValue {
    std::optional<int> decoration; // a set of TextDecorationLine bits
    std::optional<bool> italicStyle;
    std::optional<int> fontWeight; // 400, 700, ...
    std::optional<QColor> backgroundColor;
    std::optional<QColor> color;
    std::optional<double> fontSize;
    std::optional<QString> fontFamily;
};

namespace value_detail {
void writeTextContent(EditTextSlice& slice, const QString& text);
void writeTextStyle(EditTextSlice& slice, const TextStyleValue& style);
void writeTextAlpha(EditTextSlice& slice, const std::int64_t& alpha);
void writeBackgroundAlpha(EditTextSlice& slice, const std::int64_t& alpha);
void writeEnableBorder(EditTextSlice& slice, const bool& enabled);
void writeEnableOutline(EditTextSlice& slice, const bool& enabled);
void writeBorderColor(EditTextSlice& slice, const QColor& color);
void writeBorderWidth(EditTextSlice& slice, const std::int64_t& width);
void writeOutlineColor(EditTextSlice& slice, const QColor& color);
void writeOutlineWidth(EditTextSlice& slice, const std::int64_t& width);
void writeOutlineAlpha(EditTextSlice& slice, const std::int64_t& alpha);
} // namespace value_detail

#define TRESSEL_TEXT_CHANGE(Name, Value, write)                                        \
    class Name : public ValueChange<EditTextSlice, Value, &value_detail::write> {      \
    public:                                                                            \
        using ValueChange::ValueChange;                                                \
    };

TRESSEL_TEXT_CHANGE(TextContentChange, QString, writeTextContent)
TRESSEL_TEXT_CHANGE(TextStyleChange, TextStyleValue, writeTextStyle)
TRESSEL_TEXT_CHANGE(TextAlphaChange, std::int64_t, writeTextAlpha)
TRESSEL_TEXT_CHANGE(BackgroundAlphaChange, std::int64_t, writeBackgroundAlpha)
TRESSEL_TEXT_CHANGE(EnableBorderChange, bool, writeEnableBorder)
TRESSEL_TEXT_CHANGE(EnableOutlineChange, bool, writeEnableOutline)
TRESSEL_TEXT_CHANGE(BorderColorChange, QColor, writeBorderColor)
TRESSEL_TEXT_CHANGE(BorderWidthChange, std::int64_t, writeBorderWidth)
TRESSEL_TEXT_CHANGE(OutlineColorChange, QColor, writeOutlineColor)
TRESSEL_TEXT_CHANGE(OutlineWidthChange, std::int64_t, writeOutlineWidth)
TRESSEL_TEXT_CHANGE(OutlineAlphaChange, std::int64_t, writeOutlineAlpha)

#undef TRESSEL_TEXT_CHANGE

} // namespace tressel
