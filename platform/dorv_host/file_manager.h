#pragma once
#include <QString>

namespace dorv {

// Shows `path` selected in the desktop's file manager (D-Bus org.freedesktop.FileManager1
// ShowItems); when no file manager answers, opens the folder that holds it. Returns at once.
// Throws HostError when neither the path nor its folder exists.
void showInFileManager(const QString& path);

} // namespace dorv
