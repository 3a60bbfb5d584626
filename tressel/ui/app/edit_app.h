#pragma once
// EditApp: the main view. It starts what runs for the whole session (the preview render
// thread, the version check, auto-save, the recovery of an auto-saved project or the opening of
// a project named on the command line, the second-instance listener, the clean-up of what
// killed exports left in the last export folder), owns the
// application-wide keys, and runs the close prompt and the close sequence. Its content is the
// main window layout.
//
// The keys reach it when it or a view inside it has the focus and no inner view took them
// first; when it holds the focus itself, no other view sees them afterwards.
//
// Guards: one close prompt at a time, and a closing flag so the close sequence runs once.
// Project operations go through a WorksController made for this view, which runs one at a
// time in the whole program. User-interface thread only; every timer and await resumes there.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "tressel/controller/works_controller.h"
#include "tressel/ui/app/single_instance_manager.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

class QKeyEvent;

namespace tressel {

class AppWindow;
struct RootModels;

// What the main view reaches outside itself. Every member has the program's own default
// (see defaultEditAppServices); tests replace single members.
struct EditAppServices {
    FileDialogsPtr fileDialogs;
    // Whether an export runs: a close request is ignored then.
    std::function<bool()> isOutputRunning;
    // Cancels a running export and waits for its end (before the service's stop ends the run).
    std::function<QCoro::Task<>()> cancelExport;
    std::function<QCoro::Task<>()> startPreview;
    std::function<QCoro::Task<>()> stopPreview;
    // Starts the version check without waiting for it.
    std::function<void()> startVersionCheck;
    // The main window layout over the models.
    std::function<QWidget*(RootModels& models, QWidget* parent)> makeHome;

    // Playback as the keys drive it; by default the project's ProjectPreviewController.
    std::function<bool()> isPlaybackRunning;
    std::function<QCoro::Task<>()> stopPlayback;
    std::function<QCoro::Task<>()> startPlayer;
    std::function<QCoro::Task<>()> restartPlayer;

    std::chrono::milliseconds recoveryDelay{3000};
    std::chrono::milliseconds openDelay{1000};
    std::chrono::milliseconds saveDelay{100};
};

class EditApp : public QWidget, public SingleInstanceListener {
    Q_OBJECT
public:
    EditApp(RootModels& models, QStringList args, AppWindow* window, EditAppServices services = {},
            QWidget* parent = nullptr);
    ~EditApp() override;

    // The start of the main view (nothing here is awaited).
    void start();

    // The application keys; true when dispatch stops here.
    bool onKeyEvent(QKeyEvent* event);
    // The window's close box.
    void onWindowClose();
    void onSecondInstance(const QStringList& args) override;

    // AppConfig's flush, then the renderer's stop and the window's close.
    QCoro::Task<> closeApp();
    QCoro::Task<> startRenderer();
    QCoro::Task<> stopRenderer();

    bool isClosing() const { return _closing; }
    bool closePromptPending() const { return _closePromptPending; }
    bool isCtrlDown() const { return _ctrlDown; }
    bool isShiftDown() const { return _shiftDown; }
    QWidget* home() const { return _home; }
    const EditAppServices& services() const { return _services; }

    // A WorksController for this view.
    WorksControllerPtr works();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> _closeRequest();
    QCoro::Task<> _delayOpenHistoryWorks();
    QCoro::Task<> _nextFrame();
    QCoro::Task<> _previousFrame();
    void _onAutoSaveTimeout();
    // Tells the user, once, that playback found no sound output.
    void _showNoSoundOutput();
    void _openLater(const QString& path);
    static bool _isProjectArgument(const QStringList& args);

    RootModels& _models;
    QStringList _args;
    QPointer<AppWindow> _window;
    EditAppServices _services;
    QWidget* _home = nullptr;

    bool _started = false;
    bool _rendererStopped = false;
    bool _closing = false;
    bool _closePromptPending = false;
    bool _ctrlDown = false;
    bool _shiftDown = false;
    bool _savedAutoAlign = false;
    bool _noSoundOutputShown = false;
};

// The program's own services for a main view over `models`.
EditAppServices defaultEditAppServices(RootModels& models);

} // namespace tressel
