/*
 * Places a control's list in its window's overlay or floating above the window, and takes it away
 * again. Opening closes an earlier list, then builds an overlay entry around a new one, choosing
 * the placement by whether the full list fits. Closing and destruction share the same removal, but
 * only closing notifies the owner. Entry and list are held by pointers that turn null when either
 * is deleted elsewhere.
 */
#include "tressel/ui/widget/parts/choice_popup.h"

#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tressel {

// Does not go through close(): onClosed would call into a control that is itself being destroyed.
ChoicePopup::~ChoicePopup() { removeEntry(); }

ChoiceList* ChoicePopup::open(const Spec& spec) {
    if (isOpen()) close();
    QWidget* window = _control->window();
    const QPoint topLeft = _control->mapTo(window, QPoint(0, 0));
    const int top = topLeft.y() + _control->height() + spec.gap;

    auto* entry = new OverlayEntry(_control, [this] { close(); });
    auto* list = new ChoiceList(spec.count, spec.itemHeight, spec.paintRow, spec.onChosen, spec.ground);
    const int width = int(std::lround(spec.width));
    const int full = int(std::lround(spec.height ? *spec.height : list->contentHeight()));
    const bool fits = top + full <= window->height() && topLeft.x() + width <= window->width();
    // A window without a parent always takes the overlay. With 50 pixels left below the control, a
    // 100-pixel list without fixed height becomes 50 high there.
    if (fits || !window->parentWidget()) {
        // A list without a fixed height shows every row, but never runs past the window's
        // bottom; it scrolls instead.
        const int height = spec.height ? full : std::min(full, std::max(0, window->height() - top));
        entry->setContent(list, QRect(topLeft.x(), top, width, height));
    } else {
        entry->setFloatingContent(list, floatingRect(width, full, spec.gap));
    }
    list->updateScrollRange();
    _entry = entry;
    _list = list;
    return list;
}

QRect ChoicePopup::floatingRect(int width, int full, int gap) const {
    const QPoint below = _control->mapToGlobal(QPoint(0, _control->height() + gap));
    const int aboveBottom = _control->mapToGlobal(QPoint(0, 0)).y() - gap; // one past the list's last line
    QScreen* screen = _control->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (area.isEmpty()) return QRect(below, QSize(width, full));
    const int x = std::max(area.left(), std::min(below.x(), area.right() + 1 - width));
    // QRect's bottom() is the last row inside, hence the + 1. On a screen 1080 high, a 24-pixel
    // control at y 900 with gap 1 has 155 pixels below and 899 above, so a 400-pixel list goes
    // above, from y 499.
    const int roomBelow = area.bottom() + 1 - below.y();
    const int roomAbove = aboveBottom - area.top();
    if (full <= roomBelow || roomBelow >= roomAbove) return QRect(x, below.y(), width, std::min(full, std::max(0, roomBelow)));
    const int height = std::min(full, roomAbove);
    return QRect(x, aboveBottom - height, width, height);
}

void ChoicePopup::removeEntry() {
    // Detach first: the list can outlive the dismissal for a while and must not call back into the
    // owner.
    if (_list) _list->detach();
    if (_entry) _entry->dismiss();
    _entry = nullptr;
    _list = nullptr;
}

void ChoicePopup::close() {
    // Taken before the removal clears both pointers, so a repeated close does not run onClosed
    // again.
    const bool wasOpen = _entry || _list;
    removeEntry();
    if (wasOpen && onClosed) onClosed();
}

} // namespace tressel
