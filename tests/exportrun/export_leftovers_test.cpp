// A killed export leaves its "~export_<name>" file behind; the next export into that folder
// removes it, while the file of the export that runs stays whatever clean-up comes meanwhile.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <thread>

#include "support/child_run.h"
#include "export_support.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/controller/output_controller.h"
#include "tressel/render/export_leftovers.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"

namespace tressel::test {
namespace {

class SlowFrames : public OutputProbe {
public:
    void onFrame(int) override {
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    std::atomic<int> frames{0};
};

class ExportLeftovers : public ::testing::Test {
protected:
    void SetUp() override {
        installTexts();
        view.resize(400, 300);
        view.show();
        RenderManager::instance().outputOptions = {};
    }
    void TearDown() override {
        DialogStack::of(&view).closeAll();
        runTask(RenderManager::instance().stopOutput());
        runTask(RenderManager::instance().stopPreview());
        RenderManager::instance().outputOptions = {};
    }

    // Starts a slowed export of a 6 s project to `path` without waiting; `ended` turns true at its end.
    std::shared_ptr<OutputController> begin(const QString& path, bool& ended) {
        RenderManager::instance().outputOptions.probe = probe;
        auto project = fixtureProject(6);
        OutputContext context;
        context.view = &view;
        context.project = project;
        context.showFileInExplorer = [](const QString&) {};
        context.minimizeWindow = [] {};
        auto controller = OutputController::create(std::move(context));
        OutputOption option;
        option.path = path;
        option.width = 320;
        option.height = 240;
        option.frameRate = 30;
        option.duration = project->duration();
        [](std::shared_ptr<OutputController> c, OutputOption o, bool& ended) -> QCoro::Task<> {
            auto task = c->exportVideo(std::move(o));
            co_await task;
            ended = true;
        }(controller, option, ended);
        return controller;
    }

    TempHome home;
    QWidget view;
    std::shared_ptr<SlowFrames> probe = std::make_shared<SlowFrames>();
};

TEST_F(ExportLeftovers, AKilledExportsFileGoesWithTheNextExportIntoItsFolder) {
    if (const QString folder = qEnvironmentVariable("TRESSEL_EXPORT_CHILD"); !folder.isEmpty()) {
        // The child run, which this test starts of itself: an export into the folder it is given,
        // which says when its frames are being written and then goes on until it is killed.
        bool ended = false;
        auto controller = begin(QDir(folder).filePath(QStringLiteral("killed.mp4")), ended);
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe->frames >= 5; }, 60000));
        std::printf("writing\n");
        std::fflush(stdout);
        QTest::qWait(120000);
        return;
    }
    const QString folder = home.file(QStringLiteral("home/Videos"));
    QDir().mkpath(folder);
    ChildRun child(QStringLiteral("*.AKilledExportsFileGoesWithTheNextExportIntoItsFolder"),
                   {{QStringLiteral("TRESSEL_EXPORT_CHILD"), folder}});
    const bool writing = child.waitUntil([&] { return child.seen(QStringLiteral("writing")); }, 120000);
    child.kill();
    ASSERT_TRUE(writing) << child.output();
    const QString killed = QDir(folder).filePath(QStringLiteral("~export_killed.mp4"));
    ASSERT_TRUE(QFileInfo::exists(killed)) << "the killed export left nothing to clean";
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("killed.mp4"))));

    // The next export into the folder.
    bool ended = false;
    const QString path = QDir(folder).filePath(QStringLiteral("next.mp4"));
    auto controller = begin(path, ended);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->frames >= 5; }, 60000));
    EXPECT_FALSE(QFileInfo::exists(killed)) << "the killed export's file stays for good";
    const QString running = exportTemporaryPathOf(path);
    ASSERT_TRUE(QFileInfo::exists(running));
    // A clean-up while it runs (another start, another export) leaves the running export's file.
    EXPECT_EQ(removeExportLeftovers(folder), 0);
    EXPECT_TRUE(QFileInfo::exists(running)) << "the file of a running export was removed";

    controller->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    EXPECT_FALSE(controller->failed());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("next.mp4")});
}

} // namespace
} // namespace tressel::test
