/*
 * Keeps arrow and page key presses from a scroll area by an event filter that swallows them for
 * the area but leaves them marked as ignored.
 */
#include "tressel/ui/widget/parts/scroll_keys.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>

namespace tressel {

namespace {

class ScrollKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Not taken here: the application offers the press to the parents.
            event->ignore();
            // Returning false would hand the press to the area's own key handling, which scrolls.
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void passScrollKeys(QAbstractScrollArea* area) {
    // The area owns the filter, which goes with it.
    if (area) area->installEventFilter(new ScrollKeyFilter(area));
}

} // namespace tressel
