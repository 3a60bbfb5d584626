#pragma once
// Records that write one value into a slice or its item: execute() writes the new value,
// undo() the old one, both followed by what the written field needs (the setters of the
// graphics slices rebuild the shader constants themselves).
//
// Position, size and rotation are those of the slice's engine item; the record holds the
// slice, which keeps the item alive. A slice without an item ignores them. A text slice's size
// draws its text again at the size written, on execute and on undo alike.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>

#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/undo/change.h"

namespace tressel {

template <typename Target, typename Value, void (*Write)(Target&, const Value&)>
class ValueChange : public Change {
public:
    ValueChange(std::shared_ptr<Target> target, Value oldValue, Value newValue)
        : _target(std::move(target)), _oldValue(std::move(oldValue)), _newValue(std::move(newValue)) {}

    void execute() override { Write(*_target, _newValue); }
    void undo() override { Write(*_target, _oldValue); }

    const std::shared_ptr<Target>& target() const { return _target; }
    const Value& oldValue() const { return _oldValue; }
    const Value& newValue() const { return _newValue; }

private:
    std::shared_ptr<Target> _target;
    Value _oldValue;
    Value _newValue;
};

namespace value_detail {
void writePosition(EditSlice& slice, const QPointF& pos);
void writeSize(EditSlice& slice, const QSizeF& size);
void writeRotation(EditSlice& slice, const double& radians);
void writeTranslucent(EditGraphicsSlice& slice, const std::int64_t& value);
void writeContrast(EditGraphicsSlice& slice, const std::int64_t& value);
void writeBrightness(EditGraphicsSlice& slice, const std::int64_t& value);
void writeHighlight(EditGraphicsSlice& slice, const std::int64_t& value);
void writeHue(EditGraphicsSlice& slice, const std::int64_t& value);
void writeTemperature(EditGraphicsSlice& slice, const std::int64_t& value);
void writeSaturation(EditGraphicsSlice& slice, const std::int64_t& value);
void writeCrop(EditGraphicsSlice& slice, const CropRect& rect);
void writeShader(EditTransitionSlice& transition, const QString& shader);
void writeName(EditSlice& slice, const QString& name);
} // namespace value_detail

#define TRESSEL_VALUE_CHANGE(Name, Target, Value, write)                          \
    class Name : public ValueChange<Target, Value, &value_detail::write> {        \
    public:                                                                       \
        using ValueChange::ValueChange;                                           \
    };

TRESSEL_VALUE_CHANGE(PositionChange, EditSlice, QPointF, writePosition)
TRESSEL_VALUE_CHANGE(SizeChange, EditSlice, QSizeF, writeSize)
TRESSEL_VALUE_CHANGE(RotateChange, EditSlice, double, writeRotation)
TRESSEL_VALUE_CHANGE(TranslucentChange, EditGraphicsSlice, std::int64_t, writeTranslucent)
TRESSEL_VALUE_CHANGE(ContrastChange, EditGraphicsSlice, std::int64_t, writeContrast)
TRESSEL_VALUE_CHANGE(BrightnessChange, EditGraphicsSlice, std::int64_t, writeBrightness)
TRESSEL_VALUE_CHANGE(HighlightChange, EditGraphicsSlice, std::int64_t, writeHighlight)
TRESSEL_VALUE_CHANGE(HueChange, EditGraphicsSlice, std::int64_t, writeHue)
TRESSEL_VALUE_CHANGE(TemperatureChange, EditGraphicsSlice, std::int64_t, writeTemperature)
TRESSEL_VALUE_CHANGE(SaturationChange, EditGraphicsSlice, std::int64_t, writeSaturation)
TRESSEL_VALUE_CHANGE(CropChange, EditGraphicsSlice, CropRect, writeCrop)
TRESSEL_VALUE_CHANGE(TransitionTypeChange, EditTransitionSlice, QString, writeShader)
// The name of video, image, sticker and sound slices; other kinds keep theirs.
TRESSEL_VALUE_CHANGE(NameChange, EditSlice, QString, writeName)

#undef TRESSEL_VALUE_CHANGE

// Toggles the item's keep-aspect flag: it stores only the flag from before the change.
class ItemKeepAspectChange : public Change {
public:
    ItemKeepAspectChange(std::shared_ptr<EditGraphicsSlice> slice, bool before)
        : _slice(std::move(slice)), _before(before) {}

    void execute() override;
    void undo() override;

private:
    std::shared_ptr<EditGraphicsSlice> _slice;
    bool _before;
};

} // namespace tressel
