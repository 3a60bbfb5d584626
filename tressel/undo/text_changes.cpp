/*
 * Writes text content and style into a slice and starts a new drawing of its text. The fields are
 * set at once, while the drawing runs as a detached task. Border and outline details are stored in
 * any case but drawn only while the border or outline is enabled.
 */
#include "tressel/undo/text_changes.h"

#include "tressel/runtime/task_helpers.h"

namespace tressel::value_detail {

namespace {

// The slice must be owned by a shared pointer, or shared_from_this() throws. The task's own
// pointer keeps the slice alive until the drawing is done.
void redraw(EditTextSlice& slice) {
    auto self = std::static_pointer_cast<EditTextSlice>(slice.shared_from_this());
    detach([self] { return self->updateImage(); }, "text drawing");
}

// A scoped enum does not convert to int by itself, so the bits are combined through this cast.
constexpr int bit(TextDecorationLine line) { return static_cast<int>(line); }

} // namespace

void writeTextContent(EditTextSlice& slice, const QString& text) {
    slice.contextText = text;
    redraw(slice);
}

void writeTextStyle(EditTextSlice& slice, const TextStyleValue& style) {
    if (style.decoration) {
        const int lines = *style.decoration;
        const int both = bit(TextDecorationLine::underline) | bit(TextDecorationLine::lineThrough);
        // The set is compared as a whole: 1 | 4 = 5 sets both flags, 1 only the underline, 4 only
        // the strikeout, and 0 clears both.
        if (lines == both) {
            slice.underline = true;
            slice.strikeout = true;
        } else if (lines == bit(TextDecorationLine::underline)) {
            slice.underline = true;
            slice.strikeout = false;
        } else if (lines == bit(TextDecorationLine::lineThrough)) {
            slice.underline = false;
            slice.strikeout = true;
        } else {
            slice.underline = false;
            slice.strikeout = false;
        }
    }
    if (style.italicStyle) slice.italic = *style.italicStyle;
    // The weight is reduced to a flag: 700 gives true, 400 gives false.
    if (style.fontWeight) slice.bold = *style.fontWeight == 700;
    if (style.backgroundColor) slice.defaultBackgroundColor = *style.backgroundColor;
    if (style.color) slice.color = *style.color;
    if (style.fontSize) slice.fontSize = *style.fontSize;
    if (style.fontFamily) slice.fontFamily = *style.fontFamily;
    // One drawing covers all the properties written above.
    redraw(slice);
}

void writeTextAlpha(EditTextSlice& slice, const std::int64_t& alpha) {
    slice.textAlpha = alpha;
    redraw(slice);
}

void writeBackgroundAlpha(EditTextSlice& slice, const std::int64_t& alpha) {
    slice.defaultBackgroundAlpha = alpha;
    redraw(slice);
}

void writeEnableBorder(EditTextSlice& slice, const bool& enabled) {
    slice.enableBorder = enabled;
    redraw(slice);
}

void writeEnableOutline(EditTextSlice& slice, const bool& enabled) {
    slice.enableOutline = enabled;
    redraw(slice);
}

void writeBorderColor(EditTextSlice& slice, const QColor& color) {
    slice.borderColor = color;
    // A colour set while the border is off shows later, when writeEnableBorder() draws again.
    if (slice.enableBorder) redraw(slice);
}

void writeBorderWidth(EditTextSlice& slice, const std::int64_t& width) {
    slice.borderWidth = width;
    if (slice.enableBorder) redraw(slice);
}

void writeOutlineColor(EditTextSlice& slice, const QColor& color) {
    slice.outlineColor = color;
    if (slice.enableOutline) redraw(slice);
}

void writeOutlineWidth(EditTextSlice& slice, const std::int64_t& width) {
    slice.outlineWidth = width;
    if (slice.enableOutline) redraw(slice);
}

// The alpha is kept while the outline is off, like its colour and width.
void writeOutlineAlpha(EditTextSlice& slice, const std::int64_t& alpha) {
    slice.outlineAlpha = alpha;
    if (slice.enableOutline) redraw(slice);
}

} // namespace tressel::value_detail
