// The main view: what its start sets going, the application keys, the close prompt and close
// sequence, the recovery prompt, and projects named on the command line or by a later instance.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "shell_support.h"
#include "sorbel/sorbel.h"
#include "support/fake_dorv_host.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/controller/timed_save_controller.h"
#include "tressel/ui/app/single_instance_manager.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {
namespace {

using namespace std::chrono_literals;
using ::testing::Return;

const S& s() { return S::of(); }

// Sends one key event straight to the main view; true when it was accepted there.
bool sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool repeat = false) {
    QKeyEvent event(type, key, modifiers, QString(), repeat);
    // sendEvent delivers before it returns, so the accepted flag already holds the receiver's
    // verdict. The focus plays no part in where the event goes first.
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}
bool keyDown(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    return sendKey(target, QEvent::KeyPress, key, modifiers, repeat);
}
void keyUp(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendKey(target, QEvent::KeyRelease, key, modifiers);
}
// Plays the whole chord in keyboard order: Control down, key down, key up, Control up. The closing
// release leaves no Ctrl state behind for the next step of a test.
void ctrl(QWidget* target, int key) {
    keyDown(target, Qt::Key_Control, Qt::ControlModifier);
    keyDown(target, key, Qt::ControlModifier);
    keyUp(target, key, Qt::ControlModifier);
    keyUp(target, Qt::Key_Control);
}

// --- start ---------------------------------------------------------------------------------

TEST_F(ShellTest, PlayWithoutASoundOutputSaysSoOnceInTheRunningLanguage) {
    for (const QString& code : {QStringLiteral("zh"), QStringLiteral("en")}) {
        SCOPED_TRACE(code.toStdString());
        useLanguage(code);
        ScopedFakeHost host; // a machine without a sound output: no audio player can be made
        ON_CALL(*host, createAudioPlayer()).WillByDefault(Return(0));
        startApp();
        ProjectPreviewController& controller = project->previewController();
        waitTask(controller.startPlayer());
        MessageDialogView* notice = waitForMessage();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(text(notice), s().noSoundOutput());
        EXPECT_EQ(notice->titleBar()->titleLabel()->text(), s().error());
        EXPECT_EQ(labels(notice), QStringList{s().confirm()});
        EXPECT_FALSE(controller.isPlaying());
        const QImage shot = notice->grab().toImage();
        const QRect message(notice->messageLabel()->mapTo(notice, QPoint(0, 0)), notice->messageLabel()->size());
        // Compares the ink inside the label's rectangle with the ink of the whole text, so a
        // cut-off line would fall short. The five percent leaves room for small rendering
        // differences.
        EXPECT_GE(inkIn(shot, message), 0.95 * inkOfWholeText(text(notice))) << "the message is shown whole";

        // The key below goes to whatever widget has the focus, and that pointer is null until the
        // notice's window has taken it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return QApplication::focusWidget() && QApplication::focusWidget()->window() == notice;
        }, 5000)) << "the notice takes the keys";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogStack().isEmpty(); }, 5000));
        waitTask(controller.startPlayer());
        // Leaves time for a second notice to appear, so that the empty stack means none came and
        // not that it was checked too early.
        settle();
        EXPECT_TRUE(dialogStack().isEmpty()) << "told once";
        calls.clear();
        keyDown(editApp, Qt::Key_Space);
        // No video was added here, and Space restarts. With 5000 ms of video, the Space test below
        // expects it to play from position 0.
        EXPECT_EQ(calls, QStringList{"restart"}) << "the keys still work";
        appWindow()->setContent(nullptr); // the next language's run
    }
    // The loop ends with en in use, so zh is put back for whatever runs next.
    useLanguage(QStringLiteral("zh"));
}

TEST_F(ShellTest, StartingGuardsTheCloseStartsTheServicesAndListens) {
    auto& timer = TimedSaveController::instance();
    // The controller is shared by the whole program. Stopped first, it can only be found running
    // below if startApp() started it.
    timer.stop();
    startApp();
    EXPECT_TRUE(appWindow()->isPreventClose());
    EXPECT_EQ(calls, (QStringList{"start preview", "version check"}));
    EXPECT_TRUE(timer.isRunning());
    EXPECT_TRUE(bool(timer.onAutoSave));
    EXPECT_TRUE(SingleInstanceManager::listeners().contains(editApp));
    EXPECT_EQ(appWindow()->windowTitle(), LanguageProvider::getAppName());

    // The service's stop code first saves a modified project to its auto-save file.
    addVideo(3000);
    auto& hooks = sorbel::Sorbel::instance().exitHooks;
    ASSERT_TRUE(bool(hooks.writeAutoSave));
    waitTask(hooks.cancelExport());
    waitTask(hooks.writeAutoSave());
    // Still the last entry after both hooks ran, so writing the auto-save file adds no call of its
    // own.
    EXPECT_EQ(calls.last(), "cancel export");
    ASSERT_FALSE(config->autoSavePath.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(config->autoSavePath));
    EXPECT_TRUE(readFile(configPath).contains(config->autoSavePath.toUtf8())) << "offered again at the next start";

    appWindow()->setContent(nullptr); // teardown of the views
    // Both pointers would otherwise go on naming views that have just been torn down.
    root = nullptr;
    editApp = nullptr;
    // The timer and the listener list outlive the view, so its callback and its entry have to go
    // with it, or they would later reach a deleted object.
    EXPECT_FALSE(bool(timer.onAutoSave));
    EXPECT_TRUE(SingleInstanceManager::listeners().isEmpty());
}

TEST_F(ShellTest, ACommandLineProjectOpensOneSecondLaterOnlyWithItsExactExtension) {
    const QString works = writeEmptyProject("works/film.orv2");
    startApp({works, "ignored"});
    EXPECT_TRUE(app->worksPath().isEmpty()) << "not at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->worksPath() == works; }, 5000));
    // A matching path does not show that the opening is over, so the test also waits for the
    // controller to be idle before it asks for another project.
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));

    // In capitals the extension is not the program's.
    const QString capital = writeEmptyProject("works/LOUD.ORV2");
    editApp->onSecondInstance({capital});
    settle(200);
    EXPECT_EQ(app->worksPath(), works);
    // A later instance's project opens the same way.
    const QString other = writeEmptyProject("works/other.orv2");
    editApp->onSecondInstance({other, "x"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->worksPath() == other; }, 5000));
}

// --- keys ----------------------------------------------------------------------------------

struct SpaceCase {
    const char* name;
    bool playing;
    // Preview position in milliseconds, measured against the 5000 ms video that the test adds.
    std::int64_t position;
    bool repeat;
    QStringList expected;
};

TEST_F(ShellTest, SpacePlaysStopsOrRestartsNearTheEnd) {
    // The limit of 40 ms before the end is inclusive. At 4959 there are 5000 - 4959 = 41 ms left
    // and Space plays; at 4960 there are 40 ms left and it restarts.
    const SpaceCase cases[] = {
        {"plays from the position", false, 0, false, {"play"}},
        {"plays 41 ms before the end", false, 4959, false, {"play"}},
        {"restarts 40 ms before the end", false, 4960, false, {"restart"}},
        {"restarts at the end", false, 5000, false, {"restart"}},
        {"stops what runs", true, 1000, false, {"stop"}},
        {"a held Space does nothing more", false, 0, true, {}},
    };
    addVideo(5000);
    startApp();
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        project->setPreviewPts(c.position);
        playing = c.playing;
        // Cleared after the position and the playing state are set, so that only what the key
        // causes is compared.
        calls.clear();
        keyDown(editApp, Qt::Key_Space, Qt::NoModifier, c.repeat);
        settle(10);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(ShellTest, KeyTable) {
    addVideo(5000);
    startApp();
    project->setPreviewPts(1000);
    settle(20);
    // Starting the view and moving the position may record calls of their own; the key checks
    // begin from an empty list.
    calls.clear();

    // Ctrl+Enter restarts; Enter alone does nothing.
    keyDown(editApp, Qt::Key_Return);
    settle(10);
    EXPECT_TRUE(calls.isEmpty());
    ctrl(editApp, Qt::Key_Return);
    settle(10);
    EXPECT_EQ(calls, QStringList{"restart"});

    // Arrows stop playback and step one frame, with or without Ctrl, held down too.
    calls.clear();
    keyDown(editApp, Qt::Key_Right);
    // One frame is a step of 33 ms here: 1000 goes to 1033, the held repeat to 1066, and Ctrl+Left
    // back to 1033. Each step is waited for, since the next one starts from the position it
    // leaves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->previewPts() == 1033; }, 2000)) << project->previewPts();
    keyDown(editApp, Qt::Key_Right, Qt::NoModifier, /*repeat=*/true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->previewPts() == 1066; }, 2000)) << project->previewPts();
    ctrl(editApp, Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->previewPts() == 1033; }, 2000)) << project->previewPts();
    // One stop for each of the three steps, the held repeat included.
    EXPECT_EQ(calls, (QStringList{"stop", "stop", "stop"}));

    // F5 flips the maximised preview.
    keyDown(editApp, Qt::Key_F5);
    EXPECT_TRUE(app->previewMaximized());
    keyDown(editApp, Qt::Key_F5);
    EXPECT_FALSE(app->previewMaximized());

    // Ctrl tracks the viewport's flag without notifying.
    keyDown(editApp, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(viewport->ctrlPressed());
    EXPECT_TRUE(editApp->isCtrlDown());
    keyUp(editApp, Qt::Key_Control);
    EXPECT_FALSE(viewport->ctrlPressed());
}

TEST_F(ShellTest, UndoAndRedoByKeysAreRefusedWhileRecording) {
    startApp();
    addVideo(1000);
    addVideo(2000);
    // Each added video is one undo step. The counts below build on these two, so the test ends
    // here if they are missing.
    ASSERT_EQ(stack.undoCount(), 2u);
    keyDown(editApp, Qt::Key_Z); // no Ctrl
    EXPECT_EQ(stack.undoCount(), 2u);
    ctrl(editApp, Qt::Key_Z);
    EXPECT_EQ(stack.undoCount(), 1u);
    // The undone step moves to the redo side, which is what lets Ctrl+Y bring the count back to
    // two.
    EXPECT_EQ(stack.redoCount(), 1u);
    ctrl(editApp, Qt::Key_Y);
    EXPECT_EQ(stack.undoCount(), 2u);

    stack.disable(); // a recording runs
    ctrl(editApp, Qt::Key_Z);
    // While the stack is disabled the key is dropped, not kept for later: after enable() a single
    // Ctrl+Z takes the count from 2 to 1, not to 0.
    EXPECT_EQ(stack.undoCount(), 2u);
    stack.enable();
    ctrl(editApp, Qt::Key_Z);
    EXPECT_EQ(stack.undoCount(), 1u);
}

TEST_F(ShellTest, CtrlSSavesALittleLater) {
    startApp();
    addVideo(1000);
    const QString works = home.file("works/saved.orv2");
    QDir().mkpath(QFileInfo(works).absolutePath());
    // With a path set, the save has a target and needs no answer from a save dialog. The folder is
    // made beforehand so that the file can be written.
    app->setWorksPath(works);
    ctrl(editApp, Qt::Key_S);
    EXPECT_FALSE(QFileInfo::exists(works)) << "the save waits";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(works); }, 5000));
    // Saving also marks the present point of the history as saved, though the undo step itself is
    // not removed.
    EXPECT_FALSE(stack.isChanged());
}

TEST_F(ShellTest, HoldingShiftFlipsAutoAlignOnceAndReleasingRestoresIt) {
    startApp();
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        viewport->setAutoAlign(before);
        int notices = 0;
        auto counting = QObject::connect(viewport.get(), &TrackViewportModel::changed, [&] { ++notices; });
        keyDown(editApp, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(viewport->autoAlign(), !before);
        keyDown(editApp, Qt::Key_Shift, Qt::ShiftModifier, /*repeat=*/true);
        // A flip on each press would bring the old value back while Shift is still held, and the
        // release could then restore the wrong one.
        keyDown(editApp, Qt::Key_Shift, Qt::ShiftModifier); // a second down without an up
        EXPECT_EQ(viewport->autoAlign(), !before);
        keyUp(editApp, Qt::Key_Shift);
        EXPECT_EQ(viewport->autoAlign(), before);
        // One notice for the flip and one for the restore; the repeat and the second press add
        // none.
        EXPECT_EQ(notices, 2);
        // The lambda refers to notices, which ends with this turn of the loop, while the viewport
        // lives on and would go on calling it.
        QObject::disconnect(counting);
    }
}

TEST_F(ShellTest, KeysStopAtTheMainViewOnlyWhenItHoldsTheFocus) {
    startApp();
    QApplication::setActiveWindow(appWindow());
    editApp->setFocus();
    ASSERT_EQ(appWindow()->focusWidget(), editApp);
    EXPECT_TRUE(keyDown(editApp, Qt::Key_F5));
    EXPECT_TRUE(keyDown(editApp, Qt::Key_A)) << "whether or not a row acted";

    // A field inside: its keys go on to the views around once the main view saw them.
    auto* field = new QLineEdit(editApp->home());
    field->show();
    field->setFocus();
    ASSERT_EQ(appWindow()->focusWidget(), field);
    // The first F5 maximised the preview, so this one turns it back. The cleared flag shows that
    // the main view acted on the key although it left the event unaccepted.
    EXPECT_FALSE(keyDown(editApp, Qt::Key_F5));
    EXPECT_FALSE(app->previewMaximized()) << "F5 acted twice, then once more";
    delete field;
    // With the field gone the main view takes the focus back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return appWindow()->focusWidget() == editApp; }, 2000));

    // A clicked button does not keep it: Space still plays.
    auto* button = new QPushButton("x", editApp->home());
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus(Qt::MouseFocusReason);
    // Nothing is waited for after setFocus(), so the main view must have taken the focus back by
    // the time that call returns.
    EXPECT_EQ(appWindow()->focusWidget(), editApp);
    delete button;
}

// --- close ---------------------------------------------------------------------------------

enum class CloseAnswer { none, closedBox, cancel, dontSave, save, saveCancelled, saveFails };

// One row of CloseFlow: the state before the request, the answer given to the prompt, and the
// outcome expected.
struct CloseCase {
    const char* name;
    bool exporting;
    bool modified;
    CloseAnswer answer;
    bool prompt;
    bool closes;
    // Covers both the auto-save file and its path in the settings, which must stay or go together.
    bool autoSaveKept;
};

TEST_F(ShellTest, CloseFlow) {
    // The export row has changes too and yet expects no prompt, so a running export refuses the
    // close before changes are considered. Of the rows that close, an unchanged project keeps its
    // auto-save file; saving and declining to save both remove it.
    const CloseCase cases[] = {
        {"an export runs", true, true, CloseAnswer::none, false, false, true},
        {"nothing changed", false, false, CloseAnswer::none, false, true, true},
        {"closed box", false, true, CloseAnswer::closedBox, true, false, true},
        {"cancel", false, true, CloseAnswer::cancel, true, false, true},
        {"don't save", false, true, CloseAnswer::dontSave, true, true, false},
        {"save", false, true, CloseAnswer::save, true, true, false},
        {"save dialog cancelled", false, true, CloseAnswer::saveCancelled, true, false, true},
        {"save fails", false, true, CloseAnswer::saveFails, true, false, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh main view and history per case.
        stack.clearHistory();
        // Removed so that finding the file after a close proves that the close wrote it.
        QFile::remove(configPath);
        app->setWorksPath(QString());
        config->autoSavePath.clear(); // no recovery prompt at this start
        startApp();
        if (c.modified) addVideo(2000);
        const QString autoSave = home.file("tmp/~temp_case.orv2");
        ASSERT_TRUE(writeFile(autoSave, "<auto-saved/>"));
        // Recorded only once the view is up, which keeps it out of the start's recovery check but
        // in place for the close to keep or delete.
        config->autoSavePath = autoSave;
        exportRunning = c.exporting;
        calls.clear();
        const QString target = home.file("works/closed.orv2");
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        // Only this row queues a path for the save dialog. The saveCancelled row presses the same
        // button with no answer waiting, and the dialog then counts as cancelled.
        if (c.answer == CloseAnswer::save) dialogs->saveAnswers.push_back(target);
        if (c.answer == CloseAnswer::saveFails) {
            // A plain file stands where the path needs a folder, so the write below it fails
            // whatever rights the test runs with.
            ASSERT_TRUE(writeFile(home.file("works/plain-file"), "x"));
            app->setWorksPath(home.file("works/plain-file/closed.orv2"));
        }

        requestClose();
        EXPECT_TRUE(appWindow()->isVisible()) << "the close box only asks";
        MessageDialogView* prompt = c.prompt ? waitForMessage() : nullptr;
        // Allows time for an unwanted prompt to show before its absence is checked.
        if (!c.prompt) settle(100);
        EXPECT_EQ(prompt != nullptr, c.prompt);
        EXPECT_EQ(dialogStack().dialogs().size(), c.prompt ? 1 : 0)
            << (dialogStack().top() ? dialogStack().top()->metaObject()->className() : "");
        if (prompt) {
            EXPECT_EQ(prompt->size(), QSize(280, 140));
            EXPECT_EQ(text(prompt), s().titleAskSave());
            EXPECT_EQ(labels(prompt), (QStringList{s().save(), s().noneSave(), s().cancel()}));
            EXPECT_TRUE(editApp->closePromptPending());
            // The indexes follow the label order checked above: 0 saves, 1 closes without saving,
            // 2 cancels. The default branch presses Save for the three save answers, which differ
            // only in how the save then ends.
            switch (c.answer) {
            case CloseAnswer::closedBox: QTest::mouseClick(prompt->titleBar()->closeButton(), Qt::LeftButton); break;
            case CloseAnswer::cancel: ProjectOpsTest::press(prompt, 2); break;
            case CloseAnswer::dontSave: ProjectOpsTest::press(prompt, 1); break;
            default: ProjectOpsTest::press(prompt, 0); break;
            }
        }
        if (c.closes) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !appWindow()->isVisible(); }, 5000));
            EXPECT_EQ(calls, QStringList{"stop preview"});
            EXPECT_TRUE(QFileInfo::exists(configPath)) << "AppConfig.ini is rewritten";
            EXPECT_TRUE(editApp->isClosing());
            // The guard set at the start has to be lifted, or the window would refuse its own
            // final close as well.
            EXPECT_FALSE(appWindow()->isPreventClose());
        } else {
            settle(150);
            EXPECT_TRUE(appWindow()->isVisible());
            EXPECT_FALSE(editApp->isClosing());
            EXPECT_FALSE(editApp->closePromptPending());
            EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
        }
        settle(100); // the deletion runs off the user-interface thread
        EXPECT_EQ(QFileInfo::exists(autoSave), c.autoSaveKept);
        EXPECT_EQ(config->autoSavePath.isEmpty(), !c.autoSaveKept);
        if (c.answer == CloseAnswer::save) { EXPECT_TRUE(QFileInfo::exists(target)); }

        // The next case gets a new view in a shown window.
        dialogStack().closeAll();
        appWindow()->setContent(nullptr);
        exportRunning = false;
        // A refused close leaves the guard on and a completed one leaves the window hidden, so
        // both are reset whichever way the row went.
        appWindow()->setPreventClose(false);
        appWindow()->show();
    }
}

TEST_F(ShellTest, TwoCloseRequestsShowOnePromptAndAFailedSaveAsksAgain) {
    startApp();
    addVideo(2000);
    requestClose();
    MessageDialogView* prompt = waitForMessage();
    ASSERT_NE(prompt, nullptr);
    requestClose();
    // Time for a second prompt to turn up, if the repeated request were to open one.
    settle(100);
    EXPECT_EQ(dialogStack().dialogs().size(), 1);

    ProjectOpsTest::press(prompt, 0); // Save, then the save dialog is cancelled
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogStack().isEmpty(); }, 5000));
    settle(100);
    EXPECT_TRUE(appWindow()->isVisible());
    requestClose();
    // The first prompt is gone by now, so the pointer must be fetched anew before a button is
    // pressed.
    prompt = waitForMessage();
    ASSERT_NE(prompt, nullptr) << "a second request prompts again";
    ProjectOpsTest::press(prompt, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !appWindow()->isVisible(); }, 5000));
}

// --- recovery ------------------------------------------------------------------------------

enum class RecoveryAnswer { proceed, discard, closedBox };

struct RecoveryCase {
    const char* name;
    RecoveryAnswer answer;
    bool projectFileThere;
};

// Starts the view with an auto-save file on record beside its project file, answers the prompt,
// and then checks the files on disk, the settings and the opened project.
TEST_F(ShellTest, RecoveryTable) {
    const RecoveryCase cases[] = {
        {"continue over the project file", RecoveryAnswer::proceed, true},
        {"discard", RecoveryAnswer::discard, true},
        {"closed box", RecoveryAnswer::closedBox, true},
    };
    int round = 0;
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        stack.clearHistory();
        app->setWorksPath(QString());
        // Each round has its own names, film1.orv2 and then film2.orv2, so files left by one
        // answer cannot affect the next.
        const QString name = QStringLiteral("film%1.orv2").arg(++round);
        const QString works = home.file("works/" + name);
        // The auto-save file carries the project's name behind a prefix, in the same folder:
        // ~temp_film1.orv2 belongs to film1.orv2. That is how recovery can find the project file
        // to replace.
        const QString autoSave = home.file("works/~temp_" + name);
        QByteArray saved;
        if (c.projectFileThere) {
            writeEmptyProject("works/" + name);
            saved = readFile(works);
        }
        // The auto-saved text differs from the file: a project of another canvas size.
        auto other = EditProject::create();
        // The unusual canvas size does two jobs: it makes the bytes differ from the project file,
        // and it shows at the end whether this text was really loaded.
        other->resetScene(640, 360);
        const QByteArray recovered = WorksWriter(other, nullptr).writeToBytes();
        ASSERT_TRUE(writeFile(autoSave, recovered));
        config->autoSavePath = autoSave;
        // A command-line project is not opened while recovery is due.
        const QString argument = writeEmptyProject("works/argument.orv2");

        startApp({argument});
        MessageDialogView* prompt = waitForMessage();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->size(), QSize(320, 140));
        EXPECT_EQ(text(prompt), s().restartProject("~temp_" + name));
        EXPECT_EQ(labels(prompt), (QStringList{s().mainContinue(), s().discard()}));
        switch (c.answer) {
        case RecoveryAnswer::proceed: ProjectOpsTest::press(prompt, 0); break;
        case RecoveryAnswer::discard: ProjectOpsTest::press(prompt, 1); break;
        case RecoveryAnswer::closedBox: QTest::mouseClick(prompt->titleBar()->closeButton(), Qt::LeftButton); break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return config->autoSavePath.isEmpty(); }, 5000));
        // The emptied record has to reach the settings file as well as memory, or the next start
        // would find the old path again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(configPath).contains("[AutoSave]\npath = \n"); }, 5000));
        settle(200);
        dialogStack().closeAll();

        if (c.answer == RecoveryAnswer::proceed && c.projectFileThere) {
            EXPECT_EQ(readFile(works), recovered) << "the auto-saved text took the file's place";
            EXPECT_FALSE(QFileInfo::exists(autoSave));
            EXPECT_EQ(app->worksPath(), works);
        } else {
            // Closing the box counts as discarding: in both cases the auto-save file is deleted,
            // and no project is opened.
            EXPECT_FALSE(QFileInfo::exists(autoSave));
            EXPECT_EQ(readFile(works), saved) << "the project file is untouched";
            EXPECT_TRUE(app->worksPath().isEmpty());
        }
        // The file checks above only show that the text was moved; the canvas size shows that it
        // was opened too.
        if (c.answer == RecoveryAnswer::proceed) { EXPECT_EQ(project->gsScene()->size(), QSizeF(640, 360)); }
        EXPECT_NE(app->worksPath(), argument);

        appWindow()->setContent(nullptr);
        appWindow()->setPreventClose(false);
    }
}

// An auto-save whose record never reached the settings file (a crash in between) is still
// found beside the most recent project, when it is newer than the project file.
TEST_F(ShellTest, AnUnrecordedAutoSaveOfTheLastProjectIsOfferedWhenItIsNewer) {
    struct Case {
        const char* name;
        qint64 ageSeconds; // of the auto-save file against the project file; > 0 is older
        bool offered;
    };
    // The age is subtracted from the project file's time: -60 dates the auto-save one minute after
    // it, which is offered, and 60 one minute before it, which is not.
    const Case cases[] = {{"newer", -60, true}, {"older", 60, false}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("last%1.orv2").arg(++round);
        const QString works = writeEmptyProject("works/" + name);
        const QString autoSave = home.file("works/~temp_" + name);
        // The contents are the same as the project file's, so the modification time alone decides
        // between the two rows.
        ASSERT_TRUE(writeFile(autoSave, readFile(works)));
        QFile file(autoSave);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set after the contents are written, since writing would stamp the file with the present
        // time again.
        ASSERT_TRUE(file.setFileTime(QFileInfo(works).lastModified().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        // The most recent project comes first. The second entry has no auto-save file beside it.
        config->worksHistory = QStringList{works, writeEmptyProject("works/earlier.orv2")};
        // With no path on record, the start can only come upon the auto-save file by looking next
        // to the last project.
        config->autoSavePath.clear();

        // A command-line project opens only when no recovery is due.
        const QString argument = writeEmptyProject("works/argument.orv2");
        app->setWorksPath(QString());
        startApp({argument});
        if (c.offered) {
            MessageDialogView* prompt = waitForMessage();
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(text(prompt), s().restartProject("~temp_" + name));
            ProjectOpsTest::press(prompt, 1); // discard
            // Discarding deletes the file even though its path was never recorded.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(autoSave); }, 5000));
            EXPECT_NE(app->worksPath(), argument);
        } else {
            // The command-line project gives way to a due recovery, so its opening shows that the
            // older file was passed over.
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->worksPath() == argument; }, 5000)) << "recovery was due";
            ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));
            EXPECT_TRUE(dialogStack().isEmpty()) << "a stale auto-save file is offered";
            // Passing over an older auto-save file does not delete it.
            EXPECT_TRUE(QFileInfo::exists(autoSave));
        }
        appWindow()->setContent(nullptr);
        appWindow()->setPreventClose(false);
    }
}

TEST_F(ShellTest, ARecordedAutoSaveFileThatIsGoneOffersNothing) {
    // No file is written at this path: the record alone must neither bring up a prompt nor hold
    // back the command-line project.
    config->autoSavePath = home.file("works/~temp_gone.orv2");
    const QString argument = writeEmptyProject("works/argument.orv2");
    startApp({argument});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->worksPath() == argument; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));
    // Waits a little longer, so that a prompt arriving after the project has opened would still be
    // caught.
    settle(200);
    EXPECT_TRUE(dialogStack().isEmpty()) << "no recovery prompt";
}

} // namespace
} // namespace tressel::test
