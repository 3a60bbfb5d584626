#pragma once
// AudioSliceRecorder: records narration from a microphone into the file of one recording slice.
//
// The edit toolbar places the slice at the play position and ProjectPreviewController starts,
// polls and stops the recorder. While the host records, each poll grows the slice to the
// recorded length on the frame grid and, while the follow flag is set, moves the play position
// with its end. From a successful start until the stop, undo and redo are refused (edits made
// meanwhile still execute and are recorded). The host can end a recording by itself
// ("onRecordStopped", e.g. when the device vanished); that notice runs onHostStopped, which the
// controller points at its own stop so that polling ends and undo comes back together.
//
// User-interface thread only; held by std::shared_ptr and kept alive across its own awaits.
// Holds the project weakly (the project owns the controller that owns the recorder).
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace tressel {

class AudioRecorder;
class EditProject;
class EditRecordSlice;

class AudioSliceRecorder : public std::enable_shared_from_this<AudioSliceRecorder> {
public:
    AudioSliceRecorder(const std::shared_ptr<EditProject>& project, std::shared_ptr<EditRecordSlice> slice);
    ~AudioSliceRecorder();
    AudioSliceRecorder(const AudioSliceRecorder&) = delete;
    AudioSliceRecorder& operator=(const AudioSliceRecorder&) = delete;

    // Starts the host recorder on `device` (an input device id or "default") into the slice's
    // file. On success undo is refused and the answer is true; otherwise the host recorder is
    // stopped without waiting and the answer is false. Host errors reach the caller.
    QCoro::Task<bool> start(QString device);
    // One poll: the slice's length, the project's duration and the play position from the
    // recorded length; nothing while the host has no answer.
    QCoro::Task<> updateProgress();
    // Stops the host recorder, starts reading the recorded file into the slice, selects the
    // slice alone and lets undo work again (also when stopping the host failed). Stopping twice
    // leaves the same state.
    QCoro::Task<> stop();

    // Whether polls move the play position.
    bool follow = false;
    // Runs for the host's notice that it stopped recording; without it the recorder stops itself.
    std::function<void()> onHostStopped;

    const std::shared_ptr<EditRecordSlice>& slice() const { return _slice; }
    const std::shared_ptr<AudioRecorder>& recorder() const { return _recorder; }

private:
    void _hostStopped();

    std::weak_ptr<EditProject> _project;
    std::shared_ptr<EditRecordSlice> _slice;
    std::shared_ptr<AudioRecorder> _recorder;
};

} // namespace tressel
