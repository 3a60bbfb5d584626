/*
 * Asks the file manager over the session bus to select an item, without waiting for the reply. A
 * missing item, a missing bus or a failed call leads to openFolder() instead, which hands the work
 * to the user-interface thread.
 */
#include "platform/dorv_host/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

#include "platform/dorv_host/dorv_host.h"
#include "tressel/runtime/desktop_open.h"
#include "tressel/runtime/ui_call.h"

namespace dorv {

namespace {

void openFolder(const QString& folder) {
    // A desktop without a file manager shows a notice instead of nothing.
    tressel::postToUi([folder] { tressel::openOnDesktop(QUrl::fromLocalFile(folder)); });
}

} // namespace

void showInFileManager(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!info.exists() && !QFileInfo(folder).isDir())
        throw HostError(QStringLiteral("no such file or folder: %1").arg(path));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An item that is gone cannot be selected, but its folder can still be opened.
    if (!info.exists() || !bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // No reply within 3000 ms counts as an error, so the folder opens then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    // The calling thread may have no event loop; the application's thread delivers the finished
    // signal and the deferred delete.
    if (auto* app = QCoreApplication::instance()) watcher->moveToThread(app->thread());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
        if (w->isError()) openFolder(folder);
        w->deleteLater();
    });
}

} // namespace dorv
