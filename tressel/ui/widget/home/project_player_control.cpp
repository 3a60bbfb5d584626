/*
 * Forwards play, restart and stop requests to the preview controller of a weakly held project.
 * Every call locks the project first and, once it is gone, does nothing or reports that nothing is
 * playing.
 */
#include "tressel/ui/widget/home/project_player_control.h"

#include "tressel/controller/project_preview_controller.h"
#include "tressel/ui/view_model/edit_project.h"

namespace tressel {

ProjectPlayerControl::ProjectPlayerControl(std::weak_ptr<EditProject> project) : _project(std::move(project)) {}

bool ProjectPlayerControl::isPlaying() const {
    auto project = _project.lock();
    if (!project) return false;
    // The reference is valid only while the local `project` pointer is held, so it must not be
    // kept beyond this call.
    const ProjectPreviewController& controller = project->previewController();
    return controller.isPlaying() || controller.isRecording();
}

// Each operation holds the project (and with it the controller) until it has completed.
QCoro::Task<> ProjectPlayerControl::startPlayer() {
    auto project = _project.lock();
    if (!project) co_return;
    // The task is started on the controller and then awaited with `project` still in the coroutine
    // frame.
    auto starting = project->previewController().startPlayer();
    co_await std::move(starting);
}

QCoro::Task<> ProjectPlayerControl::restartPlayer() {
    auto project = _project.lock();
    if (!project) co_return;
    auto restarting = project->previewController().restartPlayer();
    co_await std::move(restarting);
}

QCoro::Task<> ProjectPlayerControl::stop() {
    auto project = _project.lock();
    if (!project) co_return;
    auto stopping = project->previewController().stop();
    co_await std::move(stopping);
}

} // namespace tressel
