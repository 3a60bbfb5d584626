// Work that the disk refuses or a kill interrupts comes back: a Save into a folder that refuses
// it says so and keeps the project modified, its auto-saves go to the program's own folder and
// are offered after a kill; a recovered project without a file of its own opens untitled; a
// start removes what killed exports left in the last export folder.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <cstdio>

#include "support/child_run.h"
#include "shell_support.h"
#include "tressel/controller/timed_save_controller.h"
#include "tressel/render/export_leftovers.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {
namespace {

using namespace std::chrono_literals;

const S& s() { return S::of(); }

void key(QWidget* target, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, code, modifiers);
    QApplication::sendEvent(target, &event);
}

void ctrlS(QWidget* target) {
    key(target, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(target, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    key(target, QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
    key(target, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

TEST_F(ShellTest, ARefusingFolderLosesNoEditsAcrossAKill) {
    if (const QString works = qEnvironmentVariable("TRESSEL_REFUSING_CHILD"); !works.isEmpty()) {
        // The child run, which this test starts of itself: the project in a folder that refuses
        // writes is opened and edited, Ctrl+S fails with its message, an auto-save lands; then it
        // waits to be killed. It says where its settings file is.
        // The parent looks into the same program folder after the kill.
        qputenv("XDG_DATA_HOME", qgetenv("TRESSEL_CHILD_DATA_HOME"));
        TimedSaveController::instance().setInterval(200ms);
        startApp();
        waitTask(controller()->loadWorks(works));
        ASSERT_EQ(app->worksPath(), works);
        addPicture(QStringLiteral("media/edit.png"));

        ctrlS(editApp);
        MessageDialogView* message = waitForMessage();
        ASSERT_NE(message, nullptr) << "a failed Save says nothing";
        const QStringList lines = text(message).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << text(message).toStdString();
        EXPECT_EQ(lines[0], s().saveFailed());
        EXPECT_EQ(lines[1], QDir::toNativeSeparators(works));
        EXPECT_FALSE(lines[2].trimmed().isEmpty()) << "no reason given";
        press(message, 0);
        EXPECT_TRUE(stack.isChanged()) << "a failed Save marked the project saved";

        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !config->autoSavePath.isEmpty() && QFileInfo::exists(config->autoSavePath) &&
                       readFile(configPath).contains(config->autoSavePath.toUtf8());
            },
            20000))
            << "no auto-save was written";
        std::printf("config %s\nready\n", qPrintable(configPath));
        std::fflush(stdout);
        QTest::qWait(120000);
        return;
    }
    const QString works = writeEmptyProject(QStringLiteral("works/locked/film.orv2"));
    RefusingFolder locked(QFileInfo(works).absolutePath());
    if (!locked.refuses()) GTEST_SKIP() << "no folder can refuse writes here: " << locked.why().toStdString();

    ChildRun child(QStringLiteral("*.ARefusingFolderLosesNoEditsAcrossAKill"),
                   {{QStringLiteral("TRESSEL_REFUSING_CHILD"), works},
                    {QStringLiteral("TRESSEL_CHILD_DATA_HOME"), qEnvironmentVariable("XDG_DATA_HOME")}});
    const bool ready = child.waitUntil([&] { return child.seen(QStringLiteral("ready")); }, 90000);
    child.kill();
    ASSERT_TRUE(ready) << child.output();
    EXPECT_EQ(child.process().exitStatus(), QProcess::CrashExit);
    const QString childConfig = child.value(QStringLiteral("config"));

    // The next start, with the settings the killed run left.
    const auto left = AppConfig::load(childConfig);
    config->autoSavePath = left->autoSavePath;
    config->worksHistory = left->worksHistory;
    ASSERT_FALSE(config->autoSavePath.isEmpty());
    EXPECT_EQ(QFileInfo(config->autoSavePath).absolutePath(), WorksController::fallbackAutoSaveFolder());
    const QString autoSave = config->autoSavePath;

    startApp();
    MessageDialogView* prompt = waitForMessage();
    ASSERT_NE(prompt, nullptr) << "nothing is offered after the kill";
    EXPECT_EQ(text(prompt), s().restartProject(QStringLiteral("~temp_film.orv2")));
    press(prompt, 0); // continue
    // Its folder cannot take it: Save asks where it goes now, proposing its own name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->saveCalls.empty(); }, 10000)) << "no save dialog";
    EXPECT_EQ(dialogs->saveCalls.front().fileName, QStringLiteral("film.orv2"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 10000));
    ASSERT_EQ(resource->materials.size(), 1) << "the edits are gone";
    EXPECT_TRUE(resource->materials.front()->path.endsWith(QStringLiteral("edit.png")));
    EXPECT_TRUE(app->worksPath().isEmpty());
    EXPECT_TRUE(stack.isChanged());
    EXPECT_TRUE(QFileInfo::exists(autoSave)) << "the cancelled Save took the only copy";
    EXPECT_EQ(config->autoSavePath, autoSave);
}

// After a crash of an untitled project, Continue gives back its content as an untitled project
// with unsaved changes: Save asks where it goes, and the auto-save file stays until it is saved.
TEST_F(ShellTest, ARecoveredUntitledProjectOpensUntitledAndModified) {
    const QString autoSave = QDir(QDir::tempPath()).filePath(QStringLiteral("~temp_20261214_093005.orv2"));
    auto other = EditProject::create();
    other->resetScene(640, 360);
    ASSERT_TRUE(writeFile(autoSave, WorksWriter(other, nullptr).writeToBytes()));
    config->autoSavePath = autoSave;

    startApp();
    MessageDialogView* prompt = waitForMessage();
    ASSERT_NE(prompt, nullptr);
    press(prompt, 0); // continue
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->gsScene()->size() == QSizeF(640, 360); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(configPath).contains(autoSave.toUtf8()); }, 5000))
        << "the recovered file is no longer recorded for the next start";
    settle(100);
    EXPECT_TRUE(app->worksPath().isEmpty()) << "the temporary file became the project's file";
    EXPECT_TRUE(stack.isChanged());
    EXPECT_FALSE(config->worksHistory.contains(autoSave)) << "the works page lists the temporary file";
    EXPECT_EQ(config->autoSavePath, autoSave);

    // Save asks where to put it; cancelled, the auto-save file stays.
    ctrlS(editApp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->saveCalls.size() == 1; }, 5000)) << "Save did not ask";
    EXPECT_EQ(dialogs->saveCalls.back().fileName, QStringLiteral("20261214_093005.orv2"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(autoSave));
    EXPECT_TRUE(stack.isChanged());

    const QString chosen = home.file(QStringLiteral("home/kept.orv2"));
    dialogs->saveAnswers = {chosen};
    ctrlS(editApp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->worksPath() == chosen; }, 5000));
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_FALSE(QFileInfo::exists(autoSave)) << "the auto-save file outlived the Save";
    EXPECT_FALSE(stack.isChanged());
}

// A start removes the temporary files of killed exports in the last export folder, and no other
// file: not a finished export, not the file of an export that runs (its lock is held).
TEST_F(ShellTest, AStartRemovesWhatKilledExportsLeftInTheLastExportFolder) {
    const QString folder = home.file(QStringLiteral("home/Videos"));
    const QString killed = home.file(QStringLiteral("home/Videos/~export_killed.mp4"));
    const QString running = home.file(QStringLiteral("home/Videos/~export_running.mp4"));
    const QString finished = home.file(QStringLiteral("home/Videos/export_finished.mp4"));
    const QString other = home.file(QStringLiteral("home/Videos/~notes.txt"));
    for (const QString& file : {killed, running, finished, other}) ASSERT_TRUE(writeFile(file, "data"));
    // As an export that runs holds its file.
    const auto held = ExportFileLock::take(running);
    ASSERT_NE(held, nullptr);
    config->exportDir = folder;

    startApp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(killed); }, 10000)) << "the leftover stays";
    settle(200);
    EXPECT_TRUE(QFileInfo::exists(running)) << "the file of a running export was removed";
    EXPECT_TRUE(QFileInfo::exists(finished));
    EXPECT_TRUE(QFileInfo::exists(other));
}

} // namespace
} // namespace tressel::test
