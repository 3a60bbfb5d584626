#pragma once
// AppWindow: the editor's one top-level window, as the window manager of the program.
//
// Start-up applies the window options (size, minimum, title, centred) and shows it before the
// root view exists; the root view becomes its content afterwards. While the close guard is on,
// the window's close box only reports closeRequested() and the window stays; with the guard
// off a close closes. Resizes, maximising and restoring are reported to the views that lay
// themselves out after the window's size. User-interface thread only.
#include <QSize>
#include <QWidget>

namespace tressel {

class AppWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{1280, 760};
    static constexpr QSize kMinimumSize{1100, 640};

    explicit AppWindow(QWidget* parent = nullptr);

    // Size, minimum size, title and place on the screen, then shown and given the focus.
    void applyWindowOptions(const QString& title);

    void setPreventClose(bool prevent) { _preventClose = prevent; }
    bool isPreventClose() const { return _preventClose; }

    // The root view, filling the window; the previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

signals:
    void closeRequested();
    void resized();
    void maximized();
    void restored();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool _preventClose = false;
    QWidget* _content = nullptr;
};

} // namespace tressel
