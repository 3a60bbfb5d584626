/*
 * Holds the write functions that the value records take as template arguments, so one function
 * serves both execute and undo. Geometry goes to the slice's engine item, and the other values go
 * through the slice's setters.
 */
#include "tressel/undo/value_changes.h"

#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_text_slice.h"

namespace tressel {

namespace value_detail {

void writePosition(EditSlice& slice, const QPointF& pos) {
    // Without an item the value is dropped; it is not kept for an item made later.
    if (auto* item = slice.gsItem()) item->setPos(pos);
}

void writeSize(EditSlice& slice, const QSizeF& size) {
    auto* item = slice.gsItem();
    if (!item) return;
    // Set before the text is drawn, because the drawing takes its size from the item.
    item->setSize(size);
    // A text is drawn at its item's size: drawn again, it does not stay stretched at the other.
    if (auto* text = dynamic_cast<EditTextSlice*>(&slice)) {
        // Shared ownership keeps the slice alive for the detached drawing.
        auto self = std::static_pointer_cast<EditTextSlice>(text->shared_from_this());
        detach([self] { return self->updateImage(); }, "text drawing");
    }
}

void writeRotation(EditSlice& slice, const double& radians) {
    if (auto* item = slice.gsItem()) item->setRotation(radians);
}

// These pass the value straight on; any follow-up is left to the setter.
void writeTranslucent(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setTranslucent(value); }
void writeContrast(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setContrast(value); }
void writeBrightness(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setBrightness(value); }
void writeHighlight(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setHighlight(value); }
void writeHue(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setHue(value); }
void writeTemperature(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setTemperature(value); }
void writeSaturation(EditGraphicsSlice& slice, const std::int64_t& value) { slice.setSaturation(value); }
void writeCrop(EditGraphicsSlice& slice, const CropRect& rect) { slice.setCropRect(rect); }
void writeShader(EditTransitionSlice& transition, const QString& shader) { transition.setShader(shader); }
void writeName(EditSlice& slice, const QString& name) { slice.setName(name); }

} // namespace value_detail

// Writes the opposite of the stored flag, not of the item's present one: with true before, execute
// always writes false, and undo writes true.
void ItemKeepAspectChange::execute() {
    if (auto* item = _slice->gsItem()) item->setKeepAspect(!_before);
}

void ItemKeepAspectChange::undo() {
    if (auto* item = _slice->gsItem()) item->setKeepAspect(_before);
}

} // namespace tressel
