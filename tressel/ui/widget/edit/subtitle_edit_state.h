#pragma once
// SubtitleEditState: what the text panel does, without the panel's widgets.
//
// It edits one text slice: its content, font, colours, alphas, border and stroke, the four
// style toggles, and its item's angle, position and size. The state keeps a copy of every
// value the panel shows (the shown values); each finished edit is compared with it and records
// one Change, or nothing when the value did not change. Number fields write into the slice or
// its item while the user types, without an undo step and without drawing the text again; the
// finished edit's record repeats the final value so that undo restores the value from before.
// Content, font-size and italic edits first grow the item to the measured size of the new text
// (never shrink it), in the same undo step and ahead of the text's own record, so that the
// record's drawing already uses the grown size. The content's changes while its field keeps
// the focus are one undo step, from the text and size before them.
//
// A finished number is compared with the value shown when its typing began, and its record
// goes from the exact value the slice or item had then: a refresh while the user types does
// not make the edit look unchanged, and the field being typed in keeps its text. A number
// still being typed in when another text slice is edited records its step on its own slice.
//
// The state re-reads the slice after every change of the undo history and every signal of the
// project's panel-refresh notifier, and follows the viewport to another text slice; a read that
// finds nothing changed does not redraw the panel. A slice whose font family is not installed
// gets the first installed family (in name order) as one undo step when the panel takes it up.
//
// The `redraw` hook updates the widgets from the shown values; `replaceContent` puts the
// slice's content into the content field when the two differ (never while they are equal, so
// the cursor stays where the user types). User-interface thread only.
#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/font_data.h"
#include "tressel/undo/change.h"

namespace tressel {

class TrackViewportModel;

// The values the text panel shows.
struct SubtitleShownValues {
    QString fontFamily;
    double fontSize = 0;
    QColor color, backgroundColor;
    std::int64_t textAlpha = 0, backgroundAlpha = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool enableBorder = false;
    std::int64_t borderWidth = 0;
    QColor borderColor;
    bool enableOutline = false;
    std::int64_t outlineWidth = 0, outlineAlpha = 0;
    QColor outlineColor;
    // The item, rounded to whole scene units; the angle in whole degrees, 0 to 360.
    std::int64_t x = 0, y = 0, width = 0, height = 0, angle = 0;
    // The size the text needs: the least width and height the size fields allow.
    QSize measured;
    bool operator==(const SubtitleShownValues&) const = default;
};

class SubtitleEditState {
public:
    // The number fields, each with its range (rangeOf); those from the angle on are the item's.
    enum class Number { textAlpha, backgroundAlpha, borderWidth, outlineWidth, outlineAlpha, angle, x, y, width, height };
    // The colour rows; each has its pending colour, which the colour picker changes.
    enum class ColorRow { text, background, border, outline };
    // The toggles: the four style buttons and the border and stroke check boxes.
    enum class Toggle { bold, italic, underline, strikeout, border, outline };

    // Reads the viewport's edited slice (a text slice); `fonts` are the installed families.
    SubtitleEditState(EditProjectPtr project, TrackViewportModel* viewport, QList<FontData> fonts);
    ~SubtitleEditState();
    SubtitleEditState(const SubtitleEditState&) = delete;
    SubtitleEditState& operator=(const SubtitleEditState&) = delete;

    std::function<void()> redraw;
    std::function<void(const QString&)> replaceContent;

    const EditTextSlicePtr& slice() const { return _slice; }
    const SubtitleShownValues& shown() const { return _shown; }
    const QList<FontData>& fonts() const { return _fonts; }
    // The range of a number field; the size fields start at the measured size.
    std::pair<int, int> rangeOf(Number number) const;
    // The text measured as the panel measures it: font size in points, sides rounded.
    static QSize measure(const QString& text, const QString& fontFamily, bool italic, double fontSize);

    // --- edits ----------------------------------------------------------------------------
    // Every change of the content field's text.
    void onContentChanged(const QString& text);
    void onFontFamilyChosen(const QString& family);
    // A font-size entry; one that is no whole number is ignored.
    void onFontSizeChosen(const QString& entry);
    void onToggle(Toggle toggle);
    // A number field's value while it is typed (written at once, not recorded) and when the
    // edit finishes (recorded when it differs from the shown value).
    void onNumberChanged(Number number, int value);
    void onNumberFinished(Number number, int value);
    // The number being typed in, whose field a redraw leaves alone.
    std::optional<Number> typedNumber() const {
        return _typing ? std::optional<Number>(_typing->number) : std::nullopt;
    }
    // The content field took or lost the focus: its next change starts a step of its own.
    void endContentSession() { _contentStep.reset(); }
    QColor pendingColor(ColorRow row) const { return _pending[std::size_t(row)]; }
    void setPendingColor(ColorRow row, const QColor& color) { _pending[std::size_t(row)] = color; }
    // OK in the colour picker: records the pending colour when it differs from the slice's.
    void onColorConfirmed(ColorRow row);
    // Back: the text is drawn once more and the resource browser is shown again.
    void back();

    // --- following the slice --------------------------------------------------------------
    void _updateSliceInfo();
    void _onEditingSliceChanged();

private:
    // Takes up `slice`: a family that is not installed becomes the first installed one.
    void _take(EditTextSlicePtr slice);
    // The records that put `edit` behind the growth of the item to `measured`.
    void _growAndRecord(QSize measured, ChangePtr edit);
    // The item's exact size (the slice's drawn size without an item), and it grown to `measured`.
    QSizeF _currentSize() const;
    static QSizeF _grown(QSizeF size, QSize measured);
    // The content's step of this focus session, when it is still the newest: it now leads from
    // the session's text and size to `text`.
    bool _mergeContent(const QString& text);
    QColor _sliceColor(ColorRow row) const;
    void _redraw();

    EditProjectPtr _project;
    TrackViewportModel* _viewport;
    QList<FontData> _fonts;
    EditTextSlicePtr _slice;
    SubtitleShownValues _shown;
    std::array<QColor, 4> _pending;
    // What the content field shows.
    QString _fieldText;
    // The item as last read, unrounded: the other coordinate of a typed one, and undo's target.
    QPointF _itemPos;
    QSizeF _itemSize;
    double _itemRotation = 0;
    bool _stale = true;
    // The number being typed in: its shown value and the item's exact values when the typing
    // began, and the value written last.
    struct Typing {
        Number number;
        std::int64_t shown;
        QPointF pos;
        QSizeF size;
        double rotation;
        int last;
    };
    std::optional<Typing> _typing;
    // The content's step of this focus session, and the text and item size before it.
    std::weak_ptr<const ChangeList> _contentStep;
    QString _contentBase;
    QSizeF _sizeBase;

    QMetaObject::Connection _undoConnection, _previewConnection, _viewportConnection;
};

} // namespace tressel
