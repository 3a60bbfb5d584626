#pragma once
// The context of a project operation asked for by one view of the main window: the
// application's models, the view over whose window the operation's dialogs open, and the
// dialogs and file manager that view's services give (the controller's defaults when empty).
#include <functional>

#include "tressel/controller/works_controller.h"

namespace tressel {

struct RootModels;

WorksContext worksContextOf(QWidget* view, RootModels& models, FileDialogsPtr fileDialogs,
                            std::function<void(const QString&)> showFileInExplorer = {});

} // namespace tressel
