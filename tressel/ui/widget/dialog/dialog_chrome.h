#pragma once
// Pieces shared by the program's frameless dialogs: the white box with its thin black frame,
// the title bar (application icon, title, optional close button) and the Windows-like push
// button of the button rows. UI thread only.
#include <QDialog>
#include <QPushButton>

class QLabel;
class QVBoxLayout;

namespace tressel {

// A frameless dialog drawn as a white box with a thin black frame, of a fixed size.
class FramedDialog : public QDialog {
    Q_OBJECT
public:
    FramedDialog(QSize size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The dialog's main column, inside the 1-pixel frame and without spacing: a 30-pixel title
    // bar whose close button ends the dialog with 0, then, when `divided`, a grey line.
    QVBoxLayout* titledColumn(const QString& title, bool divided = true);
};

// Title bar: `leftGap` pixels, the 18 x 18 application icon, `iconGap` pixels, the title in
// 12-pixel black text, then (when `onClose` is set) a 30 x 30 close button at the right.
class DialogTitleBar : public QWidget {
    Q_OBJECT
public:
    DialogTitleBar(const QString& title, int height, int leftGap, int iconGap, bool closable, QWidget* parent);
    QLabel* titleLabel() const { return _title; }
    QWidget* closeButton() const { return _close; }

signals:
    void closeRequested();

private:
    QLabel* _title;
    QWidget* _close = nullptr;
};

// Grey push button with a blue frame under the pointer and while pressed; at least 80 x 30,
// square corners, 12-pixel black label.
class DialogButton : public QPushButton {
    Q_OBJECT
public:
    DialogButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tressel
