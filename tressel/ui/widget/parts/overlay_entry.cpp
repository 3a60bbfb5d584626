/*
 * Lays a widget over the anchor's whole top-level window and shows it at once; the content follows
 * through setContent or setFloatingContent. The window's resizes arrive in eventFilter, which
 * refits the layer but leaves the content's rectangle as it was given. A press on the layer runs
 * the callback, and dismiss() ends the entry's use before the event loop deletes it.
 */
#include "tressel/ui/widget/parts/overlay_entry.h"

#include <QMouseEvent>
#include <QPainter>

namespace tressel {

OverlayEntry::OverlayEntry(QWidget* anchor, std::function<void()> onOutsidePress)
    : QWidget(anchor->window()), _window(anchor->window()), _onOutsidePress(std::move(onOutsidePress)) {
    setObjectName(QStringLiteral("tresselOverlayEntry"));
    // The layer starts at the window's (0, 0), so window coordinates given to setContent hold
    // unchanged inside it.
    setGeometry(_window->rect());
    _window->installEventFilter(this);
    raise();
    show();
}

OverlayEntry::~OverlayEntry() {
    if (_window) _window->removeEventFilter(this);
}

void OverlayEntry::setContent(QWidget* content, const QRect& rect) {
    _content = content;
    content->setParent(this);
    content->setGeometry(rect);
    content->show();
}

void OverlayEntry::setFloatingContent(QWidget* content, const QRect& globalRect) {
    // The floating window is made once; a later call moves and refills the same one.
    if (!_floating) {
        // A tool-tip window: no frame, never activated, above its parent window; a child of
        // the entry, so it goes with it.
        _floating = new QWidget(this, Qt::ToolTip | Qt::FramelessWindowHint);
        _floating->setObjectName(QStringLiteral("tresselFloatingList"));
        _floating->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    _content = content;
    content->setParent(_floating);
    content->setGeometry(QRect(QPoint(0, 0), globalRect.size()));
    content->show();
    _floating->setGeometry(globalRect);
    _floating->show();
    _floating->raise();
}

void OverlayEntry::dismiss() {
    if (_dismissed) return;
    // Deletion comes later, so this flag makes a second call harmless and keeps the entry out of
    // entriesOf while it is still a child of the window.
    _dismissed = true;
    _onOutsidePress = nullptr;
    // A window of its own does not hide with its parent widget.
    if (_floating) _floating->hide();
    hide();
    deleteLater();
}

QList<OverlayEntry*> OverlayEntry::entriesOf(const QWidget* window) {
    QList<OverlayEntry*> entries;
    if (!window) return entries;
    for (auto* entry : window->findChildren<OverlayEntry*>(Qt::FindDirectChildrenOnly)) {
        if (!entry->_dismissed) entries.append(entry);
    }
    return entries;
}

void OverlayEntry::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void OverlayEntry::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Copy: the callback usually dismisses this entry.
    if (auto onOutside = _onOutsidePress) onOutside();
}

bool OverlayEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) {
        setGeometry(_window->rect());
        raise();
    }
    // The resize is only watched; the window must still handle it itself.
    return false;
}

} // namespace tressel
