#pragma once
// Opens and closes the list of one list control (combo box, dropdown) in its window's overlay.
//
// The control owns one ChoicePopup. The list is placed once, when it opens, at the control's
// left edge just below it; a press beside the list closes it without a choice; destroying the
// popup (with its control) removes the list at once, so no overlay outlives the control.
//
// In the main window a list lies in the window's overlay; a list without a fixed height stops
// at the window's bottom and scrolls. A dialog is a window of its own, often smaller than its
// lists: a list that does not fit there floats above it, in full below the control where the
// screen has room, else in full above it, else on the roomier side at the height there is,
// scrolling to every entry. UI thread only.
#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>

#include "tressel/ui/widget/parts/choice_list.h"
#include "tressel/ui/widget/parts/overlay_entry.h"

namespace tressel {

class ChoicePopup {
public:
    struct Spec {
        int count = 0;
        double itemHeight = 24;
        double width = 0;                  // list width
        std::optional<double> height;      // fixed list height; all rows (up to the window's bottom) when absent
        int gap = 1;                       // pixels between the control's bottom and the list
        QColor ground = Qt::white;
        ChoiceList::RowPainter paintRow;
        std::function<void(int)> onChosen;
    };

    explicit ChoicePopup(QWidget* control) : _control(control) {}
    ~ChoicePopup();
    ChoicePopup(const ChoicePopup&) = delete;
    ChoicePopup& operator=(const ChoicePopup&) = delete;

    // Opens the list, closing an open one of this control first.
    ChoiceList* open(const Spec& spec);
    // Closes the list (if open) and runs `onClosed`.
    void close();
    bool isOpen() const { return _entry && _list; }
    ChoiceList* list() const { return isOpen() ? _list.data() : nullptr; }

    // Runs after every close, so the control can repaint its closed look.
    std::function<void()> onClosed;

private:
    void removeEntry();
    // Where a floating list of `width` and full height `full` goes, in screen coordinates.
    QRect floatingRect(int width, int full, int gap) const;

    QWidget* _control;
    QPointer<OverlayEntry> _entry;
    QPointer<ChoiceList> _list;
};

} // namespace tressel
