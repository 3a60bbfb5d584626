#pragma once
// openOnDesktop: a web page or a folder handed to the desktop's own program (the browser, the
// file manager). A desktop without a program for it makes the open fail; whoever start-up names
// in desktopOpenFailed() is then told (the program shows a short notice in its window), so the
// failure is not heard by the console alone. Tests replace desktopOpener() with one that fails.
// Header only: the host services use it as well as the program. UI thread only.
#include <QDebug>
#include <QDesktopServices>
#include <QUrl>
#include <functional>

namespace tressel {

using DesktopOpener = std::function<bool(const QUrl&)>;

// The opener of the moment: QDesktopServices::openUrl unless replaced.
inline DesktopOpener& desktopOpener() {
    static DesktopOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Told of every open that failed; nothing until one is installed.
inline std::function<void(const QUrl&)>& desktopOpenFailed() {
    static std::function<void(const QUrl&)> told;
    return told;
}

// Whether the desktop took `url`; on a failure the one installed above has been told.
inline bool openOnDesktop(const QUrl& url) {
    const DesktopOpener& opener = desktopOpener();
    if (opener && opener(url)) return true;
    qWarning().noquote() << "the desktop could not open" << url.toString();
    if (const auto& told = desktopOpenFailed()) told(url);
    return false;
}

} // namespace tressel
