#pragma once
// MessageDialog: the program's one question and notice box.
//
// A title bar with the application icon, the title and a close button; the message beside a
// blue notice icon; and a row of buttons, each closing the box with its own value. Showing it
// completes with the pressed button's value, or with nothing when the box was closed any other
// way (its close button, or the window's dialogs being closed). Return presses the default
// button and Escape the cancelling one (the only button of a notice); a box without a
// cancelling button is closed by Escape with nothing. Callers treat nothing as cancel. A click
// beside the box never closes it. UI thread only.
#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"

class QKeyEvent;
class QLabel;

namespace tressel {

// The box itself, untyped: button i closes it with code i + 1, everything else with 0.
// `defaultButton` and `cancelButton` are indexes into `labels`, -1 for none.
class MessageDialogView : public FramedDialog {
    Q_OBJECT
public:
    MessageDialogView(QSizeF size, const QString& title, const QString& text, const QStringList& labels,
                      Qt::Alignment alignment, QWidget* parent, int defaultButton = 0, int cancelButton = -1);

    // Width of `text` laid out as one line of the message font, lines broken only at "\n".
    static double measureMessage(const QString& text);
    // The message wraps beside its icon when it is at least as wide as the box minus 50
    // (or its width is not a number); otherwise it stands centred on one line.
    static bool wrapsMessage(double textWidth, double boxWidth);

    bool messageWraps() const { return _wraps; }
    QLabel* messageLabel() const { return _message; }
    QList<DialogButton*> buttons() const { return _buttons; }
    DialogTitleBar* titleBar() const { return _titleBar; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogTitleBar* _titleBar;
    QLabel* _message;
    QList<DialogButton*> _buttons;
    bool _wraps;
    int _cancelButton;
};

template <typename T>
struct MessageDialog {
    QSizeF size;
    QString title;
    QString text;
    std::vector<std::pair<QString, T>> buttons;  // in display order
    Qt::Alignment alignment = Qt::AlignRight;     // of the button row
    int defaultButton = 0;                         // pressed by Return; -1 for none
    // Pressed by Escape; -1 for none, which means the only button of a one-button box.
    int cancelButton = -1;

    // Opens the box over the window of `parent` and completes when it closes.
    QCoro::Task<std::optional<T>> show(QWidget* parent) const { return run(parent, *this); }

private:
    // Takes the description by value: the caller's copy may be gone when the box closes.
    static QCoro::Task<std::optional<T>> run(QWidget* parent, MessageDialog dialog) {
        QStringList labels;
        for (const auto& button : dialog.buttons) labels.append(button.first);
        const int cancel = dialog.cancelButton < 0 && labels.size() == 1 ? 0 : dialog.cancelButton;
        auto* view = new MessageDialogView(dialog.size, dialog.title, dialog.text, labels, dialog.alignment, parent,
                                           dialog.defaultButton, cancel);
        auto showing = openDialog(view);
        const int code = co_await showing;
        if (code >= 1 && code <= int(dialog.buttons.size())) co_return dialog.buttons[code - 1].second;
        co_return std::nullopt;
    }
};

} // namespace tressel
