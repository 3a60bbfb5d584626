#pragma once
// ProjectPreviewController: playback and recording control of one project.
//
// Every EditProject makes exactly one and keeps it for its life; the controller holds the
// project weakly. It ignores requests while a start of playback or recording is under way.
// Until playback and recording exist there is nothing to start, so stop() only tells the
// project's listeners that the play state settled.
#include <QCoro/QCoroTask>
#include <memory>

namespace tressel {

class EditProject;

class ProjectPreviewController {
public:
    explicit ProjectPreviewController(std::weak_ptr<EditProject> project);

    // Stops playback and then recording, waiting for each; with `updatePreviewPts` each sets
    // the play position one last time. Does nothing while a start is under way. Failures of
    // the player and the recorder while stopping are swallowed.
    QCoro::Task<> stop(bool updatePreviewPts = true);

    bool isStarting() const { return _isStarting; }
    bool stopRequested() const { return _stopRequested; }

private:
    std::weak_ptr<EditProject> _project;
    bool _isStarting = false;
    bool _stopRequested = false;
};

} // namespace tressel
