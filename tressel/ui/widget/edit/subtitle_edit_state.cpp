/*
 * Turns the text panel's input into undo records on one text slice. An edit is built as a change
 * from the slice's old value to the new one and given to the ChangeStack, whose signal leads back
 * to _updateSliceInfo, which rebuilds the shown values and redraws if they differ. Numbers take
 * two calls: onNumberChanged writes at once and notes the starting point in _typing, and
 * onNumberFinished records from that point and clears it. Content changes extend their previous
 * step through _contentStep while that step can still be replaced. _take ends both kinds of
 * session before the slice is exchanged.
 */
#include "tressel/ui/widget/edit/subtitle_edit_state.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/text_changes.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

namespace {

// The outer bound of coordinates and sizes.
constexpr int kFar = 999999999;

// Combines both lines into one set of flags, since the slice's underline and strikeout are
// recorded as a single decoration value.
int decoration(bool underline, bool strikeout) {
    return (underline ? int(TextDecorationLine::underline) : 0) |
           (strikeout ? int(TextDecorationLine::lineThrough) : 0);
}

// Sets one field through a member pointer and leaves the others at their defaults, so the two ends
// of a style change differ in that field alone.
TextStyleValue styleOf(auto field, auto value) {
    TextStyleValue style;
    style.*field = value;
    return style;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Shown values and measured sizes both
// pass through here, so they can be compared.
std::int64_t rounded(double value) { return std::lround(value); }

// The lambda holds its own pointer to the slice and so does not depend on _slice, which may move
// on to another one.
void draw(const EditTextSlicePtr& slice) {
    detach([slice] { return slice->updateImage(); }, "text drawing");
}

} // namespace

SubtitleEditState::SubtitleEditState(EditProjectPtr project, TrackViewportModel* viewport, QList<FontData> fonts)
    : _project(std::move(project)), _viewport(viewport), _fonts(std::move(fonts)) {
    // Runs before the signals are connected, so _take has to read the slice itself. The hooks are
    // still unset here, so this first read draws nothing and the owner must show the values once
    // it has set them.
    if (_viewport) _take(std::dynamic_pointer_cast<EditTextSlice>(_viewport->editingSlice()));
    _undoConnection = QObject::connect(&ChangeStack::instance(), &ChangeStack::changed, [this] { _updateSliceInfo(); });
    if (_project) {
        _previewConnection =
            QObject::connect(&_project->previewNotifier, &TrackUpdateNotifier::changed, [this] { _updateSliceInfo(); });
    }
    if (_viewport) {
        _viewportConnection =
            QObject::connect(_viewport, &TrackViewportModel::changed, [this] { _onEditingSliceChanged(); });
    }
}

// The lambdas capture `this` without a receiver object, so Qt would not drop the connections when
// this object dies, and the next signal would reach a deleted state. Disconnecting a connection
// that was never made, for a null project or viewport, does nothing.
SubtitleEditState::~SubtitleEditState() {
    QObject::disconnect(_undoConnection);
    QObject::disconnect(_previewConnection);
    QObject::disconnect(_viewportConnection);
}

std::pair<int, int> SubtitleEditState::rangeOf(Number number) const {
    switch (number) {
    case Number::textAlpha:
    case Number::backgroundAlpha:
    case Number::outlineAlpha: return {0, 255};
    case Number::borderWidth:
    case Number::outlineWidth: return {0, 10};
    case Number::angle: return {0, 360};
    case Number::x:
    case Number::y: return {-kFar, kFar};
    // The lower bound follows the last read of the slice: a text measured at 120 by 40 allows
    // widths from 120. The cap keeps low from passing high, which std::clamp requires.
    case Number::width: return {std::min(_shown.measured.width(), kFar), kFar};
    case Number::height: return {std::min(_shown.measured.height(), kFar), kFar};
    }
    return {0, 0};
}

QSize SubtitleEditState::measure(const QString& text, const QString& fontFamily, bool italic, double fontSize) {
    const QSizeF size = EditTextSlice::measureSize(text, fontFamily, italic, fontSize * EditTextSlice::density);
    return {int(rounded(size.width())), int(rounded(size.height()))};
}

void SubtitleEditState::_redraw() {
    // Calls a copy, so the hook may be replaced or cleared while it runs.
    if (auto redraw = this->redraw) redraw();
}

// The open number is finished first because onNumberFinished records on _slice, which must still
// be the slice it was typed for.
void SubtitleEditState::_take(EditTextSlicePtr slice) {
    // What was typed belongs to the slice it was applied to.
    if (_typing && _slice) onNumberFinished(_typing->number, _typing->last);
    _typing.reset();
    // Kept, this step would let the next slice's text be merged into the previous slice's undo
    // step.
    _contentStep.reset();
    _slice = std::move(slice);
    // Forces the next read through even when the new slice has the same values as the last one;
    // otherwise the pending colours would not be reset.
    _stale = true;
    if (!_slice) return;
    const bool installed = std::any_of(_fonts.begin(), _fonts.end(),
                                       [&](const FontData& font) { return font.name == _slice->fontFamily; });
    // With an empty font list the slice keeps its family.
    if (!installed && !_fonts.isEmpty()) {
        // The font selector shows the first family in name order for a family it does not have.
        const auto first = std::min_element(_fonts.begin(), _fonts.end(),
                                            [](const FontData& a, const FontData& b) { return a.name < b.name; });
        onFontFamilyChosen(first->name);
    }
    _updateSliceInfo();
}

void SubtitleEditState::_onEditingSliceChanged() {
    auto text = std::dynamic_pointer_cast<EditTextSlice>(_viewport->editingSlice());
    // No slice, or one that is not text, leaves the last text slice in place, and a signal about
    // the same slice must not cut off the number being typed.
    if (!text || text == _slice) return;
    _take(std::move(text));
}

void SubtitleEditState::_updateSliceInfo() {
    if (!_slice) return;
    const EditTextSlice& s = *_slice;
    SubtitleShownValues values;
    // Without an item, the position, size and rotation read last stay in use.
    if (const quelm::GsItem* item = s.gsItem()) {
        _itemPos = item->pos();
        _itemSize = item->size();
        _itemRotation = item->rotation();
    }
    values.x = rounded(_itemPos.x());
    values.y = rounded(_itemPos.y());
    values.width = rounded(_itemSize.width());
    values.height = rounded(_itemSize.height());
    values.angle = rounded(qRadiansToDegrees(_itemRotation));
    // An item turned by -160 degrees shows 200. Rounding comes first, so -0.4 shows 0 and not 360.
    if (values.angle < 0) values.angle += 360;

    // _fieldText is updated before the hook runs. If filling the field reports back to
    // onContentChanged, the text already equals the slice's and no step is recorded.
    if (_fieldText != s.contextText) {
        _fieldText = s.contextText;
        if (auto replace = replaceContent) replace(_fieldText);
    }
    values.measured = measure(s.contextText, s.fontFamily, s.italic, s.fontSize);

    values.fontFamily = s.fontFamily;
    values.fontSize = s.fontSize;
    values.color = s.color;
    values.backgroundColor = s.defaultBackgroundColor;
    values.textAlpha = s.textAlpha;
    values.backgroundAlpha = s.defaultBackgroundAlpha;
    values.bold = s.bold;
    values.italic = s.italic;
    values.underline = s.underline;
    values.strikeout = s.strikeout;
    values.enableBorder = s.enableBorder;
    values.borderWidth = s.borderWidth;
    values.borderColor = s.borderColor;
    values.enableOutline = s.enableOutline;
    values.outlineWidth = s.outlineWidth;
    values.outlineAlpha = s.outlineAlpha;
    values.outlineColor = s.outlineColor;
    // Leaving here also keeps the pending colours, so a colour picked but not yet confirmed
    // survives a refresh that found nothing new.
    if (!_stale && values == _shown) return;
    _stale = false;
    _shown = std::move(values);
    // A change of any shown value sets all four pending colours back to the slice's.
    for (ColorRow row : {ColorRow::text, ColorRow::background, ColorRow::border, ColorRow::outline}) {
        setPendingColor(row, _sliceColor(row));
    }
    _redraw();
}

// Needs a slice; the callers check for it.
QSizeF SubtitleEditState::_currentSize() const {
    return _slice->gsItem() ? _slice->gsItem()->size() : _slice->originSize();
}

// Compares rounded sides because `measured` is whole: 100.4 by 30 against 100 by 36 gives 100.4 by
// 36, so a fraction alone never causes a size record.
QSizeF SubtitleEditState::_grown(QSizeF size, QSize measured) {
    // Only the side that is short grows; the other keeps its exact size.
    return {rounded(size.width()) < measured.width() ? double(measured.width()) : size.width(),
            rounded(size.height()) < measured.height() ? double(measured.height()) : size.height()};
}

// Writes nothing to the slice itself. When the item is already large enough, the group holds the
// edit alone.
void SubtitleEditState::_growAndRecord(QSize measured, ChangePtr edit) {
    ChangeList group;
    const QSizeF size = _currentSize();
    const QSizeF grown = _grown(size, measured);
    if (grown != size) group.push_back(std::make_shared<SizeChange>(_slice, size, grown));
    group.push_back(std::move(edit));
    ChangeStack::instance().addGroup(std::move(group));
}

// Returns false when there is no step to extend or the stack refuses to replace it; the caller
// then records a new one. Both records start from the session's base: typing "Hi!" and then "Hi!!"
// over "Hi" leaves one step from "Hi" to "Hi!!", not from "Hi!".
bool SubtitleEditState::_mergeContent(const QString& text) {
    const auto step = _contentStep.lock();
    if (!step) return false;
    const EditTextSlice& s = *_slice;
    // The item keeps what the session grew it to, and grows further where the text needs it.
    const QSizeF grown = _grown(_currentSize(), measure(text, s.fontFamily, s.italic, s.fontSize));
    ChangeList merged;
    if (grown != _sizeBase) merged.push_back(std::make_shared<SizeChange>(_slice, _sizeBase, grown));
    if (text != _contentBase) merged.push_back(std::make_shared<TextContentChange>(_slice, _contentBase, text));
    // Read before the list is moved away. The list is empty when the text is back at its base and
    // the item never grew; if it did grow, the size record remains.
    const bool dropped = merged.empty();
    ChangeStack& stack = ChangeStack::instance();
    if (!stack.replaceNewest(step, std::move(merged))) return false;
    // The handle must follow the replacement group for the next change to extend it. After a
    // dropped step it is cleared, so the next change starts a new one.
    _contentStep = dropped ? std::weak_ptr<const ChangeList>() : stack.newestGroup();
    return true;
}

void SubtitleEditState::onContentChanged(const QString& text) {
    // Set before recording: the refresh that follows compares _fieldText with the slice's text,
    // and an old value here would make it overwrite the field under the cursor.
    _fieldText = text;
    if (!_slice || text == _slice->contextText) return;
    if (_mergeContent(text)) return;
    const EditTextSlice& s = *_slice;
    // The base must be taken before _growAndRecord, since `s` refers to the live slice and its
    // text and size change with the record.
    _contentBase = s.contextText;
    _sizeBase = _currentSize();
    _growAndRecord(measure(text, s.fontFamily, s.italic, s.fontSize),
                   std::make_shared<TextContentChange>(_slice, s.contextText, text));
    _contentStep = ChangeStack::instance().newestGroup();
}

// Also called by _take for a family that is not installed, so a call does not imply a choice by
// the user.
void SubtitleEditState::onFontFamilyChosen(const QString& family) {
    if (!_slice || family == _slice->fontFamily) return;
    ChangeStack::instance().add(std::make_shared<TextStyleChange>(
        _slice, styleOf(&TextStyleValue::fontFamily, _slice->fontFamily), styleOf(&TextStyleValue::fontFamily, family)));
}

void SubtitleEditState::onFontSizeChosen(const QString& entry) {
    if (!_slice) return;
    bool ok = false;
    const int size = entry.toInt(&ok);
    // Compares with the whole part of the slice's size: at 12.5, choosing 12 records nothing,
    // while 13 records 12.5 to 13.
    if (!ok || size == std::int64_t(std::trunc(_slice->fontSize))) return;
    const EditTextSlice& s = *_slice;
    _growAndRecord(measure(s.contextText, s.fontFamily, s.italic, size),
                   std::make_shared<TextStyleChange>(_slice, styleOf(&TextStyleValue::fontSize, s.fontSize),
                                                     styleOf(&TextStyleValue::fontSize, double(size))));
}

// The new value is the opposite of what the panel shows, while the old one is read from the slice.
void SubtitleEditState::onToggle(Toggle toggle) {
    if (!_slice) return;
    const EditTextSlice& s = *_slice;
    ChangeStack& stack = ChangeStack::instance();
    switch (toggle) {
    case Toggle::bold: {
        // Bold is recorded as a font weight, 700 or 400. It plays no part in measure, so the item
        // does not grow here.
        auto weight = [](bool bold) { return bold ? 700 : 400; };
        stack.add(std::make_shared<TextStyleChange>(_slice, styleOf(&TextStyleValue::fontWeight, weight(s.bold)),
                                                    styleOf(&TextStyleValue::fontWeight, weight(!_shown.bold))));
        break;
    }
    case Toggle::italic:
        // Measured with the new slant, since that can change the room the text needs.
        _growAndRecord(measure(s.contextText, s.fontFamily, !_shown.italic, s.fontSize),
                       std::make_shared<TextStyleChange>(_slice, styleOf(&TextStyleValue::italicStyle, s.italic),
                                                         styleOf(&TextStyleValue::italicStyle, !_shown.italic)));
        break;
    case Toggle::underline:
    case Toggle::strikeout: {
        // Flips the pressed toggle and carries the other over. With underline on, pressing
        // strikeout gives true != false and false != true, so both are on.
        const bool underline = _shown.underline != (toggle == Toggle::underline);
        const bool strikeout = _shown.strikeout != (toggle == Toggle::strikeout);
        stack.add(std::make_shared<TextStyleChange>(
            _slice, styleOf(&TextStyleValue::decoration, decoration(s.underline, s.strikeout)),
            styleOf(&TextStyleValue::decoration, decoration(underline, strikeout))));
        break;
    }
    case Toggle::border:
        stack.add(std::make_shared<EnableBorderChange>(_slice, s.enableBorder, !_shown.enableBorder));
        break;
    case Toggle::outline:
        stack.add(std::make_shared<EnableOutlineChange>(_slice, s.enableOutline, !_shown.enableOutline));
        break;
    }
}

void SubtitleEditState::onNumberChanged(Number number, int value) {
    if (!_slice) return;
    const auto [low, high] = rangeOf(number);
    // A half-typed size is raised to the minimum: with a least width of 120, typing 150 sets 120
    // for "1" and "15", then 150.
    value = std::clamp(value, low, high);
    EditTextSlice& s = *_slice;
    const quelm::GsItem* item = s.gsItem();
    // Only one number can be open at a time; moving to another field records the first with its
    // last value.
    if (_typing && _typing->number != number) onNumberFinished(_typing->number, _typing->last);
    // Runs for the first value of a session. It must come before the writes below, which overwrite
    // the values it saves, and it reads the slice and item directly because _shown may be older.
    if (!_typing) {
        std::int64_t shown = 0;
        switch (number) {
        case Number::textAlpha: shown = s.textAlpha; break;
        case Number::backgroundAlpha: shown = s.defaultBackgroundAlpha; break;
        case Number::borderWidth: shown = s.borderWidth; break;
        case Number::outlineWidth: shown = s.outlineWidth; break;
        case Number::outlineAlpha: shown = s.outlineAlpha; break;
        case Number::angle:
            shown = rounded(qRadiansToDegrees(item ? item->rotation() : _itemRotation));
            if (shown < 0) shown += 360;
            break;
        case Number::x: shown = rounded(item ? item->pos().x() : _itemPos.x()); break;
        case Number::y: shown = rounded(item ? item->pos().y() : _itemPos.y()); break;
        case Number::width: shown = rounded(item ? item->size().width() : _itemSize.width()); break;
        case Number::height: shown = rounded(item ? item->size().height() : _itemSize.height()); break;
        }
        _typing = item ? Typing{number, shown, item->pos(), item->size(), item->rotation(), value}
                       : Typing{number, shown, _itemPos, _itemSize, _itemRotation, value};
    }
    _typing->last = value;
    switch (number) {
    case Number::textAlpha: s.textAlpha = value; break;
    case Number::backgroundAlpha: s.defaultBackgroundAlpha = value; break;
    case Number::borderWidth: s.borderWidth = value; break;
    case Number::outlineWidth: s.outlineWidth = value; break;
    case Number::outlineAlpha: s.outlineAlpha = value; break;
    // 180 becomes -180 and 360 becomes 0. Read back, negative angles gain 360, so 180 shows again
    // as 180 but 360 shows as 0.
    case Number::angle:
        // The item turns the short way: 200 degrees is -160.
        if (item) item->setRotation(qDegreesToRadians(double(value >= 180 ? value - 360 : value)));
        break;
    case Number::x:
        if (item) item->setPos(QPointF(value, item->pos().y()));
        break;
    case Number::y:
        if (item) item->setPos(QPointF(item->pos().x(), value));
        break;
    case Number::width:
        if (item) item->setSize(QSizeF(value, item->size().height()));
        break;
    case Number::height:
        if (item) item->setSize(QSizeF(item->size().width(), value));
        break;
    }
}

void SubtitleEditState::onNumberFinished(Number number, int value) {
    if (!_slice) return;
    const auto [low, high] = rangeOf(number);
    value = std::clamp(value, low, high);
    const SubtitleShownValues& v = _shown;
    // The fallback for an edit that finishes without a preceding onNumberChanged.
    const std::int64_t* shown = nullptr;
    switch (number) {
    case Number::textAlpha: shown = &v.textAlpha; break;
    case Number::backgroundAlpha: shown = &v.backgroundAlpha; break;
    case Number::borderWidth: shown = &v.borderWidth; break;
    case Number::outlineWidth: shown = &v.outlineWidth; break;
    case Number::outlineAlpha: shown = &v.outlineAlpha; break;
    case Number::angle: shown = &v.angle; break;
    case Number::x: shown = &v.x; break;
    case Number::y: shown = &v.y; break;
    case Number::width: shown = &v.width; break;
    case Number::height: shown = &v.height; break;
    }
    // Typed since the field took the focus: compared with, and recorded from, what the slice
    // had when the typing began, whatever a refresh read meanwhile.
    std::optional<Typing> typing;
    if (_typing && _typing->number == number) {
        typing = _typing;
        _typing.reset();
    }
    // By now the slice or item usually holds the typed value already, so the old one has to come
    // from the saved start.
    const std::int64_t old = typing ? typing->shown : *shown;
    const QPointF pos = typing ? typing->pos : _itemPos;
    const QSizeF size = typing ? typing->size : _itemSize;
    const double rotation = typing ? typing->rotation : _itemRotation;
    const quelm::GsItem* item = _slice->gsItem();
    // The item test below relies on the order of Number: angle and everything after it belong to
    // the item. Typing writes whole numbers, so an x of 10.4, shown as 10, typed to 12 and back,
    // would stay at 10.0 without the restore. The slice's own numbers are whole and need none.
    if (old == value) {
        // Typed back to where it was: the item gets its exact values again.
        if (item && number >= Number::angle) {
            item->setPos(pos);
            item->setSize(size);
            item->setRotation(rotation);
        }
        return;
    }
    // The other coordinate as it is now.
    const QPointF at = item ? item->pos() : pos;
    const QSizeF extent = item ? item->size() : size;

    ChangePtr change;
    switch (number) {
    case Number::textAlpha: change = std::make_shared<TextAlphaChange>(_slice, old, value); break;
    case Number::backgroundAlpha: change = std::make_shared<BackgroundAlphaChange>(_slice, old, value); break;
    case Number::borderWidth: change = std::make_shared<BorderWidthChange>(_slice, old, value); break;
    case Number::outlineWidth: change = std::make_shared<OutlineWidthChange>(_slice, old, value); break;
    case Number::outlineAlpha: change = std::make_shared<OutlineAlphaChange>(_slice, old, value); break;
    case Number::angle:
        // The angle as shown (0 to 360); undo puts back the rotation the item had.
        change = std::make_shared<RotateChange>(_slice, rotation, qDegreesToRadians(double(value)));
        break;
    // Both ends share the current y, so undo moves x alone: x typed from 10.4 to 50 with y at 7.5
    // records (10.4, 7.5) to (50, 7.5).
    case Number::x:
        change = std::make_shared<PositionChange>(_slice, QPointF(pos.x(), at.y()), QPointF(value, at.y()));
        break;
    case Number::y:
        change = std::make_shared<PositionChange>(_slice, QPointF(at.x(), pos.y()), QPointF(at.x(), value));
        break;
    case Number::width:
        // The record draws the text again at the new size, and at the old one on undo.
        change = std::make_shared<SizeChange>(_slice, QSizeF(size.width(), extent.height()),
                                              QSizeF(value, extent.height()));
        break;
    case Number::height:
        change = std::make_shared<SizeChange>(_slice, QSizeF(extent.width(), size.height()),
                                              QSizeF(extent.width(), value));
        break;
    }
    ChangeStack::instance().add(std::move(change));
}

// Reads _slice unchecked; both callers have tested it.
QColor SubtitleEditState::_sliceColor(ColorRow row) const {
    switch (row) {
    case ColorRow::text: return _slice->color;
    case ColorRow::background: return _slice->defaultBackgroundColor;
    case ColorRow::border: return _slice->borderColor;
    case ColorRow::outline: return _slice->outlineColor;
    }
    return {};
}

// Text and background colours are recorded as style changes, border and outline colours through
// change types of their own. Confirming a colour equal to the slice's adds no step.
void SubtitleEditState::onColorConfirmed(ColorRow row) {
    if (!_slice) return;
    const QColor old = _sliceColor(row);
    const QColor color = pendingColor(row);
    if (old == color) return;
    ChangePtr change;
    switch (row) {
    case ColorRow::text:
        change = std::make_shared<TextStyleChange>(_slice, styleOf(&TextStyleValue::color, old),
                                                   styleOf(&TextStyleValue::color, color));
        break;
    case ColorRow::background:
        change = std::make_shared<TextStyleChange>(_slice, styleOf(&TextStyleValue::backgroundColor, old),
                                                   styleOf(&TextStyleValue::backgroundColor, color));
        break;
    case ColorRow::border:
        change = std::make_shared<BorderColorChange>(_slice, old, color);
        break;
    case ColorRow::outline:
        change = std::make_shared<OutlineColorChange>(_slice, old, color);
        break;
    }
    ChangeStack::instance().add(std::move(change));
}

void SubtitleEditState::back() {
    // Typed numbers reach the slice without a new drawing, so the image is brought up to date
    // before the panel closes.
    if (_slice) draw(_slice);
    // _onEditingSliceChanged ignores the null slice, so _slice still points to the last text slice
    // afterwards.
    if (_viewport) _viewport->setEditingSlice(nullptr);
}

} // namespace tressel
