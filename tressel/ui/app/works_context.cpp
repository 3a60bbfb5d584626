/*
 * Bundles the root models and one view's services into the context that a project operation
 * receives.
 */
#include "tressel/ui/app/works_context.h"

#include "tressel/ui/app/root_models.h"

namespace tressel {

WorksContext worksContextOf(QWidget* view, RootModels& models, FileDialogsPtr fileDialogs,
                            std::function<void(const QString&)> showFileInExplorer) {
    WorksContext context;
    context.view = view;
    // The pointers taken with get() own nothing, so the models must outlive the context.
    context.appModel = models.appModel.get();
    context.appConfig = models.appConfig.get();
    context.resource = models.resource;
    context.project = models.project;
    context.viewport = models.viewport.get();
    context.fileDialogs = std::move(fileDialogs);
    context.showFileInExplorer = std::move(showFileInExplorer);
    return context;
}

} // namespace tressel
