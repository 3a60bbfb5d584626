/*
 * Drives a host recorder that writes into one slice's file and carries its progress over to the
 * slice, project and preview. The host recorder exists only once start has created it; before that
 * a poll does nothing. A successful start disables the shared ChangeStack, and stop enables it
 * again.
 */
#include "tressel/ui/view_model/audio_slice_recorder.h"

#include "tressel/embeded_plugin/audio_recorder.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/undo/change_stack.h"

namespace tressel {

AudioSliceRecorder::AudioSliceRecorder(const std::shared_ptr<EditProject>& project,
                                       std::shared_ptr<EditRecordSlice> slice)
    : _project(project), _slice(std::move(slice)) {}

AudioSliceRecorder::~AudioSliceRecorder() = default;

QCoro::Task<bool> AudioSliceRecorder::start(QString device) {
    auto self = shared_from_this();
    std::weak_ptr<AudioSliceRecorder> weak = self;
    // The callback holds a weak pointer, so the host recorder kept in _recorder does not in turn
    // keep this object alive.
    auto creating = AudioRecorder::create([weak] {
        if (auto recorder = weak.lock()) recorder->_hostStopped();
    });
    _recorder = co_await creating;
    auto starting = _recorder->start(device, _slice->path());
    if (co_await starting) {
        ChangeStack::instance().disable();
        co_return true;
    }
    auto recorder = _recorder;
    detach([recorder] { return recorder->stop(); }, "audio recorder stop");
    co_return false;
}

QCoro::Task<> AudioSliceRecorder::updateProgress() {
    auto self = shared_from_this();
    if (!_recorder) co_return; // no length: nothing changes
    auto asking = _recorder->progress();
    const std::int64_t length = co_await asking;
    if (length < 0) co_return;
    // The project may have gone during the wait, so it is locked only now.
    auto project = _project.lock();
    if (!project) co_return;

    // The end is put on the grid, not the length: with start 100 and length 50, 150 is snapped and
    // the duration is the result minus 100.
    const std::int64_t end = frameGridPts(_slice->start() + length);
    _slice->setDuration(end - _slice->start());
    project->updateDuration();
    if (end != project->previewPts() && follow) project->setPreviewPts(end);
    RenderManager::instance().notifyRealTimePreview();
}

QCoro::Task<> AudioSliceRecorder::stop() {
    auto self = shared_from_this();
    // Undo comes back on every way out: a host that fails to stop must not leave the history
    // locked for the rest of the run.
    struct EnableUndo {
        ~EnableUndo() { ChangeStack::instance().enable(); }
    } enableUndo;

    if (auto project = _project.lock()) project->unSelectedAll();
    if (_recorder) {
        auto stopping = _recorder->stop();
        // An exception here skips the file load and the selection below, but undo still comes
        // back.
        co_await stopping;
    }
    auto slice = _slice;
    // The load is detached, so stop finishes without waiting for the file to be read.
    detach([slice] { return slice->loadFile(); }, "recorded file load");
    _slice->setSelected(true);
}

void AudioSliceRecorder::_hostStopped() {
    if (onHostStopped) {
        onHostStopped();
        return;
    }
    detach([self = shared_from_this()] { return self->stop(); }, "audio recorder stop");
}

} // namespace tressel
