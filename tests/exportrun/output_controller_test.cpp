// Export control on the user-interface thread: Done while frames are still written cancels and
// leaves a shorter file that plays, with the preview running again; a failed export shows the
// error instead of a finished file; a second export while one runs is dropped; a step that
// fails restores the preview and clears the guard.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "export_support.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/controller/output_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"
#include "tressel/ui/widget/dialog/message_dialog.h"

namespace tressel::test {
namespace {

// Slows every frame down so that the test can act while the export runs.
class SlowFrames : public OutputProbe {
public:
    // The count goes up before the sleep, so a test waiting on `frames` wakes as soon as a frame
    // is reported, not 15 ms later.
    void onFrame(int) override {
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // Atomic because the test polls it from the interface thread while the export is counting.
    std::atomic<int> frames{0};
};

// Makes the export fail at its first step: the exception leaves onStart, so the controller has to
// recover without any frame having been reported.
class DiesAtStart : public OutputProbe {
public:
    void onStart() override { throw std::runtime_error("cannot start"); }
};

// The tests share the RenderManager singleton and the static export guard, so what one leaves
// behind would reach the next. The output options are therefore reset both before and after a
// test, which also lets go of its probe.
class OutputControl : public ::testing::Test {
protected:
    void SetUp() override {
        installTexts();
        view.resize(400, 300);
        view.show();
        RenderManager::instance().outputOptions = {};
    }
    // The order matters: dialogs close first, then the output stops, and the preview is stopped
    // after it because a finished export starts the preview again. The guard is checked last, when
    // nothing should hold it any more.
    void TearDown() override {
        DialogStack::of(&view).closeAll();
        runTask(RenderManager::instance().stopOutput());
        runTask(RenderManager::instance().stopPreview());
        RenderManager::instance().outputOptions = {};
        EXPECT_FALSE(OutputController::isExportRunning());
    }

    // Builds a controller on the fixture's view. Instead of opening a file manager it appends the
    // path to `shown`, so the tests can tell whether a file was presented as a result. The
    // callback captures the fixture, which must outlive the controller's use of it.
    std::shared_ptr<OutputController> controller(EditProjectPtr project) {
        OutputContext context;
        context.view = &view;
        context.project = std::move(project);
        context.showFileInExplorer = [this](const QString& path) { shown.append(path); };
        context.minimizeWindow = [] {};
        return OutputController::create(std::move(context));
    }

    // Size and frame rate match the fixture project's 320x240 canvas and 30 fps clip, so frame
    // counts follow from the length: 6 s gives 180 frames. Fields not set here keep their
    // defaults.
    OutputOption option(const QString& path, std::int64_t duration) {
        OutputOption o;
        o.path = path;
        o.width = 320;
        o.height = 240;
        o.frameRate = 30;
        o.duration = duration;
        return o;
    }

    // Starts the export without waiting; `ended` turns true when exportVideo completes.
    void begin(const std::shared_ptr<OutputController>& c, OutputOption o, bool& ended) {
        // The lambda captures nothing and takes parameters instead: a coroutine copies its
        // parameters into its frame, while captures would die with the temporary lambda at the
        // first suspension. The copied `c` keeps the controller alive until the export ends.
        // `ended` stays a reference, so the caller's flag has to outlive the export; it remains
        // false if exportVideo throws.
        [](std::shared_ptr<OutputController> c, OutputOption o, bool& ended) -> QCoro::Task<> {
            auto task = c->exportVideo(std::move(o));
            co_await task;
            ended = true;
        }(c, std::move(o), ended);
    }

    // Finds the button by its translated text, taken from the same dialog, so it works in
    // whichever language is installed. A failed ASSERT or FAIL here returns from this helper
    // alone; the calling test goes on.
    void pressDone(ExportProgressDialog* dialog) {
        ASSERT_TRUE(dialog);
        for (auto* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == S::of(dialog).complete()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no Done button";
    }

    // A thread object by itself is not enough: it must have been started and must not have exited
    // yet. During an export the pointer is null, which the first test checks.
    bool previewRunsAgain() {
        auto& preview = RenderManager::instance().previewThread();
        return preview && preview->isStarted() && !preview->hasExited();
    }

    TempHome home;
    QWidget view;
    // Paths handed to showFileInExplorer, in order; empty when no file was presented.
    QStringList shown;
};

TEST_F(OutputControl, DoneWhileWritingCancelsAndLeavesAShorterPlayableFile) {
    auto probe = std::make_shared<SlowFrames>();
    RenderManager::instance().outputOptions.probe = probe;
    // Six seconds are 180 frames, and at 15 ms of added sleep they take at least 2.7 s, which
    // leaves time to press Done after the twentieth.
    auto project = fixtureProject(6);
    const QString path = home.file(QStringLiteral("cut.mp4"));
    auto c = controller(project);
    bool ended = false;
    begin(c, option(path, project->duration()), ended);

    // qWaitFor keeps the event loop turning, which the controller's coroutine and the dialog need;
    // a blocking wait would stall them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->frames >= 20; }, 60000));
    EXPECT_TRUE(OutputController::isExportRunning());
    EXPECT_TRUE(RenderManager::instance().isOutputRunning());
    EXPECT_FALSE(RenderManager::instance().previewThread()) << "the preview runs during the export";
    ExportProgressDialog* dialog = c->progressDialog();
    // Counted frames do not mean that the dialog has shown them yet, so its own progress is
    // awaited before Done is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->progress() > 0; }, 5000));
    pressDone(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));

    // A cancelled export counts as finished and not as failed; what marks it as cut is `current`
    // stopping short of `total`.
    const OutputProgress last = RenderManager::instance().latestProgress();
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.failed);
    EXPECT_GT(last.current, 0);
    EXPECT_LT(last.current, last.total);
    EXPECT_FALSE(c->failed());
    const MediaReport report = inspect(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.videoCodec, QStringLiteral("h264"));
    EXPECT_GE(report.videoFrames, 20);
    EXPECT_LT(report.videoFrames, 180);
    // `current` is in microseconds, and the file may differ from it by one frame at 30 fps plus
    // rounding. If it stopped at 1000000, a video of about 0.967 to 1.033 s passes.
    EXPECT_NEAR(report.videoDuration, double(last.current) / 1e6, 1.0 / 30 + 1e-6);
    EXPECT_GT(report.audioSamples, 0);

    EXPECT_FALSE(RenderManager::instance().isOutputRunning());
    EXPECT_TRUE(previewRunsAgain());
    EXPECT_FALSE(OutputController::isExportRunning());
    EXPECT_EQ(c->progressDialog(), nullptr);
    EXPECT_EQ(shown, QStringList{path});
    // The pattern also matches the temporary name "~export_cut.mp4", and hidden files are
    // included, so a leftover of the writing would show up in this list.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*cut*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("cut.mp4")})
        << "the cut file is under its final name and nothing else is left";
}

TEST_F(OutputControl, AFailedExportShowsTheErrorAndNoFinishedFile) {
    auto project = fixtureProject(2);
    const QString path = home.file(QStringLiteral("full.mp4"));
    // The file being written lies under the temporary name until it is whole.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), home.file(QStringLiteral("~export_full.mp4"))));
    // /dev/full opens normally but answers writes with "no space left on device", so the export
    // gets as far as writing before it fails.
    auto c = controller(project);
    bool ended = false;
    begin(c, option(path, project->duration()), ended);

    ASSERT_TRUE(QTest::qWaitFor([&] { return c->progressDialog() != nullptr; }, 30000));
    ExportProgressDialog* dialog = c->progressDialog();
    // The failure is awaited in the dialog, which must still be open to show it; Done is then
    // pressed as a user would to dismiss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->failed(); }, 60000));
    EXPECT_EQ(dialog->shownTimeText(), S::of(dialog).error());
    pressDone(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));

    EXPECT_TRUE(c->failed());
    EXPECT_TRUE(shown.isEmpty()) << "a broken file is shown as a result";
    EXPECT_FALSE(QFileInfo::exists(path)) << "a broken file has the final name";
    EXPECT_TRUE(previewRunsAgain());
    EXPECT_FALSE(OutputController::isExportRunning());
}

TEST_F(OutputControl, ASecondExportWhileOneRunsIsDropped) {
    auto probe = std::make_shared<SlowFrames>();
    RenderManager::instance().outputOptions.probe = probe;
    auto project = fixtureProject(6);
    const QString first = home.file(QStringLiteral("first.mp4"));
    const QString second = home.file(QStringLiteral("second.mp4"));
    auto a = controller(project);
    bool endedA = false;
    begin(a, option(first, project->duration()), endedA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->frames >= 2; }, 60000));
    // Kept to compare later: a second export that got through would have put another thread in its
    // place.
    const auto thread = RenderManager::instance().outputThread();

    auto b = controller(project);
    bool endedB = false;
    begin(b, option(second, project->duration()), endedB);
    // Checked with no event loop turn in between. The coroutine in begin() runs at once up to its
    // first suspension, so `endedB` can be true here only if exportVideo returned without waiting
    // for the first export.
    EXPECT_TRUE(endedB) << "the second request waited";
    EXPECT_EQ(RenderManager::instance().outputThread(), thread);
    EXPECT_EQ(b->progressDialog(), nullptr);
    EXPECT_TRUE(OutputController::isExportRunning());

    a->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedA; }, 60000));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(shown, QStringList{first});
}

TEST_F(OutputControl, AFailedStepRestoresThePreviewAndClearsTheGuard) {
    RenderManager::instance().outputOptions.probe = std::make_shared<DiesAtStart>();
    auto project = fixtureProject(2);
    auto c = controller(project);
    bool ended = false;
    begin(c, option(home.file(QStringLiteral("never.mp4")), project->duration()), ended);
    // No button is pressed in this test: a failure at the start has to complete exportVideo by
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));

    EXPECT_TRUE(c->failed());
    EXPECT_FALSE(OutputController::isExportRunning());
    EXPECT_FALSE(RenderManager::instance().isOutputRunning());
    EXPECT_TRUE(previewRunsAgain());
    EXPECT_TRUE(shown.isEmpty());
    // The notice is awaited separately because it may appear after exportVideo has completed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<MessageDialogView*>(DialogStack::of(&view).top()); }, 5000));
    auto* notice = qobject_cast<MessageDialogView*>(DialogStack::of(&view).top());
    EXPECT_EQ(notice->messageLabel()->text(), S::of(&view).error());

    // The guard is free: the next export runs.
    RenderManager::instance().outputOptions = {};
    DialogStack::of(&view).closeAll();
    auto next = controller(project);
    bool nextEnded = false;
    const QString path = home.file(QStringLiteral("next.mp4"));
    begin(next, option(path, project->duration()), nextEnded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->progressDialog() != nullptr; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RenderManager::instance().latestProgress().finished; }, 60000));
    // Called only once the output reports finished, so the export is not cut short as it is when
    // finish() comes during writing.
    next->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextEnded; }, 30000));
    EXPECT_FALSE(next->failed());
    EXPECT_EQ(shown, QStringList{path});
}

} // namespace
} // namespace tressel::test
