#pragma once
// Shared pieces of the preview tests: the engine bound on the test thread, a playback control
// that records what the toolbar asks of it, and picture slices placed on the canvas.
#include <QCoro/QCoroTask>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/preview/player_control.h"

namespace tressel::test {

// Plays nothing; start and restart set playing, stop takes a while (as stopping the host's
// player does), then puts the play position where the sound stopped (`stopAt`, when set).
class FakePlayer : public PlayerControl {
public:
    explicit FakePlayer(EditProjectPtr project) : _project(project) {}

    bool isPlaying() const override { return playing; }
    QCoro::Task<> startPlayer() override;
    QCoro::Task<> restartPlayer() override;
    QCoro::Task<> stop() override;

    bool playing = false;
    std::int64_t stopAt = -1;
    std::vector<std::string> calls;

private:
    std::weak_ptr<EditProject> _project;
};

// A picture slice on the project's image track (one undo step, which the caller may clear),
// shown and placed at `centre` with `size` and `rotation`.
EditSlicePtr placeImage(const EditProjectPtr& project, QPointF centre, QSizeF size, double rotation = 0,
                        std::int64_t duration = 5000);

} // namespace tressel::test
