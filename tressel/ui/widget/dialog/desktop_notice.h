#pragma once
// The notice of a page or folder the desktop could not open: a short message over the main
// window naming what was to be opened, so a click on Help, a link or "show in the file manager"
// never ends in nothing visible. Start-up installs it as the one told by openOnDesktop.
#include <QString>
#include <QUrl>

namespace tressel {

void installDesktopOpenNotice();
// "Cannot open ..." in the running language, naming the folder or the address.
QString desktopOpenFailedText(const QUrl& url);

} // namespace tressel
