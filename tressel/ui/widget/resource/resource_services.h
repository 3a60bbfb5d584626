#pragma once
// ResourceServices: what the resource browser's pages ask of the system, so tests answer in
// place of a user: the open dialog of the material import (and the save dialog of the project
// operations the pages start), the open dialog of "Load Project", and the file manager.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "tressel/ui/widget/dialog/file_dialogs.h"

class QWidget;

namespace tressel {

struct RootModels;

struct ResourceServices {
    FileDialogsPtr fileDialogs;
    // One existing project file, nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* owner)> openProjectFile;
    // Shows a file in the file manager.
    std::function<void(const QString& path)> showFileInExplorer;

    // Qt's file dialogs, the menu bar's project open dialog and the host's file manager.
    static ResourceServices platform();
};

// Opens the project file at `path` through a WorksController of the window of `view` (which
// outlives the page that asks), without waiting.
void loadWorksFrom(QWidget* view, RootModels& models, const ResourceServices& services, const QString& path);

} // namespace tressel
