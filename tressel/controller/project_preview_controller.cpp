#include "tressel/controller/project_preview_controller.h"

#include "tressel/ui/view_model/edit_project.h"

namespace tressel {

ProjectPreviewController::ProjectPreviewController(std::weak_ptr<EditProject> project) : _project(std::move(project)) {}

QCoro::Task<> ProjectPreviewController::stop(bool updatePreviewPts) {
    Q_UNUSED(updatePreviewPts);
    if (_isStarting) co_return;
    if (auto project = _project.lock()) project->notifyListeners();
}

} // namespace tressel
