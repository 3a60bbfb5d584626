/*
 * Measures a text slice's letters at its font size times the density and uses that measurement
 * twice: as the smallest box of a stretch, and to decide whether a stretched box still holds its
 * text. The redraw pass walks the text tracks, compares each item's box with the size of its drawn
 * picture, and starts redraws without waiting for them.
 */
#include "tressel/ui/widget/preview/preview_text_items.h"

#include <cmath>

#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_text_slice.h"

namespace tressel {

namespace {

QSizeF measuredSize(const EditTextSlice& text) {
    const QSizeF m = EditTextSlice::measureSize(text.contextText, text.fontFamily, text.italic,
                                                text.fontSize * EditTextSlice::density);
    return {std::round(m.width()), std::round(m.height())};
}

} // namespace

std::optional<QSizeF> textMinimumSize(const EditSlice& slice) {
    const auto* text = dynamic_cast<const EditTextSlice*>(&slice);
    if (!text) return std::nullopt;
    return measuredSize(*text);
}

void redrawStretchedTexts(EditProject& project) {
    for (const auto& track : project.textTracks) {
        for (const auto& slice : track->slices) {
            auto text = std::dynamic_pointer_cast<EditTextSlice>(slice);
            if (!text || !text->gsItem() || text->isDrawing()) continue;
            const QSizeF m = measuredSize(*text);
            const QSizeF item = text->gsItem()->size();
            const double iw = std::round(item.width()), ih = std::round(item.height());
            const QSizeF origin = text->originSize();
            const bool fits = iw >= m.width() && ih >= m.height();
            // Box sides are rounded and picture sides truncated: a box 200.4 wide over a picture
            // 200.9 wide gives 200 on both sides, so no redraw starts.
            const bool resized = iw != std::trunc(origin.width()) || ih != std::trunc(origin.height());
            if (fits && resized) detach([text] { return text->updateImage(); }, "text drawing");
        }
    }
}

} // namespace tressel
