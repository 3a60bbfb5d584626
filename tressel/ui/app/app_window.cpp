/*
 * Places and shows the top-level window, holds one content widget in a layout without margins, and
 * turns close, resize and state events into signals. While the close guard is set a close is
 * refused and only reported, so whoever listens has to clear the guard and close again.
 */
#include "tressel/ui/app/app_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tressel {

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void AppWindow::applyWindowOptions(const QString& title) {
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);
    setWindowTitle(title);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), kInitialSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void AppWindow::setContent(QWidget* content) {
    if (_content == content) return;
    if (_content) {
        layout()->removeWidget(_content);
        // Deleted at once and not through the event loop, so this must not be called from code
        // running inside the old content.
        delete _content;
    }
    _content = content;
    if (_content) {
        _content->setParent(this);
        layout()->addWidget(_content);
        _content->show();
    }
}

void AppWindow::closeEvent(QCloseEvent* event) {
    if (_preventClose) {
        event->ignore();
        emit closeRequested();
        return;
    }
    QWidget::closeEvent(event);
}

void AppWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void AppWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // restored() needs the maximised flag in the old state, so bringing back a minimised normal
    // window does not emit it.
    if (isMaximized()) emit maximized();
    else if (change->oldState() & Qt::WindowMaximized) emit restored();
}

} // namespace tressel
