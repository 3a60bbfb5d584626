#pragma once
// ProjectPlayerControl: the player toolbar's PlayerControl over the project's own playback
// controller, so the toolbar's buttons start and stop the real playback.
//
// It holds the project weakly: a toolbar that outlives its project does nothing. Playing counts
// while the controller holds a player or a recorder; the controller notifies the project after
// every start and stop. UI thread only.
#include <memory>

#include "tressel/ui/widget/preview/player_control.h"

namespace tressel {

class EditProject;

class ProjectPlayerControl : public PlayerControl {
public:
    explicit ProjectPlayerControl(std::weak_ptr<EditProject> project);

    bool isPlaying() const override;
    QCoro::Task<> startPlayer() override;
    QCoro::Task<> restartPlayer() override;
    QCoro::Task<> stop() override;

private:
    std::weak_ptr<EditProject> _project;
};

} // namespace tressel
