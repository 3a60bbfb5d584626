/*
 * Backs the main-window tests with a fixture that builds the view in a real window and answers its
 * service calls itself. services() wires every callback to the fixture's queues, log or fixed
 * answers, and make() hands that set to a new HomeWidget, so a test queues answers, clicks, then
 * reads what was recorded. TearDown undoes this in order: running operations end first, then the
 * window goes, and last the process-wide change history is reset for the next test.
 */
#include "home_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QThreadPool>
#include <QVBoxLayout>

#include "platform/dorv_host/host_services.h"
#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "support/root_models_support.h"
#include "tressel/controller/works_controller.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {
namespace {

// Registered while statics are initialised, so the environment exists before any test runs.
// GoogleTest owns the object; the pointer only gives the call a place to happen.
[[maybe_unused]] auto* const homeEnvironment =
    ::testing::AddGlobalTestEnvironment(new ViewTestEnvironment(HOME_ENGINE, HOME_PLUGIN));

} // namespace

QCoro::Task<std::optional<QString>> AnsweringFileDialogs::saveFile(QWidget*, QString, QString, QString filter,
                                                                   QString) {
    saveFilters << filter;
    std::optional<QString> answer;
    // A cancel can come about in two ways: an empty queue, or a queued nullopt, which also uses up
    // its entry.
    if (!saveAnswers.empty()) {
        answer = saveAnswers.front();
        saveAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> AnsweringFileDialogs::chooseFolder(QWidget*, QString startFolder) {
    folderStarts << startFolder;
    co_return std::nullopt;
}

void HomeTest::SetUp() { makeRootModels(models, home); }

void HomeTest::TearDown() {
    // Stays null in a test that never called make(), and dialogStack() needs a window.
    if (window) {
        // A project operation still running (an Open lets its progress box stand a moment)
        // shows over this window: let it end first.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Closing is repeated on each poll, so a dialog that opens while the operation winds
            // down is closed too.
            dialogStack().closeAll();
            return !WorksController::isRunning();
        }, 5000)) << "the operation the test left running ends";
        settle();
        window.reset();
    }
    settle();
    QThreadPool::globalInstance()->waitForDone(); // settings writes still under way
    ChangeStack::instance().clearHistory();
    ChangeStack::instance().enable();
    // The cast gives null for any other kind of host, which then has no log to flush here.
    if (auto* host = dynamic_cast<dorv::HostServices*>(&EmbededPlatform::instance().host())) host->flushLog();
}

// The callbacks capture `this`, so the returned services must not outlive the fixture.
HomeServices HomeTest::services() {
    HomeServices s;
    s.menubar.fileDialogs = dialogs;
    s.menubar.openProjectFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
        ++log.openAsked;
        std::optional<QString> answer;
        if (!log.openAnswers.empty()) {
            answer = log.openAnswers.front();
            log.openAnswers.pop_front();
        }
        co_return answer;
    };
    s.menubar.showFileInExplorer = [this](const QString& path) { log.shown << path; };
    s.menubar.about.packageInfo = []() -> QCoro::Task<sorbel::ApplicationInfo> {
        co_return sorbel::ApplicationInfo{QStringLiteral("3.2.1"), QDateTime()};
    };
    s.menubar.about.getChannelId = []() -> QCoro::Task<std::optional<qint64>> { co_return std::optional<qint64>(0); };
    s.menubar.about.openUrl = [this](const QUrl& url) { log.urls << url; };
    s.menubar.devices.currentDevices = [] { return QList<AudioDeviceInfo>{}; };
    s.menubar.devices.join = [](AudioDeviceListListener*) {};
    s.menubar.devices.leave = [](AudioDeviceListListener*) {};
    s.menubar.client = &client;
    s.menubar.openExport = [this](QSize canvas, QWidget*) -> QCoro::Task<> {
        log.exports << canvas;
        co_return;
    };
    s.resource.fileDialogs = dialogs;
    // Copies of the same closures, so both places draw on one answer queue and one log.
    s.resource.openProjectFile = s.menubar.openProjectFile;
    s.resource.showFileInExplorer = s.menubar.showFileInExplorer;
    return s;
}

HomeWidget& HomeTest::make(QSize size) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Parented to the window, which deletes it; `view` dangles once the window is reset.
    view = new HomeWidget(models, window.get(), services());
    layout->addWidget(view);
    window->setMinimumSize(1100, 640);
    window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    return *view;
}

void HomeTest::resizeWindow(QSize size) {
    window->resize(size);
    settle();
}

} // namespace tressel::test
