#include "tressel/ui/widget/parts/choice_popup.h"

#include <cmath>

namespace tressel {

ChoicePopup::~ChoicePopup() { removeEntry(); }

ChoiceList* ChoicePopup::open(const Spec& spec) {
    if (isOpen()) close();
    QWidget* window = _control->window();
    const QPoint topLeft = _control->mapTo(window, QPoint(0, 0));
    const int top = topLeft.y() + _control->height() + spec.gap;

    auto* entry = new OverlayEntry(_control, [this] { close(); });
    auto* list = new ChoiceList(spec.count, spec.itemHeight, spec.paintRow, spec.onChosen, spec.ground);
    double height = spec.height ? *spec.height : list->contentHeight();
    // A list without a fixed height shows every row, but never runs past the window's bottom;
    // it scrolls instead.
    if (!spec.height) height = std::min(height, double(std::max(0, window->height() - top)));
    entry->setContent(list, QRect(topLeft.x(), top, int(std::lround(spec.width)), int(std::lround(height))));
    list->updateScrollRange();
    _entry = entry;
    _list = list;
    return list;
}

void ChoicePopup::removeEntry() {
    if (_list) _list->detach();
    if (_entry) _entry->dismiss();
    _entry = nullptr;
    _list = nullptr;
}

void ChoicePopup::close() {
    const bool wasOpen = _entry || _list;
    removeEntry();
    if (wasOpen && onClosed) onClosed();
}

} // namespace tressel
