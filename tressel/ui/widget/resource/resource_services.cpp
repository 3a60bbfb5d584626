/*
 * Connects the pages' requests to the real dialogs and file manager, and starts the loading of a
 * project. Showing a file and loading a project are both handed to detach, so the caller gets no
 * result back.
 */
#include "tressel/ui/widget/resource/resource_services.h"

#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/app/works_context.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"

namespace tressel {

ResourceServices ResourceServices::platform() {
    ResourceServices services;
    services.fileDialogs = std::make_shared<QtFileDialogs>();
    services.openProjectFile = [](QWidget* owner) { return openProjectFileDialog(owner); };
    services.showFileInExplorer = [](const QString& path) {
        detach([path] { return EmbededPlatform::instance().showFileInExplorer(path); }, "show in explorer");
    };
    return services;
}

void loadWorksFrom(QWidget* view, RootModels& models, const ResourceServices& services, const QString& path) {
    auto controller = WorksController::create(
        worksContextOf(view->window(), models, services.fileDialogs, services.showFileInExplorer));
    // The lambda keeps its own copies of controller and path, because this function's locals are
    // gone once it returns.
    detach([controller, path] { return controller->loadWorks(path); }, "load works");
}

} // namespace tressel
