#pragma once
// One entry of a window's overlay: a layer over the whole window that holds a floating child
// (an open list) and closes it when the pointer goes down anywhere else.
//
// The entry is a child widget of the top-level window, kept over the window's contents and
// resized with it. Its own ground is all but transparent (alpha 1/255), so it catches the
// outside press without changing what the window shows. A child that does not fit the window
// (a list below a control near a dialog's edge) floats instead in a frameless window of its
// own above that window, wherever the screen has room; the entry still catches the presses
// beside it in the window. UI thread only.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tressel {

class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    // Adds an entry over the window of `anchor`; `onOutsidePress` runs on a press beside `content`.
    OverlayEntry(QWidget* anchor, std::function<void()> onOutsidePress);
    ~OverlayEntry() override;

    // Places `content` (reparented into the entry) at `rect`, given in window coordinates.
    void setContent(QWidget* content, const QRect& rect);
    // Places `content` (reparented into a frameless window above the entry's window) at
    // `globalRect`, in screen coordinates.
    void setFloatingContent(QWidget* content, const QRect& globalRect);
    QWidget* content() const { return _content; }
    // The window that holds a floating content, null while the content lies in the entry.
    QWidget* floatingWindow() const { return _floating; }

    // Hides the entry at once and deletes it from the event loop, so that it can be removed
    // from inside one of its own event handlers. Forgets the outside-press callback.
    void dismiss();

    // Entries currently over `window` that are not dismissed.
    static QList<OverlayEntry*> entriesOf(const QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _window;
    QPointer<QWidget> _content;
    QPointer<QWidget> _floating;
    std::function<void()> _onOutsidePress;
    bool _dismissed = false;
};

} // namespace tressel
