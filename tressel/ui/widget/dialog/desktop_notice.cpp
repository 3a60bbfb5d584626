/*
 * Turns a failed desktop open into a short message over the main window. Installing stores
 * showNotice in the hook behind desktopOpenFailed(); a call through it finds an owner window,
 * words the text from the URL and starts a one-button dialog. With no window or no language
 * strings at hand it returns without showing anything.
 */
#include "tressel/ui/widget/dialog/desktop_notice.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/desktop_open.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

namespace {

// The window the notice belongs to: the active one's main window, else the first shown one.
QWidget* noticeOwner() {
    if (QWidget* active = QApplication::activeWindow()) return DialogStack::mainWindowOf(active);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window && !qobject_cast<QDialog*>(widget)) return widget;
    }
    return nullptr;
}

void showNotice(const QUrl& url) {
    QPointer<QWidget> owner(noticeOwner());
    if (!owner) return;
    const S* s = S::maybeOf(owner);
    if (!s) return;
    const QString text = desktopOpenFailedText(url);
    const double width = QFontMetricsF(style::uiFont(12)).horizontalAdvance(text);
    // The box grows with its text: a 400-pixel line gives a width of 520, while a 100-pixel one
    // stays at the 280 minimum.
    const MessageDialog<int> dialog{QSizeF(std::max(280.0, width + 120), 140), s->hint(), text, {{s->confirm(), 0}}};
    // Both captures are copies, so the lambda refers to nothing on this stack frame.
    detach([dialog, owner] { return dialog.show(owner); }, "desktop open notice");
}

} // namespace

QString desktopOpenFailedText(const QUrl& url) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return LanguageProvider::isEnglish() ? QStringLiteral("Cannot open ") + target : QStringLiteral("无法打开 ") + target;
}

void installDesktopOpenNotice() { desktopOpenFailed() = showNotice; }

} // namespace tressel
