/*
 * Runs the editor's root widget from start to close. The constructor fills in services the caller
 * left empty and builds the home view; start() then guards the window, starts the renderer, hooks
 * up auto-save, and offers a recovered project or opens one from the command line. A close request
 * passes through the save prompt, the settings flush and the renderer stop before the window
 * really closes. Key events drive undo, playback, frame steps and saving. Slow work runs as
 * detached coroutines on this thread, so the editor may be gone after each wait, which is why
 * QPointer checks follow them.
 */
#include "tressel/ui/app/edit_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "quelm/gs_view.h"
#include "sorbel/sorbel.h"
#include "tressel/app_config/app_config.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/controller/timed_save_controller.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/generated/l10n.h"
#include "tressel/render/export_leftovers.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/export_state.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/app/works_context.h"
#include "tressel/ui/widget/dialog/export_video_dialog.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/runtime/uncaught_error.h"

namespace tressel {

namespace {

constexpr auto kTempPrefix = "~temp_";
// Space restarts from 0 when the play position is this close to the end.
constexpr std::int64_t kEndMarginMs = 40;

// Removes `path` off the user-interface thread; a failure reaches the uncaught-error receiver.
void deleteFileLater(const QString& path) {
    detach(
        [path]() -> QCoro::Task<> {
            // A file that is already gone counts as removed: remove() fails for it, but the second
            // test then gives true.
            QFuture<bool> removing = QtConcurrent::run([path] { return QFile::remove(path) || !QFileInfo::exists(path); });
            const bool removed = co_await removing;
            if (!removed) throw std::runtime_error("auto-save file not deleted: " + path.toStdString());
        },
        "delete auto-save file");
}

} // namespace

EditAppServices defaultEditAppServices(RootModels& models) {
    EditAppServices s;
    s.fileDialogs = std::make_shared<QtFileDialogs>();
    s.isOutputRunning = [] { return exportRunning(); };
    s.cancelExport = [] { return cancelRunningExport(); };
    s.startPreview = [] { return RenderManager::instance().startPreview(); };
    s.stopPreview = [] { return RenderManager::instance().stopPreview(); };
    // The config is captured as a raw pointer, so the models' config must outlive every call of
    // this function.
    s.startVersionCheck = [config = models.appConfig.get()] {
        auto& client = sorbel::Sorbel::instance();
        client.settings = sorbel::ServiceSettings::fromConfig(*config);
        auto channelId = []() -> QCoro::Task<std::optional<qint64>> {
            auto asking = EmbededPlatform::instance().getChannelId();
            const std::optional<int64_t> id = co_await asking;
            if (!id) co_return std::nullopt;
            co_return qint64(*id);
        };
        detach([channelId] { return sorbel::doVersionCheck(channelId); }, "version check");
    };
    s.makeHome = [](RootModels& models, QWidget* parent) -> QWidget* { return new HomeWidget(models, parent); };
    // The playback services stay bound to the project the models hold at this moment, and only
    // weakly: once it is gone, isPlaybackRunning answers false and the others finish without doing
    // anything.
    std::weak_ptr<EditProject> weak = models.project;
    s.isPlaybackRunning = [weak] {
        const auto project = weak.lock();
        return project && (project->previewController().isPlaying() || project->previewController().isRecording());
    };
    s.stopPlayback = [weak]() -> QCoro::Task<> {
        if (const auto project = weak.lock()) {
            auto stopping = project->previewController().stop();
            co_await stopping;
        }
    };
    s.startPlayer = [weak]() -> QCoro::Task<> {
        if (const auto project = weak.lock()) {
            auto starting = project->previewController().startPlayer();
            co_await starting;
        }
    };
    s.restartPlayer = [weak]() -> QCoro::Task<> {
        if (const auto project = weak.lock()) {
            auto starting = project->previewController().restartPlayer();
            co_await starting;
        }
    };
    return s;
}

EditApp::EditApp(RootModels& models, QStringList args, AppWindow* window, EditAppServices services, QWidget* parent)
    : QWidget(parent), _models(models), _args(std::move(args)), _window(window), _services(std::move(services)) {
    const EditAppServices defaults = defaultEditAppServices(models);
    // Only an empty member takes its default, so a caller can replace one service and keep the
    // rest. The delays are plain values and are not filled here.
    auto fill = [](auto& member, const auto& fallback) {
        if (!member) member = fallback;
    };
    fill(_services.fileDialogs, defaults.fileDialogs);
    fill(_services.isOutputRunning, defaults.isOutputRunning);
    fill(_services.cancelExport, defaults.cancelExport);
    fill(_services.startPreview, defaults.startPreview);
    fill(_services.stopPreview, defaults.stopPreview);
    fill(_services.startVersionCheck, defaults.startVersionCheck);
    fill(_services.makeHome, defaults.makeHome);
    fill(_services.isPlaybackRunning, defaults.isPlaybackRunning);
    fill(_services.stopPlayback, defaults.stopPlayback);
    fill(_services.startPlayer, defaults.startPlayer);
    fill(_services.restartPlayer, defaults.restartPlayer);

    // Lets the editor take the keyboard focus by click or Tab; the return value of onKeyEvent
    // depends on whether it has it.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _home = _services.makeHome(_models, this);
    // makeHome may return null, which leaves the editor without a home view.
    if (_home) layout->addWidget(_home);
}

EditApp::~EditApp() {
    SingleInstanceManager::removeListener(this);
    // These callbacks are cleared only when start() ran, since only start() installs them.
    if (_started) TimedSaveController::instance().onAutoSave = nullptr;
    if (_started && _models.project) _models.project->previewController().onNoSoundOutput = nullptr;
    if (_started && !_rendererStopped) {
        _rendererStopped = true;
        // The function is copied because the detached task may still be running when this object
        // and its services are destroyed. _rendererStopped keeps a renderer that stopRenderer()
        // has already dealt with from being stopped a second time.
        auto stop = _services.stopPreview;
        detach([stop] { return stop(); }, "stop preview");
    }
}

// Builds a new controller for each action. A caller that starts a task captures the returned
// pointer in it, so the controller lives until that task ends.
WorksControllerPtr EditApp::works() {
    return WorksController::create(worksContextOf(this, _models, _services.fileDialogs));
}

void EditApp::start() {
    if (_started) return;
    // Set before any work, so a repeated call returns above, and the destructor knows there are
    // callbacks and a renderer to take down.
    _started = true;
    // Waveform copies unused for long go first; nothing waits for the scan.
    detach([] { return ExtractWavSingleton::instance().checkAndDeleteOldFiles(); }, "wav clean-up");

    // Closing asks first.
    if (_window) {
        // From here a click on the close box arrives as closeRequested(), until stopRenderer()
        // lifts the guard.
        _window->setPreventClose(true);
        connect(_window, &AppWindow::closeRequested, this, &EditApp::onWindowClose);
    }

    // detach keeps the lambda in its own coroutine frame, so the captures stay valid across the
    // wait. Calling such a lambda as a temporary would leave the suspended coroutine reading
    // captures that no longer exist.
    detach([this, self = QPointer<EditApp>(this)]() -> QCoro::Task<> {
        if (!self) co_return;
        auto starting = startRenderer();
        co_await starting;
    }, "start preview");

    // The project exists from here on; the models made it with its 1280x720 canvas.
    Q_ASSERT(_models.project);
    _models.project->previewController().onNoSoundOutput = [self = QPointer<EditApp>(this)] {
        if (self) self->_showNoSoundOutput();
    };

    // Before the service's stop code ends the run, the export is cancelled and a modified
    // project is written to its auto-save file, so the next start offers it back.
    auto& hooks = sorbel::Sorbel::instance().exitHooks;
    hooks.cancelExport = _services.cancelExport;
    // The hook outlives the editor, as the destructor does not clear it; the QPointer turns a late
    // call into a no-op.
    hooks.writeAutoSave = [self = QPointer<EditApp>(this)]() -> QCoro::Task<> {
        if (!self) co_return;
        auto controller = self->works();
        auto saving = controller->autoSaveWorks();
        co_await saving;
    };
    _services.startVersionCheck();

    auto& timer = TimedSaveController::instance();
    timer.onAutoSave = [self = QPointer<EditApp>(this)] {
        if (self) self->_onAutoSaveTimeout();
    };
    timer.start();

    // What killed exports left in the last export folder goes (one listing of that folder, by
    // the export's own temporary name); the file of an export that runs elsewhere stays.
    removeExportLeftovers(_models.appConfig->exportDir.isEmpty() ? ExportVideoDialog::defaultFolder()
                                                                 : _models.appConfig->exportDir);

    // Recovery wins over a project named on the command line. A part file that a killed
    // auto-save left is settled first, so a whole newer one is what is offered.
    WorksController::settleAutoSaveParts(*_models.appConfig);
    const QString autoSave = WorksController::recoverableAutoSave(*_models.appConfig);
    if (!autoSave.isEmpty()) {
        // Recorded before the delay because _delayOpenHistoryWorks() takes the path from the
        // config and not as an argument.
        _models.appConfig->autoSavePath = autoSave;
        // With `this` as the timer's context, Qt drops the call when the editor is destroyed
        // during the delay.
        QTimer::singleShot(_services.recoveryDelay, this, [this] {
            detach([this, self = QPointer<EditApp>(this)]() -> QCoro::Task<> {
                if (!self) co_return;
                auto recovering = _delayOpenHistoryWorks();
                co_await recovering;
            }, "recovery");
        });
    } else if (_isProjectArgument(_args)) {
        _openLater(_args.first());
    }

    SingleInstanceManager::addListener(this);
}

// Only the first argument counts and the suffix is compared with its case: song.orv is a project,
// song.ORV is not.
bool EditApp::_isProjectArgument(const QStringList& args) {
    return !args.isEmpty() && (args.first().endsWith(QStringLiteral(".orv")) || args.first().endsWith(QStringLiteral(".orv2")));
}

void EditApp::_openLater(const QString& path) {
    QTimer::singleShot(_services.openDelay, this, [this, path] {
        auto controller = works();
        detach([controller, path]() -> QCoro::Task<> {
            auto loading = controller->loadWorks(path);
            co_await loading;
            // The outcome is read from the model: the opening is logged only when the model's path
            // is the requested one after the load.
            if (controller->context.appModel->worksPath() == path)
                Logger::writeLog(LogLevel::info, QStringLiteral("project opened: ") + path);
        }, "open project");
    });
}

void EditApp::onSecondInstance(const QStringList& args) {
    if (_isProjectArgument(args)) _openLater(args.first());
}

void EditApp::_showNoSoundOutput() {
    // Once a run: every later Play fails the same way until a device appears, and the editor
    // is meant to stay usable without sound rather than to nag.
    if (_noSoundOutputShown) return;
    // Set before the notice is shown, so a second failure while the dialog is still open does not
    // stack another one on it.
    _noSoundOutputShown = true;
    const S& s = S::of(this);
    const MessageDialog<int> notice{QSizeF(300, 140), s.error(), s.noSoundOutput(), {{s.confirm(), 0}}, Qt::AlignRight};
    QPointer<QWidget> self(this);
    detach([notice, self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto showing = notice.show(self);
        co_await showing;
    }, "no sound output notice");
}

void EditApp::_onAutoSaveTimeout() {
    auto controller = works();
    detach([controller] { return controller->autoSaveWorks(); }, "auto-save");
}

// --- renderer ------------------------------------------------------------------------------

QCoro::Task<> EditApp::startRenderer() {
    auto starting = _services.startPreview();
    co_await starting;
}

QCoro::Task<> EditApp::stopRenderer() {
    QPointer<EditApp> self(this);
    // Set before the first wait, so that the destructor, should it run meanwhile, does not ask for
    // the same stop again.
    _rendererStopped = true;
    // Held by its own shared pointer, because the scene is destroyed after a wait during which the
    // editor may have gone.
    auto project = _models.project;
    auto stopping = _services.stopPreview();
    co_await stopping;
    // The scene and the views go only after the preview has stopped, and they go even when the
    // editor no longer exists; only the window steps below need it.
    if (project && project->gsScene()) project->gsScene()->destroy();
    quelm::GsView::destroyAll();
    if (!self || !_window) co_return;
    // With the guard still on, close() would be refused and would emit closeRequested(), starting
    // the close request over again.
    _window->setPreventClose(false);
    _window->close();
}

QCoro::Task<> EditApp::closeApp() {
    QPointer<EditApp> self(this);
    // The settings are flushed while the window is still open, so a change made by the close
    // request, such as a cleared auto-save path, is included.
    auto flushing = _models.appConfig->flush();
    co_await flushing;
    if (!self) co_return;
    auto stopping = stopRenderer();
    co_await stopping;
}

// --- close request -------------------------------------------------------------------------

void EditApp::onWindowClose() {
    detach([this, self = QPointer<EditApp>(this)]() -> QCoro::Task<> {
        if (!self) co_return;
        auto closing = _closeRequest();
        co_await closing;
    }, "close request");
}

QCoro::Task<> EditApp::_closeRequest() {
    QPointer<EditApp> self(this);
    // While an export runs the request is dropped without a prompt, and the window stays.
    if (_services.isOutputRunning()) co_return;
    if (ChangeStack::instance().isChanged()) {
        // The event loop keeps running while the prompt is open, so another click on the close box
        // can arrive here; it must not open a second prompt.
        if (_closePromptPending) co_return;
        const S& s = S::of(this);
        MessageDialog<int> prompt;
        prompt.size = QSizeF(280, 140);
        prompt.title = s.hint();
        prompt.text = s.titleAskSave();
        prompt.buttons = {{s.save(), 1}, {s.noneSave(), 2}, {s.cancel(), 0}};
        prompt.alignment = Qt::AlignRight;
        prompt.cancelButton = 2;
        _closePromptPending = true;
        auto asking = prompt.show(this);
        const std::optional<int> answer = co_await asking;
        if (!self) co_return;
        _closePromptPending = false;
        // An empty answer differs from both 1 and 2, and so does Cancel's 0: either one leaves the
        // editor open. Past this line `answer` holds a value, so dereferencing it is valid.
        if (answer != 1 && answer != 2) co_return;
        AppConfig& config = *_models.appConfig;
        if (*answer == 2) {
            WorksController::supersedeAutoSaves();
            // The deletion runs detached: closing does not wait for it, and a failure is reported
            // without stopping the close.
            if (!config.autoSavePath.isEmpty()) deleteFileLater(config.autoSavePath);
            config.autoSavePath.clear();
        } else {
            // The auto-save file stays until the project file is safely written: the save
            // removes it itself on success, and a failed or cancelled save keeps it for recovery.
            auto controller = works();
            auto saving = controller->saveWorks();
            const bool saved = co_await saving;
            // A save that returns false ends the request with _closing still unset, so the user
            // can close again later.
            if (!self || !saved) co_return;
        }
    }
    // Two requests can get this far, for example when the box is clicked again during the save
    // above, after the prompt flag was reset. Only the first goes on to stop the renderer.
    if (_closing) co_return;
    _closing = true;
    auto closing = closeApp();
    co_await closing;
}

// --- recovery ------------------------------------------------------------------------------

QCoro::Task<> EditApp::_delayOpenHistoryWorks() {
    QPointer<EditApp> self(this);
    AppConfig& config = *_models.appConfig;
    const QString autoSave = config.autoSavePath;
    // The file may have disappeared during the delay before this call; then there is nothing to
    // offer.
    if (autoSave.isEmpty() || !QFileInfo::exists(autoSave)) co_return;

    const S& s = S::of(this);
    const QFileInfo file(autoSave);
    MessageDialog<int> prompt;
    prompt.size = QSizeF(320, 140);
    prompt.title = s.hint();
    prompt.text = s.restartProject(file.fileName());
    prompt.buttons = {{s.mainContinue(), 1}, {s.discard(), 2}};
    prompt.alignment = Qt::AlignRight;
    auto asking = prompt.show(this);
    const std::optional<int> answer = co_await asking;
    if (!self) co_return;

    // Whether the recorded auto-save stays recorded: it does while it holds a recovered project
    // that is in no project file yet.
    bool keepRecord = false;
    if (answer == 1) {
        try {
            QString name = file.fileName();
            // The project file is looked for beside the auto-save: ~temp_song.orv loses its first
            // 6 characters and gives song.orv in the same folder. A name without the prefix is
            // kept, so worksPath is then the auto-save itself.
            if (name.startsWith(QLatin1String(kTempPrefix))) name = name.mid(int(std::strlen(kTempPrefix)));
            const QString worksPath = file.dir().filePath(name);
            if (QFileInfo::exists(worksPath)) {
                // One rename puts the auto-saved text in place of the project file; there is
                // never a moment without either of them.
                std::error_code error;
                // Going through UTF-16 keeps file names outside ASCII intact whatever narrow
                // encoding the platform uses for paths.
                std::filesystem::rename(std::filesystem::path(autoSave.toStdU16String()),
                                        std::filesystem::path(worksPath.toStdU16String()), error);
                if (error) throw std::runtime_error("replacing " + worksPath.toStdString() + ": " + error.message());
                auto controller = works();
                auto loading = controller->loadWorks(worksPath);
                co_await loading;
            } else {
                // No project file of its own (an untitled project, or one whose folder refused
                // the auto-save): the content comes back untitled and modified, and the
                // auto-save file stays until a Save puts it somewhere.
                auto controller = works();
                auto recovering = controller->recoverWorks(autoSave);
                keepRecord = co_await recovering;
                if (!self) co_return;
                // Both sides are normalised first, so that /a/b/../c and /a/c compare as the same
                // folder.
                const bool refusedFolder =
                    QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(WorksController::fallbackAutoSaveFolder());
                if (keepRecord && refusedFolder) {
                    // Its folder could not take it: ask at once where it goes now.
                    auto saver = works();
                    auto saving = saver->saveWorks();
                    co_await saving;
                }
            }
        } catch (...) {
            // The error goes no further than the log, and the run continues to the config flush
            // below.
            Logger::loge(QStringLiteral("load temp works error: ") + errorText(std::current_exception()));
        }
        if (!self) co_return;
    } else {
        deleteFileLater(autoSave);
    }
    if (!keepRecord) config.autoSavePath.clear();
    auto flushing = config.flush();
    co_await flushing;
}

// --- keys ----------------------------------------------------------------------------------

void EditApp::keyPressEvent(QKeyEvent* event) {
    // An ignored event travels on to the parent widget, an accepted one stops here.
    if (onKeyEvent(event)) event->accept();
    else event->ignore();
}

void EditApp::keyReleaseEvent(QKeyEvent* event) {
    if (onKeyEvent(event)) event->accept();
    else event->ignore();
}

// Tracks Shift and Control, runs the shortcut for the key, and returns whether the editor itself
// holds the focus. The result decides only whether the event is accepted.
bool EditApp::onKeyEvent(QKeyEvent* event) {
    const bool repeat = event->isAutoRepeat();
    // A held key sends repeated events marked as auto-repeat. Leaving them out makes undo, Space
    // or save act once per press, while the arrow keys use downOrRepeat and keep stepping.
    const bool down = event->type() == QEvent::KeyPress && !repeat;
    const bool up = event->type() == QEvent::KeyRelease && !repeat;
    const bool downOrRepeat = event->type() == QEvent::KeyPress;
    const int key = event->key();
    TrackViewportModel& viewport = *_models.viewport;

    if (key == Qt::Key_Shift) {
        if (down) {
            // Shift inverts auto-align while it is held. With the setting on, the press saves true
            // and sets false, and the release puts true back. A second press before a release must
            // not save again, or the inverted value would become the one restored.
            if (!_shiftDown) {
                _savedAutoAlign = viewport.autoAlign();
                viewport.setAutoAlign(!_savedAutoAlign);
                viewport.notifyListeners();
            }
            _shiftDown = true;
        } else if (up) {
            _shiftDown = false;
            viewport.setAutoAlign(_savedAutoAlign);
            viewport.notifyListeners();
        }
    } else if (key == Qt::Key_Control) {
        if (down) {
            // The shortcuts below test this flag and not the event's modifiers, so they rely on
            // Control's press and release both passing through here.
            _ctrlDown = true;
            viewport.setCtrlPressed(true);
        } else if (up) {
            _ctrlDown = false;
            viewport.setCtrlPressed(false);
        }
    }

    if (key != Qt::Key_Control && downOrRepeat) {
        QPointer<EditApp> self(this);
        auto& stack = ChangeStack::instance();
        if (down && key == Qt::Key_Z && _ctrlDown) {
            if (stack.canUndo()) stack.undo();
        } else if (down && key == Qt::Key_Y && _ctrlDown) {
            if (stack.canRedo()) stack.redo();
        } else if (key == Qt::Key_Left) {
            // Captures only the QPointer and goes through it, so the task has no raw pointer to an
            // editor that may be gone.
            detach([self]() -> QCoro::Task<> {
                if (!self) co_return;
                auto stepping = self->_previousFrame();
                co_await stepping;
            }, "previous frame");
        } else if (key == Qt::Key_Right) {
            detach([self]() -> QCoro::Task<> {
                if (!self) co_return;
                auto stepping = self->_nextFrame();
                co_await stepping;
            }, "next frame");
        } else if (down && key == Qt::Key_Space) {
            const EditProject& project = *_models.project;
            if (_services.isPlaybackRunning()) {
                detach(_services.stopPlayback, "stop playback");
            } else if (project.previewPts() + kEndMarginMs < project.duration()) {
                detach(_services.startPlayer, "start playback");
            } else {
                detach(_services.restartPlayer, "restart playback");
            }
        } else if (down && (key == Qt::Key_Return || key == Qt::Key_Enter) && _ctrlDown) {
            // Unlike Space, this restarts whatever the position is and even while playback runs.
            detach(_services.restartPlayer, "restart playback");
        } else if (down && key == Qt::Key_S && _ctrlDown) {
            // The controller is created when the timer fires, so it takes its context after the
            // delay and not at the key press.
            QTimer::singleShot(_services.saveDelay, this, [this] {
                auto controller = works();
                detach([controller]() -> QCoro::Task<> {
                    auto saving = controller->saveWorks();
                    co_await saving;
                }, "save");
            });
        } else if (down && key == Qt::Key_F5) {
            AppModel& app = *_models.appModel;
            app.setPreviewMaximized(!app.previewMaximized());
        }
    }

    // False while a child such as a text field has the focus: the event then goes on to the
    // parent, although the shortcut above has already run.
    return window() && window()->focusWidget() == this;
}

QCoro::Task<> EditApp::_previousFrame() {
    auto project = _models.project;
    // Playback is stopped and waited for first, so the step starts from a position that playback
    // no longer moves. The local `project` keeps the project alive across that wait.
    auto stopping = _services.stopPlayback();
    co_await stopping;
    project->previousFrame();
}

QCoro::Task<> EditApp::_nextFrame() {
    auto project = _models.project;
    auto stopping = _services.stopPlayback();
    co_await stopping;
    project->nextFrame();
}

} // namespace tressel
