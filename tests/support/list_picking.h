#pragma once
// Choosing an entry of a list control as a user does: a click on the control opens its list,
// wheel turns over the list bring the entry into view, a click on the entry chooses it. What
// the user sees decides: a row counts as in view only where it lies inside the list's view and
// is not cut off by any widget that holds the list, up to its window; the list must open whole.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <optional>

#include "tressel/ui/widget/parts/choice_list.h"

namespace tressel::test {

// Whether `rect` (in `widget`'s coordinates) is shown whole: inside the widget and inside every
// widget that holds it, up to its window.
inline bool shownWhole(const QWidget* widget, QRect rect) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->isVisible() || !w->rect().contains(rect)) return false;
        if (w->isWindow()) return true;
        rect.translate(w->pos());
    }
    return false;
}

// Clicks `face` to open its list (`listOf` gives the open list, null while none is open), turns
// the wheel over the list until entry `index` is in view, and clicks it. The list must open in
// full: `height` high for a list of a fixed height, else showing all its rows. Empty when the
// click reached the entry, else what the user met instead.
inline QString pickEntry(QWidget* face, const std::function<ChoiceList*()>& listOf, int index,
                         std::optional<int> height = std::nullopt) {
    if (!face || !face->isVisible()) return QStringLiteral("no control to open");
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, face->rect().center());
    ChoiceList* list = listOf();
    if (!list) return QStringLiteral("no list opened");
    const int full = height.value_or(int(std::lround(list->contentHeight())));
    if (list->height() != full) return QStringLiteral("the list opens %1 of its %2 px high").arg(list->height()).arg(full);
    if (!shownWhole(list, list->rect())) return QStringLiteral("the list is cut at the edge of its window");
    if (index < 0 || index >= list->count()) return QStringLiteral("the list has %1 entries").arg(list->count());
    QWidget* view = list->viewport();
    for (int turns = 0;; ++turns) {
        const QRect row = list->rowRect(index);
        if (view->rect().contains(row.center()) && shownWhole(view, QRect(row.center(), QSize(1, 1)))) {
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, row.center());
            return QString();
        }
        if (turns > list->count()) return QStringLiteral("entry %1 never comes into view").arg(index);
        // One notch of the wheel: away from the user scrolls up, towards the user down.
        const QPoint centre = view->rect().center();
        const QPoint notch(0, row.center().y() < 0 ? 120 : -120);
        QWheelEvent wheel(QPointF(centre), QPointF(view->mapToGlobal(centre)), QPoint(), notch, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }
}

} // namespace tressel::test
