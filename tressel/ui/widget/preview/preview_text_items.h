#pragma once
// Text items on the preview canvas: a text item keeps room for its letters when it is
// stretched, and a text item whose box changed is drawn again at the new size once the gesture
// is over, so its letters stay sharp instead of being scaled. User-interface thread only.
#include <QSizeF>
#include <optional>

namespace tressel {

class EditProject;
class EditSlice;

// The smallest box a stretch leaves a text slice's item: its text measured at its font size,
// each side rounded to whole pixels. None for other slices.
std::optional<QSizeF> textMinimumSize(const EditSlice& slice);

// Draws every text slice again whose item was given another size than its picture has, as long
// as the box still holds the measured text and no drawing of it runs already.
void redrawStretchedTexts(EditProject& project);

} // namespace tressel
