#pragma once
// ProjectPreviewController: the one place that starts and stops playback and microphone
// recording of a project.
//
// Every EditProject makes exactly one and keeps it for its life; the controller holds the
// project weakly. It owns at most one EditProjectPlayer or one AudioSliceRecorder at a time,
// polls it every 30 ms, and stops playback 100 ms after the project's end. A start while
// something runs first stops it, so starting playback ends a recording and the other way
// round. After every start and stop it notifies the project's listeners, which is how the
// play and dub buttons learn the state.
//
// Every operation waits on the host between its steps, so other calls arrive in between. While
// a start is under way (isStarting), further starts and stops are ignored and startRecord
// answers false. A recording request (recordRequested, set by the dub action before it
// prepares the recording, and by startRecord) wins over a playback start that is under way:
// that playback is stopped again as soon as it has started.
//
// User-interface thread only. Each operation keeps the project, and so this controller,
// alive until it completes.
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace tressel {

class AudioSliceRecorder;
class EditProject;
class EditProjectPlayer;
class EditRecordSlice;

class ProjectPreviewController {
public:
    static constexpr int kPollMs = 30;
    static constexpr int kEndStopDelayMs = 100;
    // The time slice asked for the thread that polls: a poll more than about 3 ms late moves the
    // play position by two frames, and on a busy machine the default slices of the threads queued
    // before it last longer than that.
    static constexpr std::chrono::microseconds kPollThreadSlice{500};

    explicit ProjectPreviewController(std::weak_ptr<EditProject> project);
    ~ProjectPreviewController();
    ProjectPreviewController(const ProjectPreviewController&) = delete;
    ProjectPreviewController& operator=(const ProjectPreviewController&) = delete;

    // Plays from the project's play position.
    QCoro::Task<> startPlayer();
    // Stops what runs, sets the play position to 0 and plays from there.
    QCoro::Task<> restartPlayer();
    // Records from `device` (an input device id or "default") into the file of `slice`, which
    // the caller made. True when the recording runs.
    QCoro::Task<bool> startRecord(QString device, std::shared_ptr<EditRecordSlice> slice);
    // Stops playback and then recording, waiting for each; with `updatePreviewPts` each sets
    // the play position one last time (a recording slice gets its final length), without it
    // nothing moves the play position any more. Does nothing while a start is under way.
    // Failures of the player and the recorder while stopping are swallowed.
    QCoro::Task<> stop(bool updatePreviewPts = true);
    // (Re)starts the 30 ms poll.
    void startTimer();

    // Called when a playback start fails for want of a sound output; the main view tells the user.
    std::function<void()> onNoSoundOutput;

    bool isStarting() const { return _isStarting; }
    bool recordRequested() const { return _recordRequested; }
    void setRecordRequested(bool requested) { _recordRequested = requested; }
    bool isPlaying() const { return _player != nullptr; }
    bool isRecording() const { return _recorder != nullptr; }
    const std::shared_ptr<EditProjectPlayer>& player() const { return _player; }
    const std::shared_ptr<AudioSliceRecorder>& recorder() const { return _recorder; }

private:
    void _poll();
    void _cancelTimer();
    // The player reached the project's end: it is stopped 100 ms later, if it still plays.
    void _onPlayerEnded(const std::shared_ptr<EditProjectPlayer>& ended);
    void _notify();

    std::weak_ptr<EditProject> _project;
    bool _isStarting = false;
    bool _recordRequested = false;
    std::shared_ptr<EditProjectPlayer> _player;
    std::shared_ptr<AudioSliceRecorder> _recorder;
    std::unique_ptr<QTimer> _timer;
    std::unique_ptr<QTimer> _endTimer;
};

} // namespace tressel
