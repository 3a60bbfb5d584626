#pragma once
// The modal dialogs open over one main window, top last, and the way every dialog is opened
// and awaited.
//
// Dialogs are window-modal QDialogs opened with open(); their result arrives through
// `finished`, awaited with QCoro, so no nested event loop ever runs. Each main window has one
// stack; a dialog opened from another dialog joins the stack of the main window below it.
// `closeAll` closes every open dialog from the top down, so an operation such as opening a
// project can clear the screen first. UI thread only.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>

namespace tressel {

class DialogStack : public QObject {
    Q_OBJECT
public:
    // The stack of the main window that `widget` belongs to (created on first use).
    static DialogStack& of(QWidget* widget);
    // The main window of `widget`: its window, or for a dialog the main window below it.
    static QWidget* mainWindowOf(QWidget* widget);

    // Open dialogs, bottom first.
    QList<QDialog*> dialogs() const;
    QDialog* top() const;
    bool isEmpty() const { return dialogs().isEmpty(); }
    // Closes every open dialog with code 0, top first; each awaiting caller receives its "closed" result.
    void closeAll();

    void push(QDialog* dialog);

    // True while a dialog or an open list (an overlay entry) is over the main window of
    // `widget`: the root view then leaves the keyboard focus where it is.
    static bool popupOpen(QWidget* widget);

signals:
    void changed();

private:
    using QObject::QObject;
    QList<QPointer<QDialog>> _dialogs;
};

// The barrier some dialogs lay over the window behind them while they are open.
inline const QColor kHalfBlackBarrier{0, 0, 0, 128};

// Shows `dialog` window-modal over its parent's window, centred there, and completes with its
// result code when it finishes (0 when it is destroyed before). While it is open, `barrier`
// covers the main window below it (a transparent one draws nothing). The dialog is deleted
// after it finished. `dialog` must have a parent widget.
QCoro::Task<int> openDialog(QDialog* dialog, QColor barrier = Qt::transparent);

} // namespace tressel
