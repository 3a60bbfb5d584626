#include "shell_support.h"

#include <QTest>

#include "model_support.h"
#include "tressel/controller/timed_save_controller.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {

using namespace std::chrono_literals;

void ShellTest::SetUp() {
    ProjectOpsTest::SetUp();
    // The fixture's window becomes the editor's own kind of window.
    window = std::make_unique<AppWindow>();
    window->resize(AppWindow::kInitialSize);
    window->show();

    // The models stay owned by the fixture; the set only lends them to the views.
    models.appModel.reset(app.get());
    models.resource = resource;
    models.subtitles = std::make_unique<AISubtitleModel>();
    models.viewport.reset(viewport.get());
    models.project = project;
    models.appConfig.reset(config.get());
    models.language = std::make_unique<LanguageProvider>();

    services.fileDialogs = dialogs;
    services.isOutputRunning = [this] { return exportRunning; };
    services.cancelExport = [this]() -> QCoro::Task<> {
        calls << "cancel export";
        co_return;
    };
    services.startPreview = [this]() -> QCoro::Task<> {
        calls << "start preview";
        co_return;
    };
    services.stopPreview = [this]() -> QCoro::Task<> {
        calls << "stop preview";
        co_return;
    };
    services.startVersionCheck = [this] { calls << "version check"; };
    services.isPlaybackRunning = [this] { return playing; };
    services.stopPlayback = [this]() -> QCoro::Task<> {
        calls << "stop";
        co_return;
    };
    services.startPlayer = [this]() -> QCoro::Task<> {
        calls << "play";
        co_return;
    };
    services.restartPlayer = [this]() -> QCoro::Task<> {
        calls << "restart";
        co_return;
    };
    // No auto-save tick of its own in the middle of a case.
    TimedSaveController::instance().setInterval(std::chrono::hours(1));
    // The main window layout has its own tests; here the main view holds an empty pane.
    services.makeHome = [](RootModels&, QWidget* parent) { return new QWidget(parent); };
    services.recoveryDelay = 100ms;
    services.openDelay = 50ms;
    services.saveDelay = 20ms;
}

void ShellTest::TearDown() {
    // An operation the test left running ends before the next test may start one.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        if (window) dialogStack().closeAll();
        return !WorksController::isRunning();
    }, 10000)) << "the operation the test left running ends";
    settle(30);
    if (window) appWindow()->setContent(nullptr);
    root = nullptr;
    editApp = nullptr;
    settle(30);
    (void)models.appModel.release();
    (void)models.viewport.release();
    (void)models.appConfig.release();
    models = RootModels{};
    SingleInstanceManager::shutdown();
    ProjectOpsTest::TearDown();
}

EditApp* ShellTest::startApp(const QStringList& args) {
    root = new WindowsApp(models, args, appWindow(), services);
    appWindow()->setContent(root);
    editApp = root->editApp();
    return editApp;
}

void ShellTest::addVideo(std::int64_t duration) {
    stack.add(std::make_shared<AddSliceChange>(project, project->getTypeTracks(EditTrackType::video).at(0),
                                               probe(EditSliceType::video, 0, duration)));
}

void ShellTest::settle(int ms) { QTest::qWait(ms); }

} // namespace tressel::test
