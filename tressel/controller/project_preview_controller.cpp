#include "tressel/controller/project_preview_controller.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/runtime/thread_latency.h"
#include "tressel/ui/view_model/audio_slice_recorder.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/ui/view_model/edit_record_slice.h"

namespace tressel {

ProjectPreviewController::ProjectPreviewController(std::weak_ptr<EditProject> project) : _project(std::move(project)) {}

ProjectPreviewController::~ProjectPreviewController() = default;

void ProjectPreviewController::_notify() {
    if (auto project = _project.lock()) project->notifyListeners();
}

QCoro::Task<> ProjectPreviewController::startPlayer() {
    if (_isStarting) co_return;
    auto project = _project.lock();
    if (!project) co_return;
    if (_player || _recorder) {
        auto stopping = stop();
        co_await stopping;
    }
    _isStarting = true;

    // The end stop comes 100 ms after the end and only for this player: a playback started
    // again in the meantime is not stopped by the end of the one before.
    auto self = std::make_shared<std::weak_ptr<EditProjectPlayer>>();
    std::weak_ptr<EditProject> weakProject = project;
    auto player = std::make_shared<EditProjectPlayer>(project, [weakProject, self] {
        if (auto project = weakProject.lock()) project->previewController()._onPlayerEnded(self->lock());
    });
    *self = player;

    bool started = false;
    try {
        auto starting = player->start();
        started = co_await starting;
    } catch (const std::exception& e) {
        Logger::loge(QStringLiteral("player start error: ") + QString::fromUtf8(e.what()));
        started = false;
    }
    _isStarting = false;

    if (started) {
        _player = player;
        if (_recordRequested) {
            // A recording was asked for while this playback started: it wins.
            _recordRequested = false;
            detach([project] { return project->previewController().stop(); }, "playback stop");
            co_return;
        }
        startTimer();
    }
    project->notifyListeners();
    if (!started && player->noSoundOutput() && onNoSoundOutput) onNoSoundOutput();
}

QCoro::Task<> ProjectPreviewController::restartPlayer() {
    if (_isStarting) co_return;
    auto project = _project.lock();
    if (!project) co_return;
    if (_player || _recorder) {
        auto stopping = stop();
        co_await stopping;
    }
    project->setPreviewPts(0);
    auto starting = startPlayer();
    co_await starting;
}

QCoro::Task<bool> ProjectPreviewController::startRecord(QString device, std::shared_ptr<EditRecordSlice> slice) {
    if (_isStarting) co_return false;
    auto project = _project.lock();
    if (!project || !slice) co_return false;
    _recordRequested = true;
    if (_player || _recorder) {
        auto stopping = stop();
        co_await stopping;
    }
    _isStarting = true;

    auto recorder = std::make_shared<AudioSliceRecorder>(project, slice);
    recorder->follow = true;
    // The host's own end of the recording goes through stop() here, so the poll ends and undo
    // comes back together.
    std::weak_ptr<EditProject> weakProject = project;
    std::weak_ptr<AudioSliceRecorder> weakRecorder = recorder;
    recorder->onHostStopped = [weakProject, weakRecorder] {
        auto project = weakProject.lock();
        auto stopped = weakRecorder.lock();
        if (!stopped) return;
        if (project && project->previewController()._recorder == stopped) {
            detach([project] { return project->previewController().stop(); }, "recording stop");
        } else {
            detach([stopped] { return stopped->stop(); }, "recording stop");
        }
    };

    bool started = false;
    try {
        auto starting = recorder->start(device);
        started = co_await starting;
    } catch (const std::exception& e) {
        Logger::loge(QStringLiteral("recorder start error ") + QString::fromUtf8(e.what()));
        started = false;
    }
    _isStarting = false;
    if (started) {
        _recorder = recorder;
        startTimer();
    }
    _recordRequested = false;
    project->notifyListeners();
    co_return started;
}

QCoro::Task<> ProjectPreviewController::stop(bool updatePreviewPts) {
    if (_isStarting) co_return;
    auto project = _project.lock();
    auto player = _player;
    auto recorder = _recorder;
    if (!updatePreviewPts) {
        if (player) player->follow = false;
        if (recorder) recorder->follow = false;
    }
    _cancelTimer();

    try {
        if (player) {
            auto stopping = player->stop();
            co_await stopping;
        }
        if (recorder) {
            auto stopping = recorder->stop();
            co_await stopping;
        }
        if (updatePreviewPts) {
            // The last poll, not waited for: the play position lands where the sound stopped and
            // a recording slice gets its final length.
            if (player) detach([player] { return player->updateProgress(); }, "player poll");
            if (recorder) detach([recorder] { return recorder->updateProgress(); }, "recorder poll");
        }
    } catch (const std::exception& e) {
        qWarning() << "preview stop error:" << e.what();
    }

    // A start that came in while this stop waited has put its own player or recorder in place.
    if (_player == player) _player.reset();
    if (_recorder == recorder) _recorder.reset();
    if (project) project->notifyListeners();
}

void ProjectPreviewController::_cancelTimer() {
    if (_endTimer) _endTimer->stop();
    // Later, not now: a stop may come from a listener inside this timer's own tick.
    if (!_timer) return;
    _timer->stop();
    _timer.release()->deleteLater();
}

void ProjectPreviewController::_onPlayerEnded(const std::shared_ptr<EditProjectPlayer>& ended) {
    // Every poll after the end reports it; one timer of the controller's own waits for the stop,
    // so nothing waiting is left behind when the playback is over, and every stop cancels it.
    if (!ended || ended != _player) return;
    if (!_endTimer) {
        _endTimer = std::make_unique<QTimer>();
        _endTimer->setSingleShot(true);
        _endTimer->setInterval(kEndStopDelayMs);
        QObject::connect(_endTimer.get(), &QTimer::timeout, [this] {
            auto project = _project.lock();
            if (project && _player) detach([project] { return project->previewController().stop(); }, "end of playback");
        });
    }
    if (!_endTimer->isActive()) _endTimer->start();
}

void ProjectPreviewController::startTimer() {
    _cancelTimer();
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(kPollMs);
    // Every poll may move the play position by a frame: a coarse timer's slack (up to 5 % of the
    // interval) would let the position fall further behind the sound before it moves.
    _timer->setTimerType(Qt::PreciseTimer);
    // A precise timer is of no use when the woken thread waits behind others for a processor.
    static thread_local const bool shortSlices = requestShortTimeSlices(kPollThreadSlice);
    (void)shortSlices;
    QObject::connect(_timer.get(), &QTimer::timeout, [this] { _poll(); });
    _timer->start();
}

void ProjectPreviewController::_poll() {
    if (auto player = _player) detach([player] { return player->updateProgress(); }, "player poll");
    if (auto recorder = _recorder) {
        detach([recorder] { return recorder->updateProgress(); }, "recorder poll");
        const auto& devices = AudioDeviceEnumerator::instance().devices;
        const bool anyInput = std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.isInput; });
        if (!anyInput) _notify();
    }
}

} // namespace tressel
