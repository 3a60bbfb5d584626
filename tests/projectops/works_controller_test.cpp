// New, Open, Save, Archive and auto-save through WorksController, with the dialogs answered
// by the test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>
#include <cstdio>

#include "support/child_run.h"
#include "platform/dorv_host/host_log.h"
#include "platform/dorv_host/host_services.h"
#include "projectops_support.h"
#include "tressel/ui/widget/dialog/archive_dialog.h"
#include "tressel/ui/widget/dialog/create_project_dialog.h"
#include "tressel/ui/widget/dialog/noncancelable_progress_dialog.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/parts/choice_list.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/undo/material_changes.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/works/xml_element.h"

namespace tressel::test {
namespace {

using namespace std::chrono_literals;

const S& s() { return S::of(); }

QByteArray fileBytes(const QString& path) { return readFile(path); }

// --- the guard -----------------------------------------------------------------------------

TEST_F(ProjectOpsTest, OneOperationRunsAtATimeAndAutoSavePausesMeanwhile) {
    // Nothing is written at this path, so Open has to report it missing. The other file is real,
    // so the Open requested further down could have loaded it had it not been dropped.
    const QString gone = home.file(QStringLiteral("gone.orv2"));
    const QString other = writeEmptyProject(QStringLiteral("other.orv2"));
    // With two entries, removing the missing one can be told apart from emptying the whole
    // history.
    config->worksHistory = QStringList{gone, other};
    auto& timer = TimedSaveController::instance();
    timer.start();

    // Open of a file that is gone waits on its message: the operation is running.
    auto open = controller()->loadWorks(gone);
    MessageDialogView* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(text(message), s().fileNoExist());
    EXPECT_EQ(labels(message), (QStringList{s().delete_(), s().cancel()}));
    EXPECT_EQ(message->size(), QSize(280, 140));
    EXPECT_TRUE(WorksController::isRunning());
    // The timer was started above, so this shows that the operation paused it rather than that it
    // never ran.
    EXPECT_FALSE(timer.isRunning());

    // Every other request is dropped without a trace; Save yields false at once.
    EXPECT_FALSE(waitTask(controller()->saveWorks()));
    // controller() makes a new WorksController on each call, so the guard has to hold across
    // controllers and not just within the one that began the Open.
    waitTask(controller()->createWorks());
    waitTask(controller()->archiveWorks());
    waitTask(controller()->loadWorks(other));
    EXPECT_TRUE(dialogs->saveCalls.empty());
    // A second prompt or a new-project dialog on top of the first message would make this 2.
    EXPECT_EQ(dialogStack().dialogs().size(), 1);
    EXPECT_TRUE(app->worksPath().isEmpty());

    press(message, 0); // "Delete"
    // The click merely answers the message. The task is waited for so that the checks below see
    // the operation ended.
    waitTask(std::move(open));
    EXPECT_EQ(config->worksHistory, QStringList{other});
    EXPECT_FALSE(WorksController::isRunning());
    EXPECT_TRUE(timer.isRunning()) << "the timer runs again after the operation";

    // "Cancel" keeps the entry.
    config->worksHistory = QStringList{gone};
    auto again = controller()->loadWorks(gone);
    message = waitForMessage();
    ASSERT_NE(message, nullptr);
    // Index 1 is "Cancel", after the order of the labels checked in the first round.
    press(message, 1);
    waitTask(std::move(again));
    EXPECT_EQ(config->worksHistory, QStringList{gone});
}

// --- the save prompt -----------------------------------------------------------------------

enum class Answer { closed, cancel, dontSave, save, saveCancelled, saveFails };

// One row for each way to answer the prompt. The field opens splits the checks after the answer
// into those for a replaced project and those for a project that stays open.
struct PromptCase {
    const char* name;
    Answer answer;
    bool opens; // whether the Open that asked goes on
};

// GoogleTest finds this by overload and prints the case's name with a failure; without it the
// struct would be shown as raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class SavePromptTest : public ProjectOpsTest, public ::testing::WithParamInterface<PromptCase> {};

// Opens another project over unsaved work, answers the prompt as the case says, and then expects
// either the target in place or the old project with its path, materials and changes intact.
TEST_P(SavePromptTest, EachAnswerOfTheSavePrompt) {
    const PromptCase& c = GetParam();
    const QString target = writeEmptyProject(QStringLiteral("target.orv2"));
    QString saved = home.file(QStringLiteral("work/a.orv2"));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    // The first picture goes in before the save and the second after it. A kept project therefore
    // has 2 materials, and "second.png" in the saved file can come from the prompt's Save alone.
    addPicture(QStringLiteral("media/first.png"));
    if (c.answer == Answer::saveCancelled) {
        saved.clear(); // untitled: Save asks for a path and is cancelled
    } else {
        saveAt(saved);
    }
    // This has to follow saveAt(), because a Save deletes the recorded auto-save file and clears
    // its path, as the auto-save tests below check.
    const QString autoSave = writeHomeFile(QStringLiteral("tmp/~temp_a.orv2"), "auto");
    config->autoSavePath = autoSave;
    addPicture(QStringLiteral("media/second.png"));
    ASSERT_TRUE(stack.isChanged());
    // The folder is removed this late because saveAt() and the second picture had to succeed
    // first.
    if (c.answer == Answer::saveFails) {
        // The folder of the project file is gone, so writing it fails.
        ASSERT_TRUE(QDir(QFileInfo(saved).absolutePath()).removeRecursively());
    }

    auto open = controller()->loadWorks(target);
    MessageDialogView* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(text(message), s().askSave());
    EXPECT_EQ(labels(message), (QStringList{s().save(), s().noneSave(), s().cancel()}));
    EXPECT_EQ(message->size(), QSize(280, 140));
    switch (c.answer) {
    // Rejecting the dialog stands for closing it without any button, which must count the same as
    // "Cancel".
    case Answer::closed: message->reject(); break;
    case Answer::cancel: press(message, 2); break;
    case Answer::dontSave: press(message, 1); break;
    // These three press the same button. What was prepared decides the outcome: a writable path,
    // an untitled project with no queued answer, or a folder that is gone.
    case Answer::save:
    case Answer::saveCancelled:
    case Answer::saveFails: press(message, 0); break;
    }
    waitTask(std::move(open));
    EXPECT_FALSE(WorksController::isRunning());

    if (c.opens) {
        EXPECT_EQ(app->worksPath(), target);
        EXPECT_TRUE(resource->materials.isEmpty());
        EXPECT_FALSE(stack.isChanged());
        EXPECT_TRUE(config->worksHistory.contains(target));
    } else {
        // Closed, cancelled, save cancelled and save failed all end here. The auto-save must
        // survive too, since it still covers work that was not saved.
        EXPECT_EQ(app->worksPath(), saved) << "the open project keeps its path";
        EXPECT_EQ(resource->materials.size(), 2) << "the open project keeps its work";
        EXPECT_TRUE(stack.isChanged());
        EXPECT_TRUE(QFileInfo::exists(autoSave));
        EXPECT_EQ(config->autoSavePath, autoSave);
    }
    if (c.answer == Answer::dontSave) {
        // Throwing the changes away also throws away their auto-save, or the next start could
        // offer work the user has declined.
        EXPECT_FALSE(QFileInfo::exists(autoSave));
        EXPECT_TRUE(config->autoSavePath.isEmpty());
    }
    if (c.answer == Answer::save) {
        EXPECT_TRUE(fileBytes(saved).contains("second.png")) << "the changes were saved before opening";
        EXPECT_FALSE(QFileInfo::exists(autoSave));
    }
    // No answer was queued, so the fake replied as if cancelled. The count of 1 shows that Save
    // did ask and did not ask again.
    if (c.answer == Answer::saveCancelled) { EXPECT_EQ(dialogs->saveCalls.size(), 1u); }
    if (c.answer == Answer::saveFails) {
        // The operation has already ended at this point, as isRunning() showed above, so it does
        // not wait for this message and the test has to find and close it by itself.
        MessageDialogView* failed = waitForMessage();
        ASSERT_NE(failed, nullptr) << "a failed Save says nothing";
        // The text is the failure label, the path in the platform's form and then a reason, each
        // on a new line. The comparison stops before the reason and leaves its wording open.
        EXPECT_TRUE(text(failed).startsWith(s().saveFailed() + QLatin1Char('\n') + QDir::toNativeSeparators(saved) +
                                            QLatin1Char('\n')))
            << text(failed).toStdString();
        press(failed, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogStack().isEmpty(); }, 5000));
    }
    EXPECT_TRUE(dialogStack().isEmpty());
}

// The last argument names each instance after its case, giving for example
// Answers/SavePromptTest.EachAnswerOfTheSavePrompt/dontSave. Such names have to be unique and may
// not hold spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, SavePromptTest,
                         ::testing::Values(PromptCase{"closed", Answer::closed, false},
                                           PromptCase{"cancel", Answer::cancel, false},
                                           PromptCase{"dontSave", Answer::dontSave, true},
                                           PromptCase{"save", Answer::save, true},
                                           PromptCase{"saveCancelled", Answer::saveCancelled, false},
                                           PromptCase{"saveFails", Answer::saveFails, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Save ----------------------------------------------------------------------------------

TEST_F(ProjectOpsTest, SaveOfAnUntitledProjectAsksForAPathOnce) {
    addPicture(QStringLiteral("media/picture.png"));
    const QString path = home.file(QStringLiteral("chosen.orv2"));

    // The cancel is queued first: Save has to give up with false and leave the project untitled
    // and changed, so that the second Save below starts from the same state.
    dialogs->saveAnswers = {std::nullopt};
    EXPECT_FALSE(waitTask(controller()->saveWorks()));
    EXPECT_TRUE(app->worksPath().isEmpty());
    EXPECT_TRUE(stack.isChanged());

    dialogs->saveAnswers = {path};
    EXPECT_TRUE(waitTask(controller()->saveWorks()));
    // One call was cancelled and one answered. The details are read from the later one.
    ASSERT_EQ(dialogs->saveCalls.size(), 2u);
    const auto& call = dialogs->saveCalls.back();
    EXPECT_EQ(call.title, s().save());
    EXPECT_EQ(call.fileName, QFileInfo(app->worksTempPath()).fileName());
    EXPECT_EQ(call.filter, QStringLiteral("*.orv2"));
    EXPECT_EQ(call.defaultSuffix, QStringLiteral("orv2"));
    EXPECT_EQ(app->worksPath(), path);
    EXPECT_EQ(app->statusText(), s().saveProjectSuccess(QStringLiteral("chosen.orv2")));
    EXPECT_EQ(config->worksHistory.value(0), path);
    // A successful Save marks the history as saved; the cancelled one above did not.
    EXPECT_FALSE(stack.isChanged());
    EXPECT_TRUE(fileBytes(path).contains("picture.png"));

    // A titled project saves without asking.
    addPicture(QStringLiteral("media/more.png"));
    // The answer queue is empty by now, so a dialog opened by mistake would both cancel this Save
    // and raise the count below to 3.
    EXPECT_TRUE(waitTask(controller()->saveWorks()));
    EXPECT_EQ(dialogs->saveCalls.size(), 2u);
    EXPECT_TRUE(fileBytes(path).contains("more.png"));
}

// --- New -----------------------------------------------------------------------------------

TEST_F(ProjectOpsTest, NewWithAPresetSizeAfterSavingTheUntitledProject) {
    // An untitled project with a change is what brings up the save prompt, and then the save
    // dialog, before New can go on.
    addPicture(QStringLiteral("media/picture.png"));
    const QString savedPath = home.file(QStringLiteral("before.orv2"));
    dialogs->saveAnswers = {savedPath};
    const QString folder = home.file(QStringLiteral("projects"));
    QDir().mkpath(folder);
    // The new-project dialog starts with this folder in its directory field, which is checked
    // before a name is typed.
    config->createDir = folder;
    // A recorded auto-save of the old project, which must no longer be recorded once the new
    // project is open.
    config->autoSavePath = writeHomeFile(QStringLiteral("tmp/~temp_x.orv2"), "auto");

    auto create = controller()->createWorks();
    MessageDialogView* prompt = waitForMessage();
    ASSERT_NE(prompt, nullptr);
    press(prompt, 0); // "Save": the save-file dialog comes before the new-project dialog
    auto* dialog = waitForDialog<CreateProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogs->saveCalls.size(), 1u);
    // The old project is already on disk while the new-project dialog is still waiting, so
    // cancelling New from here on would not lose it.
    EXPECT_TRUE(fileBytes(savedPath).contains("picture.png"));

    EXPECT_EQ(dialog->dirField()->text(), folder);
    dialog->nameField()->setText(QStringLiteral("portrait"));
    QTest::mouseClick(dialog->sizeRadio(1), Qt::LeftButton);
    EXPECT_EQ(dialog->sizeMode(), 1);
    QTest::mouseClick(dialog->presetBox(), Qt::LeftButton);
    ASSERT_TRUE(dialog->presetBox()->isListOpen());
    ChoiceList* list = dialog->presetBox()->listView();
    ASSERT_NE(list, nullptr);
    // Aims just below the middle of row 3, counted from 0. With rows 40 high, for example, it
    // gives 3 * 40 + 20 + 1 = 141, inside the row that spans 120 to 160.
    const int rowY = int(3 * list->itemHeight() + list->itemHeight() / 2) + 1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, rowY));
    EXPECT_EQ(dialog->presetIndex(), 3);
    dialog->createButton()->click();
    waitTask(std::move(create));

    const QString path = QDir(folder).filePath(QStringLiteral("portrait.orv2"));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(app->worksPath(), path);
    EXPECT_FALSE(app->worksArchived());
    EXPECT_EQ(app->statusText(), s().saveProjectSuccess(QStringLiteral("portrait.orv2")));
    EXPECT_EQ(config->worksHistory.value(0), path);
    EXPECT_TRUE(config->autoSavePath.isEmpty());
    EXPECT_TRUE(resource->materials.isEmpty());
    EXPECT_TRUE(project->canvasFixed);
    // This is the size behind preset 3. It shows that the row clicked in the list reached the
    // project and not just the dialog.
    EXPECT_EQ(project->gsScene()->size(), QSizeF(720, 1280));
    EXPECT_FALSE(stack.isChanged());
    // The history must be empty as well as unchanged; otherwise Undo could reach back into the
    // project that was replaced.
    EXPECT_FALSE(stack.canUndo());
    EXPECT_CONSISTENT(project);
}

TEST_F(ProjectOpsTest, NewAsksBeforeReplacingAProjectFileAndKeepsTheCanvasUnderTheDefaultChoice) {
    const QString folder = home.file(QStringLiteral("projects"));
    QDir().mkpath(folder);
    config->createDir = folder;
    const QString path = QDir(folder).filePath(QStringLiteral("taken.orv2"));
    // Content that no project write would produce, so comparing the bytes shows whether the file
    // was touched.
    ASSERT_TRUE(writeFile(path, "precious"));
    // A fixed canvas of known size. Under the default size choice the new project must keep 640 by
    // 360 but drop the fixed flag, and both start out set here so that each result can be seen.
    project->resetScene(640, 360);
    project->canvasFixed = true;

    // Refusing comes first, because the second round overwrites the file whose survival the first
    // one checks.
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "replace" : "keep");
        auto create = controller()->createWorks();
        // Nothing has gone through the undo stack, so the project counts as unchanged and the
        // dialog comes without a save prompt before it.
        auto* dialog = waitForDialog<CreateProjectDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->nameField()->setText(QStringLiteral("taken"));
        dialog->createButton()->click();
        MessageDialogView* ask = waitForMessage();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(text(ask), s().askReplace());
        EXPECT_EQ(labels(ask), (QStringList{s().confirm(), s().cancel()}));
        press(ask, agree ? 0 : 1);
        // After "Cancel" the task ends with no further click, so refusing to replace the file ends
        // New as a whole and does not lead back to the dialog.
        waitTask(std::move(create));
        if (!agree) {
            EXPECT_EQ(fileBytes(path), QByteArray("precious"));
            EXPECT_TRUE(app->worksPath().isEmpty());
            EXPECT_TRUE(project->canvasFixed);
        } else {
            EXPECT_TRUE(fileBytes(path).contains("DorvEdit"));
            EXPECT_EQ(app->worksPath(), path);
            EXPECT_FALSE(project->canvasFixed) << "the first picture decides the canvas";
            EXPECT_EQ(project->gsScene()->size(), QSizeF(640, 360));
        }
    }
}

// --- auto-save -----------------------------------------------------------------------------

TEST_F(ProjectOpsTest, AutoSaveBesideASavedProjectInTheTempFolderForAnUntitledOneAndNeverWhenUnmodified) {
    auto& timer = TimedSaveController::instance();
    // The task that autoSaveWorks() returns is dropped here. A QCoro task starts at once and runs
    // on without its Task object, so a tick does not block on the write.
    timer.onAutoSave = [this] { controller()->autoSaveWorks(); };
    timer.start();

    // Not modified: the ticks write nothing.
    QTest::qWait(300);
    // The wait above spans about six periods of the 50 ms timer, so nothing was written because
    // the project is unchanged and not because no tick came.
    EXPECT_TRUE(config->autoSavePath.isEmpty());
    // This looks at the whole temp folder, so a matching file left there by anything else would
    // fail the check as well.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("~temp_*")}, QDir::Files | QDir::Hidden).isEmpty());

    // Untitled and modified: "~temp_" and the name an untitled project would have, in the temp folder.
    addPicture(QStringLiteral("media/picture.png"));
    // Just the last suffix is taken off the name: for an untitled name such as "x.orv2" this gives
    // "~temp_x.orv2".
    const QString untitled = QDir(QDir::tempPath())
                                 .filePath(QStringLiteral("~temp_") + QFileInfo(app->worksTempPath()).completeBaseName() +
                                           QStringLiteral(".orv2"));
    // The path is recorded before the file takes its name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return config->autoSavePath == untitled && QFileInfo::exists(untitled); }, 5000));
    EXPECT_TRUE(fileBytes(untitled).contains("picture.png"));
    // The settings are loaded from disk again at each poll. The entry in memory was seen above,
    // but a restart has just the file to go by, and that may be written a little later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return AppConfig::load(configPath)->autoSavePath == untitled; }, 5000))
        << "recorded in the settings file";
    EXPECT_TRUE(stack.isChanged()) << "auto-save does not mark the history";

    // Saved in folder P and modified: "~temp_a.orv2" in P.
    const QString saved = home.file(QStringLiteral("P/a.orv2"));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    timer.stop();
    QTest::qWait(100); // an auto-save already under way finishes on its own
    saveAt(saved);
    EXPECT_FALSE(QFileInfo::exists(untitled)) << "Save deletes the auto-save file";
    EXPECT_TRUE(config->autoSavePath.isEmpty());
    timer.start();
    addPicture(QStringLiteral("media/second.png"));
    const QString beside = home.file(QStringLiteral("P/~temp_a.orv2"));
    // Waiting for both conditions matters, since the path can be recorded while the file does not
    // yet bear its name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return config->autoSavePath == beside && QFileInfo::exists(beside); }, 5000));
    EXPECT_TRUE(fileBytes(beside).contains("second.png"));
    // The status line shows the file name without its folder.
    EXPECT_EQ(app->statusText(), s().autoProjectSuccess(QStringLiteral("~temp_a.orv2")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return AppConfig::load(configPath)->autoSavePath == beside; }, 5000));
    // Auto-saves run one after another: this one ends after any that the timer began.
    timer.stop();
    waitTask(controller()->autoSaveWorks());
    // All files are listed, hidden ones too, so a temporary file under any name would show up.
    QStringList beside_files = QDir(home.file(QStringLiteral("P"))).entryList(QDir::Files | QDir::Hidden);
    // Plain string order puts "a" before "~", which makes the list comparable to the fixed one
    // below.
    beside_files.sort();
    EXPECT_EQ(beside_files, (QStringList{QStringLiteral("a.orv2"), QStringLiteral("~temp_a.orv2")}))
        << "no temporary file is left beside the project";

    timer.stop();
    QTest::qWait(100);
    // Save has to clean up an auto-save beside the project just as it did the one in the temp
    // folder.
    EXPECT_TRUE(waitTask(controller()->saveWorks()));
    EXPECT_FALSE(QFileInfo::exists(beside));
    EXPECT_TRUE(config->autoSavePath.isEmpty());
}

// An auto-save that begins while a Save is writing ends after the Save: what it wrote is older
// than or the same as the saved project and must never be offered over it at the next start.
TEST_F(ProjectOpsTest, AnAutoSaveBegunBeforeASaveEndsIsNeitherRecordedNorLeftBehind) {
    const QString saved = home.file(QStringLiteral("P/a.orv2"));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    addPicture(QStringLiteral("media/first.png"));
    saveAt(saved);
    addPicture(QStringLiteral("media/second.png"));
    // An earlier tick recorded the auto-save file in the settings file.
    waitTask(controller()->autoSaveWorks());
    const QString autoSave = home.file(QStringLiteral("P/~temp_a.orv2"));
    // These two hold the starting point: the path is recorded in memory and on disk, so the Save
    // has something to take back.
    ASSERT_EQ(config->autoSavePath, autoSave);
    ASSERT_EQ(AppConfig::load(configPath)->autoSavePath, autoSave);

    // One worker thread: the Save's write goes out first and the auto-save's after it.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The limit belongs to the whole process, so the old value is kept to be put back.
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    auto saving = controller()->saveWorks();
    // Both tasks are started before either is waited for. Each runs until it first has to wait,
    // which puts the two writes into the queue in this order.
    auto autoSaving = controller()->autoSaveWorks();
    const bool savedOk = waitTask(std::move(saving));
    waitTask(std::move(autoSaving));
    // The limit is restored before the ASSERT below, which would otherwise leave the test with the
    // pool still cut to one thread.
    pool.setMaxThreadCount(threads);
    ASSERT_TRUE(savedOk);

    EXPECT_TRUE(config->autoSavePath.isEmpty());
    EXPECT_EQ(QDir(home.file(QStringLiteral("P"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.orv2")});
    const QString recorded = AppConfig::load(configPath)->autoSavePath;
    // The settings file may still name the old path, provided that the file is gone, because then
    // there is nothing left to offer.
    EXPECT_TRUE(recorded.isEmpty() || !QFileInfo::exists(recorded)) << "the next start offers " << recorded.toStdString();
}

// What a start would offer if the program died at this moment: the settings file as it is on
// disk and the files there.
class AutoSaveStepsTest : public ProjectOpsTest {
protected:
    // The hook is static, and the tests set it to lambdas that capture their locals by reference.
    // Clearing it here also covers a test that an ASSERT ended early.
    void TearDown() override {
        WorksController::autoSaveStep = nullptr;
        ProjectOpsTest::TearDown();
    }
    // The settings are loaded anew and config is passed over, because what is in memory would be
    // lost in a crash.
    QString offerAfterCrash() const { return WorksController::recoverableAutoSave(*AppConfig::load(configPath)); }
};

struct CrashCase {
    const char* name;
    bool titled;           // saved as P/a.orv2, else untitled (auto-saved into the temp folder)
    bool earlierAutoSave;  // an earlier auto-save is on offer
};

// At each step of an auto-save (and after it) a start finds the earlier offer or the new one,
// and a whole auto-save file under its own name is always the one on offer.
TEST_F(AutoSaveStepsTest, ACrashAtAnyStepLeavesTheEarlierOfferOrTheNewOne) {
    const CrashCase cases[] = {
        {"untitled, first auto-save", false, false},
        {"titled, first auto-save", true, false},
        {"titled, after an earlier one", true, true},
    };
    int round = 0;
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // Each round has to begin with no history, no title and nothing on offer, whatever the
        // round before left behind.
        stack.clearHistory();
        app->setWorksPath(QString());
        config->autoSavePath.clear();
        // The flush is waited for because offerAfterCrash() reads the disk; a path still recorded
        // there would look like an earlier offer.
        waitTask(config->flush());
        // The round number goes into the file and folder names, so that no round meets the files
        // of another.
        addPicture(QStringLiteral("media/first%1.png").arg(round));
        QString autoSave;
        if (c.titled) {
            const QString saved = home.file(QStringLiteral("P%1/a.orv2").arg(round));
            QDir().mkpath(QFileInfo(saved).absolutePath());
            saveAt(saved);
            // saveAt() left the project unchanged, and an unchanged project is not auto-saved.
            addPicture(QStringLiteral("media/second%1.png").arg(round));
            autoSave = QFileInfo(saved).dir().filePath(QStringLiteral("~temp_a.orv2"));
        } else {
            autoSave = QDir(QDir::tempPath())
                           .filePath(QStringLiteral("~temp_") + QFileInfo(app->worksTempPath()).completeBaseName() +
                                     QStringLiteral(".orv2"));
        }
        QByteArray earlier;
        if (c.earlierAutoSave) {
            waitTask(controller()->autoSaveWorks());
            ASSERT_EQ(offerAfterCrash(), autoSave);
            earlier = readFile(autoSave);
        }
        // Checks the start of the case before the step itself: the first two cases must have
        // nothing on offer and the third must have its earlier auto-save.
        ASSERT_EQ(offerAfterCrash().isEmpty(), !c.earlierAutoSave);
        // This picture comes after the earlier auto-save, so the new file differs from it and can
        // be recognised by "third".
        addPicture(QStringLiteral("media/third%1.png").arg(round));

        // What a start would find at one moment: the path on offer, the content of that file, and
        // the content under the auto-save name whether it is offered or not. The last one reveals
        // a finished file that nothing points to.
        struct Seen {
            QString offer;
            QByteArray offered, underTheName;
        };
        std::vector<Seen> seen;
        auto look = [&] {
            const QString offer = offerAfterCrash();
            seen.push_back({offer, offer.isEmpty() ? QByteArray() : readFile(offer), readFile(autoSave)});
        };
        // The auto-save stops here at each step. The hook takes its look and finishes without
        // waiting for anything, so the steps are observed but not changed.
        WorksController::autoSaveStep = [&](WorksController::AutoSaveStep) -> QCoro::Task<> {
            look();
            co_return;
        };
        waitTask(controller()->autoSaveWorks());
        WorksController::autoSaveStep = nullptr;
        // One more look after the end stands for a crash just after the auto-save has finished.
        look();
        // Two looks from the steps written and recorded, and the one above. Another number would
        // mean that a step was skipped or added and the checks below no longer cover each one.
        ASSERT_EQ(seen.size(), 3u);

        const QByteArray latest = readFile(autoSave);
        ASSERT_TRUE(latest.contains("third")) << "the auto-save did not write";
        EXPECT_EQ(seen.back().offer, autoSave);
        for (std::size_t k = 0; k < seen.size(); ++k) {
            SCOPED_TRACE(k);
            const Seen& at = seen[k];
            // No offer is right just where there was none to begin with. In the third case an
            // empty offer means that the new auto-save destroyed the old one before it could
            // replace it.
            if (at.offer.isEmpty()) {
                EXPECT_FALSE(c.earlierAutoSave) << "the earlier offer is lost";
            } else {
                EXPECT_EQ(at.offer, autoSave);
                // The offered bytes must equal one complete file or the other, so a half-written
                // file matches neither and fails.
                EXPECT_TRUE(at.offered == latest || (c.earlierAutoSave && at.offered == earlier));
            }
            // Once the new content stands under its final name it must also be on offer, which is
            // why the path has to be recorded before the rename and not after it.
            if (at.underTheName == latest) {
                EXPECT_EQ(at.offer, autoSave) << "a whole auto-save file that no start offers";
            }
        }
        QFile::remove(autoSave);
    }
}

enum class Overtaking { save, openDontSave };

// The operation in by cuts in while the auto-save stands at the step in at, so the four rows pair
// both operations with both steps.
struct OvertakeCase {
    const char* name;
    Overtaking by;
    WorksController::AutoSaveStep at;
};

// A Save, or an Open whose save prompt throws the changes away, that runs while an auto-save
// stands at one of its steps makes that auto-save stale: it records nothing, leaves no file,
// and the next start offers nothing over the project.
TEST_F(AutoSaveStepsTest, AnOperationDuringAnAutoSaveMakesItStale) {
    using Step = WorksController::AutoSaveStep;
    const OvertakeCase cases[] = {
        {"save while written", Overtaking::save, Step::written},
        {"save while recorded", Overtaking::save, Step::recorded},
        {"open, don't save, while written", Overtaking::openDontSave, Step::written},
        {"open, don't save, while recorded", Overtaking::openDontSave, Step::recorded},
    };
    // This file lies outside the P folders, so the listings below still expect a.orv2 alone.
    const QString target = writeEmptyProject(QStringLiteral("target.orv2"));
    int round = 0;
    for (const OvertakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // A round that opened the target leaves that project open. Clearing the history and then
        // saving under a new path gives the next round the same start in either case.
        stack.clearHistory();
        const QString saved = home.file(QStringLiteral("P%1/a.orv2").arg(round));
        QDir().mkpath(QFileInfo(saved).absolutePath());
        addPicture(QStringLiteral("media/first%1.png").arg(round));
        saveAt(saved);
        addPicture(QStringLiteral("media/second%1.png").arg(round));
        const QString autoSave = QFileInfo(saved).dir().filePath(QStringLiteral("~temp_a.orv2"));

        bool overtaken = false;
        WorksController::autoSaveStep = [&](Step step) -> QCoro::Task<> {
            // The hook is called at each step, so the others are let through, and the flag keeps
            // the operation from running twice.
            if (step != c.at || overtaken) co_return;
            overtaken = true;
            // The operation is waited for inside the hook. The auto-save therefore stands still
            // until the Save or Open is completely done, and then finds itself stale.
            if (c.by == Overtaking::save) {
                EXPECT_TRUE(waitTask(controller()->saveWorks()));
            } else {
                auto open = controller()->loadWorks(target);
                MessageDialogView* message = waitForMessage();
                // ASSERT_NE cannot be used here: it leaves with a plain return, which a coroutine
                // does not allow. The pointer is therefore tested again before the press.
                EXPECT_NE(message, nullptr);
                if (message) press(message, 1); // "Don't save"
                waitTask(std::move(open));
                EXPECT_EQ(app->worksPath(), target);
            }
        };
        waitTask(controller()->autoSaveWorks());
        WorksController::autoSaveStep = nullptr;
        // Had the hook not been reached at the wanted step, the checks below would say nothing
        // about overtaking.
        ASSERT_TRUE(overtaken);

        EXPECT_TRUE(config->autoSavePath.isEmpty());
        // The auto-save may already have written data when it was overtaken, so the folder must
        // show neither a finished file nor a temporary one.
        EXPECT_EQ(QDir(QFileInfo(saved).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("a.orv2")});
        EXPECT_EQ(offerAfterCrash(), QString());
        // Just the Save case looks for the second picture, since the Open threw that change away
        // on purpose.
        if (c.by == Overtaking::save) {
            EXPECT_TRUE(readFile(saved).contains("second")) << "the Save itself wrote";
        }
    }
}

// --- real kills ------------------------------------------------------------------------------

// A child run of this test is killed after a few of its auto-saves, at whatever moment of the next one
// it has reached: a start then offers the latest whole auto-save, or nothing before the first.
TEST_F(ProjectOpsTest, AKilledAutoSaveLeavesTheLatestWholeOne) {
    // The same test body serves as parent and child. The variable is set for the child alone,
    // which keeps it from starting children of its own.
    if (!qEnvironmentVariableIsEmpty("TRESSEL_AUTOSAVE_CHILD")) {
        // The child run, which the test starts of itself: a saved, then modified project
        // auto-saved over and over, starting as after a start (nothing on offer). It says where
        // its files are and counts the auto-saves it has finished.
        const QString saved = home.file(QStringLiteral("P/a.orv2"));
        QDir().mkpath(QFileInfo(saved).absolutePath());
        addPicture(QStringLiteral("media/picture0.png"));
        saveAt(saved);
        config->autoSavePath.clear();
        waitTask(config->flush());
        std::printf("config %s\nautosave %s\n", qPrintable(configPath), qPrintable(WorksController::autoSavePathFor(saved)));
        std::fflush(stdout);
        // The parent kills the child soon after at most five finished auto-saves, so 500 rounds
        // keep it busy until then and still come to an end if no kill arrives.
        for (int n = 1; n <= 500; ++n) {
            addPicture(QStringLiteral("media/picture%1.png").arg(n));
            waitTask(controller()->autoSaveWorks());
            std::printf("saved %d\n", n);
            // Output to a pipe is held back in a buffer that a kill would discard, so each count
            // is flushed at once for the parent to see it.
            std::fflush(stdout);
        }
        return;
    }
    // With 0 the child is killed as soon as it has named its files, perhaps before the first
    // auto-save is done; the later rounds let 1 to 5 of them finish.
    for (int killAfter = 0; killAfter < 6; ++killAfter) {
        SCOPED_TRACE(killAfter);
        ChildRun child(QStringLiteral("*.AKilledAutoSaveLeavesTheLatestWholeOne"),
                       {{QStringLiteral("TRESSEL_AUTOSAVE_CHILD"), QStringLiteral("1")}});
        const bool reached = child.waitUntil(
            [&] {
                return !child.value(QStringLiteral("autosave")).isEmpty() &&
                       child.value(QStringLiteral("saved")).toInt() >= killAfter;
            },
            60000);
        // The kill stands before the ASSERT so that it also happens when the wait has timed out.
        child.kill();
        ASSERT_TRUE(reached) << child.output();
        const QString childConfig = child.value(QStringLiteral("config"));
        const QString autoSave = child.value(QStringLiteral("autosave"));
        // Read after the kill, because the child may have got further than asked: with killAfter
        // at 2 it can already have reported 3, and then the third picture is required.
        const int saves = child.value(QStringLiteral("saved")).toInt();

        const QString offer = WorksController::recoverableAutoSave(*AppConfig::load(childConfig));
        // The file can exist with a count of 0, when the kill fell between the end of the first
        // auto-save and its report. Such a file must be on offer too.
        if (saves > 0 || QFileInfo::exists(autoSave)) {
            ASSERT_EQ(offer, autoSave) << "an auto-save that no start offers";
            const QByteArray offered = readFile(offer);
            EXPECT_TRUE(parseXml(offered).has_value()) << "the offered file is not whole";
            // Pictures are added and not removed, so a newer file passes as well: if the third
            // auto-save was in place but unreported, the count is 2 and the file holds both
            // picture2.png and picture3.png.
            EXPECT_TRUE(offered.contains("picture" + QByteArray::number(saves) + ".png"))
                << "older than the last auto-save that finished";
        } else {
            EXPECT_TRUE(offer.isEmpty());
        }
    }
}

TEST_F(ProjectOpsTest, OperationsRestartTheAutoSaveTimer) {
    auto& timer = TimedSaveController::instance();
    int ticks = 0;
    timer.onAutoSave = [&] { ++ticks; };
    timer.start();
    // Two ticks show that the timer repeats and does not fire just once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
    // The timer runs on for more than two of its 50 ms periods with no callback set, which it has
    // to bear. It also keeps the lambda from being called while the test moves on.
    timer.onAutoSave = nullptr;
    QTest::qWait(120);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    // An operation always leaves the timer running.
    app->setWorksPath(home.file(QStringLiteral("x.orv2")));
    EXPECT_TRUE(waitTask(controller()->saveWorks()));
    EXPECT_TRUE(timer.isRunning());
}

// --- Open ----------------------------------------------------------------------------------

TEST_F(ProjectOpsTest, OpeningWithMissingMediaListsThemWithTheMessageSizes) {
    // The two counts lie on either side of the limit of six listed paths: 7 gives six lines, an
    // ellipsis and the tall box, and 1 gives a single line and the low box.
    for (const int files : {7, 1}) {
        SCOPED_TRACE(files);
        // Pictures on the timeline whose files are gone.
        auto cleared = project->clear();
        // The slices of the round before have to go first, or their missing files would be
        // reported along with the new one.
        stack.addGroup(std::move(cleared));
        QStringList paths;
        // The slices get a real picture in memory, while their paths name files that were never
        // made. They can be built and saved as usual, and the loss shows when the project is
        // loaded.
        auto picture = std::make_shared<const QImage>(mediaFiles().png);
        for (int i = 0; i < files; ++i) {
            paths << home.file(QStringLiteral("gone%1/pic%2.png").arg(files).arg(i));
            auto slice = std::make_shared<EditImageSlice>(1000, picture, paths.back(), i * 1000);
            stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), slice));
        }
        const QString saved = home.file(QStringLiteral("missing%1.orv2").arg(files));
        saveAt(saved);

        auto open = controller()->loadWorks(saved);
        MessageDialogView* message = waitForMessage();
        ASSERT_NE(message, nullptr);
        // The headline counts all missing files, so it says 7 even though six paths follow.
        QString expected = s().materialNoExist(files, QString());
        for (int i = 0; i < std::min(files, 6); ++i) {
            expected += QStringLiteral("(%1) ").arg(i + 1) + paths[i] + QStringLiteral("\n");
        }
        if (files > 6) expected += QStringLiteral("...");
        EXPECT_EQ(text(message), expected);
        EXPECT_EQ(labels(message), QStringList{s().confirm()});
        EXPECT_EQ(message->height(), files > 6 ? 260 : 140);
        // The box is 120 wider than the text and at least 360: a text 200 wide would need 320 and
        // gets 360, while one 300 wide gets 420.
        EXPECT_EQ(message->width(), int(std::lround(std::max(WorksController::calcTextSize(expected) + 120, 360.0))));
        EXPECT_GE(message->width(), 360);
        press(message, 0);
        waitTask(std::move(open));
        EXPECT_EQ(app->worksPath(), saved) << "the project opens in spite of its missing media";
        EXPECT_FALSE(stack.isChanged());
        EXPECT_TRUE(dialogStack().isEmpty());
    }
}

TEST_F(ProjectOpsTest, OpeningAnOlderProjectConvertsAndOpensIt) {
    const QString old = writeHomeFile(
        QStringLiteral("old/film.orv"),
        "<DorvMVEditor><Preview><ViewInfo><canvas_rect>x:0;y:0;w:640;h:360</canvas_rect></ViewInfo></Preview>"
        "</DorvMVEditor>");
    const QByteArray oldBytes = fileBytes(old);
    // A slice copied in the old project must not be left for pasting into the one opened next, so
    // the copy has to be gone after the load.
    viewport->setCopiedSlice(imageSlice(0, 1000));
    waitTask(controller()->loadWorks(old));
    // The converted project is written beside the old one under the new suffix, and the old file
    // must keep its bytes.
    const QString converted = home.file(QStringLiteral("old/film.orv2"));
    EXPECT_TRUE(QFileInfo::exists(converted));
    EXPECT_EQ(app->worksPath(), converted);
    // The history gets the converted file and not the one that was asked for, so opening it again
    // needs no second conversion.
    EXPECT_EQ(config->worksHistory.value(0), converted);
    EXPECT_EQ(app->resourcePage(), ResourcePageIndex::material);
    EXPECT_FALSE(app->worksArchived());
    // The size comes from w:640 and h:360 in the canvas_rect of the old file.
    EXPECT_EQ(project->gsScene()->size(), QSizeF(640, 360));
    EXPECT_EQ(viewport->copiedSlice(), nullptr);
    EXPECT_EQ(fileBytes(old), oldBytes);
    EXPECT_TRUE(dialogStack().isEmpty()) << "the progress box closes after a successful open";
}

// What the host's log holds so far.
QString hostLog() {
    // The host writes its log on a thread of its own, so without the flush the latest lines might
    // not be in the file yet. The whole log is returned, and callers search it for a text that
    // includes the path.
    if (auto* services = dynamic_cast<dorv::HostServices*>(&EmbededPlatform::instance().host())) services->flushLog();
    return QString::fromUtf8(readFile(dorv::HostLog::logFilePath()));
}

// A file that cannot be opened: the message says which file and why, in the running language,
// and the log says the same; the open project, its path and its materials stay as they were.
TEST_F(ProjectOpsTest, AFileThatCannotBeLoadedSaysWhyAndChangesNothing) {
    addPicture(QStringLiteral("media/picture.png"));
    const QString saved = home.file(QStringLiteral("keep.orv2"));
    saveAt(saved);
    // Half of a real project file, so the damage is a missing end and not a foreign format.
    QByteArray cut = readFile(saved);
    cut.truncate(cut.size() / 2);
    // The 300 elements are nested and never closed. The nesting limit has to be met before the
    // missing end tags, or the file would be reported as damaged instead.
    QByteArray deep = "<DorvEdit Version=\"1.0.0\">";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    // Cut anywhere, the file ends inside an element on its last line.
    const qsizetype cutLines = cut.count('\n') + 1;
    // Each row gives the reason in both languages, since the log is in English while the message
    // follows the running language, which SetUp() made Chinese.
    struct Case {
        const char* name;
        QByteArray bytes; // a folder of that name when null
        QString english;
        QString chinese;
    };
    const std::vector<Case> cases{
        {"folder.orv2", QByteArray(), "cannot be read", "无法读取"},
        {"text.orv2", "not a project", "not a project file", "不是工程文件"},
        {"other.orv2", "<Other Version=\"1.0.0\"/>", "not a project file", "不是工程文件"},
        {"picture.orv2", "\x89PNG\r\n\x1a\n\xff\xfe\x00", "not a project file", "不是工程文件"},
        {"notes.txt", "<DorvEdit Version=\"1.0.0\"/>", "not a project file", "不是工程文件"},
        {"empty.orv2", "", "damaged at line 1", "第 1 行已损坏"},
        {"cut.orv2", cut, QStringLiteral("damaged at line %1").arg(cutLines), QStringLiteral("第 %1 行已损坏").arg(cutLines)},
        {"tag.orv2", "<DorvEdit Version=\"1.0.0\">\n  <Resource/>\n  <Timeline><classify></Timeline>\n</DorvEdit>\n",
         "damaged at line 3", "第 3 行已损坏"},
        {"bytes.orv2", "<DorvEdit Version=\"1.0.0\">\n<Resource/>\n<Timeline>\xff</Timeline>\n</DorvEdit>\n",
         "damaged at line 3", "第 3 行已损坏"},
        {"old.orv", "<DorvMVEditor>\n<Preview>\n</Oops>\n", "damaged at line 3", "第 3 行已损坏"},
        {"deep.orv2", deep, "beyond the size limits", "超出大小限制"},
        {"long.orv2",
         "<DorvEdit Version=\"1.0.0\"><Timeline><classify type=\"1\" row=\"0\"><sourceItem><type>1</type>"
         "<path>x.png</path><start>3000000</start><duration>30</duration></sourceItem></classify></Timeline></DorvEdit>",
         "beyond the size limits", "超出大小限制"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path;
        // A default QByteArray is null, while one made from "" is empty but not null. That keeps
        // the folder case apart from empty.orv2, which is written as a file of no bytes.
        if (c.bytes.isNull()) {
            path = home.file(QString::fromLatin1(c.name));
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            path = writeHomeFile(QString::fromLatin1(c.name), c.bytes);
        }
        auto open = controller()->loadWorks(path);
        MessageDialogView* message = waitForMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(text(message), s().project_loading_failed() + QStringLiteral("\n") + QString::fromLatin1(c.name) +
                                     QStringLiteral("：") + c.chinese);
        press(message, 0);
        waitTask(std::move(open));
        // The message shows the file name alone, but the log has the full path, which also ties
        // the line to this case among the entries of earlier ones.
        EXPECT_TRUE(hostLog().contains(QStringLiteral("project load failed: ") + path + QStringLiteral(": ") + c.english));
        EXPECT_EQ(app->worksPath(), saved);
        // The picture is still there, so the fault was found before the open project was emptied.
        EXPECT_EQ(resource->materials.size(), 1);
    }

    // In English, with the whole text in view.
    useLanguage(QStringLiteral("en"));
    const QString longName = writeHomeFile(QStringLiteral("a project with a rather long name.orv2"), "no project");
    auto open = controller()->loadWorks(longName);
    MessageDialogView* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    // In English the name and the reason are joined by a plain colon and a space, where the
    // Chinese text has a full-width colon.
    const QString expected = QStringLiteral("loading failed\na project with a rather long name.orv2: not a project file");
    EXPECT_EQ(text(message), expected);
    // The box has to grow with a long file name, keeping the same 120 of room around the text as
    // the message for missing media.
    EXPECT_GE(message->width(), int(WorksController::calcTextSize(expected)) + 120);
    press(message, 0);
    waitTask(std::move(open));
    // useLanguage() changes more than the scope that SetUp() installs, so the Chinese choice is
    // put back here.
    useLanguage(QStringLiteral("zh"));
}

// A project of a newer version: its own message, with the file's name and why; the project is
// left empty and untitled.
TEST_F(ProjectOpsTest, AnUnsupportedVersionSaysSoAndLeavesAnUntitledProject) {
    addPicture(QStringLiteral("media/picture.png"));
    const QString saved = home.file(QStringLiteral("keep.orv2"));
    saveAt(saved);
    struct Case {
        const char* name;
        const char* version;
        const char* english;
        const char* chinese;
    };
    // The first version can be read and is too new, the second cannot be read as a version at all;
    // both share the headline and differ in the reason. By the second round the project is already
    // empty and untitled, so the first round is the one that shows the change.
    for (const Case& c : {Case{"future.orv2", "9.0.0", "made by a newer version", "由更新的版本创建"},
                          Case{"odd.orv2", "x", "of an unknown version", "版本未知"}}) {
        SCOPED_TRACE(c.name);
        const QString future = writeHomeFile(QString::fromLatin1(c.name),
                                             QByteArray("<DorvEdit Version=\"") + c.version + "\"/>");
        auto openFuture = controller()->loadWorks(future);
        MessageDialogView* message = waitForMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(text(message), s().project_is_unsupported() + QStringLiteral("\n") + QString::fromLatin1(c.name) +
                                     QStringLiteral("：") + QString::fromUtf8(c.chinese));
        press(message, 0);
        waitTask(std::move(openFuture));
        EXPECT_TRUE(hostLog().contains(QStringLiteral("project load failed: ") + future + QStringLiteral(": ") +
                                       QString::fromLatin1(c.english)));
        EXPECT_TRUE(app->worksPath().isEmpty()) << "a later Save must not write the emptied project over keep.orv2";
        EXPECT_TRUE(resource->materials.isEmpty());
        EXPECT_FALSE(stack.isChanged());
        // A file that could not be opened must not turn up among the recent projects.
        EXPECT_FALSE(config->worksHistory.contains(future));
    }
}

TEST_F(ProjectOpsTest, AReadErrorAfterTheProjectWasClearedLeavesItUntitled) {
    addPicture(QStringLiteral("media/picture.png"));
    const QString saved = home.file(QStringLiteral("keep.orv2"));
    saveAt(saved);
    // Kept to show at the end that neither the failed Open nor the Save after it touched the first
    // project's file.
    const QByteArray kept = fileBytes(saved);
    // The reader empties the project before it meets the bad material type and throws.
    const QString bad = writeHomeFile(QStringLiteral("bad.orv2"),
                                      "<DorvEdit Version=\"1.0.0\"><Resource><MaterialData><type>x</type>"
                                      "</MaterialData></Resource></DorvEdit>");
    auto open = controller()->loadWorks(bad);
    MessageDialogView* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    // The XML is well formed and the fault lies in a value, so the reason says that the file is
    // damaged and gives no line number.
    EXPECT_EQ(text(message), s().project_loading_failed() + QStringLiteral("\nbad.orv2：文件已损坏"));
    press(message, 0);
    waitTask(std::move(open));
    EXPECT_TRUE(resource->materials.isEmpty());
    EXPECT_TRUE(app->worksPath().isEmpty()) << "a later Save must ask for a path instead of emptying keep.orv2";
    EXPECT_FALSE(app->worksArchived());

    // With a cancel queued, the Save has to reach the dialog to be counted and then writes
    // nothing. Had the old path been kept, it would have written the emptied project there without
    // asking.
    dialogs->saveAnswers = {std::nullopt};
    waitTask(controller()->saveWorks());
    EXPECT_EQ(dialogs->saveCalls.size(), 1u);
    EXPECT_EQ(fileBytes(saved), kept);
}

// --- Archive -------------------------------------------------------------------------------

TEST_F(ProjectOpsTest, ArchiveRefusesAnEmptyOrUnsavedProject) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString message;
    };
    // The rows build on one another and must keep their order: the first needs the project still
    // empty. The second marks the history as saved after adding a picture, so the missing path is
    // the sole reason for the refusal.
    const std::vector<Case> cases{
        {"empty", [] {}, s().empty_cant_archived()},
        {"untitled", [this] { addPicture(QStringLiteral("a/picture.png")); stack.mark(); }, s().hintSaveProject()},
        {"modified",
         [this] {
             // Here the project has a path, and the picture added after the save is what stands in
             // the way.
             saveAt(home.file(QStringLiteral("saved.orv2")));
             addPicture(QStringLiteral("b/picture.png"));
         },
         s().hintSaveProject()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Taken after prepare(), because the last case gives the project a path of its own.
        const QString before = app->worksPath();
        auto archive = controller()->archiveWorks();
        MessageDialogView* message = waitForMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(text(message), c.message);
        press(message, 0);
        waitTask(std::move(archive));
        EXPECT_TRUE(dialogStack().isEmpty()) << "no archive dialog follows";
        EXPECT_EQ(app->worksPath(), before);
        EXPECT_FALSE(app->worksArchived());
    }
}

TEST_F(ProjectOpsTest, ArchiveWritesTheFolderLayoutAndCountsMaterialsThePageHides) {
    addPicture(QStringLiteral("media/picture.png"));
    QDir().mkpath(home.file(QStringLiteral("work")));
    saveAt(home.file(QStringLiteral("work/a.orv2")));
    // The page shows only videos; the picture still makes the project worth archiving.
    resource->setFilter(EditMaterialType::video);
    // Makes sure that the filter does hide the picture; without that the test would not show that
    // Archive looks past the page's list.
    ASSERT_TRUE(resource->materialList().isEmpty());
    const QString exportFolder = home.file(QStringLiteral("X"));
    QDir().mkpath(exportFolder);
    // A fixed name makes the second round arrive at the same project file as the first.
    const QString name = QStringLiteral("Dorvane-20260101_10-30");

    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "into the same folder again" : "first archive");
        auto archive = controller()->archiveWorks();
        auto* dialog = waitForDialog<ArchiveDialog>();
        ASSERT_NE(dialog, nullptr);
        // After the first round the open project is the archive's own file, so the expected source
        // is read from the model and not written out.
        EXPECT_EQ(dialog->sourceField()->text(), app->worksPath());
        // Just the first round picks a folder. In the second the field must already hold it, from
        // the archive folder that the first round stored in the settings.
        if (!again) {
            dialogs->folderAnswers = {exportFolder};
            dialog->chooseButton()->click();
            // The answer of the folder dialog comes through a coroutine, so the field may be
            // filled a little after the click.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->dirField()->text() == exportFolder; }, 2000));
        }
        EXPECT_EQ(dialog->dirField()->text(), exportFolder);
        dialog->nameField()->setText(name);
        dialog->archiveButton()->click();
        if (again) {
            // The archive's project file exists: the user is asked first, and "Cancel" stops.
            MessageDialogView* ask = waitForMessage();
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(text(ask), s().askReplace());
            press(ask, 1);
        }
        waitTask(std::move(archive));
        EXPECT_TRUE(dialogStack().isEmpty());
        if (!again) { EXPECT_EQ(app->statusText(), s().saveProjectSuccess(name + QStringLiteral(".orv2"))); }
    }

    // The archive gets a folder named like itself: X/name/name.orv2 for the project and
    // X/name/resource/picture.png for its media.
    const QString projectFile = QDir(exportFolder).filePath(name + QStringLiteral("/") + name + QStringLiteral(".orv2"));
    EXPECT_TRUE(QFileInfo(projectFile).isFile());
    EXPECT_TRUE(QFileInfo(QDir(exportFolder).filePath(name + QStringLiteral("/resource/picture.png"))).isFile());
    EXPECT_TRUE(fileBytes(projectFile).contains("Archived=\"1\""));
    // Archiving moves the open project over to the archive, so a later Save goes there and not to
    // work/a.orv2.
    EXPECT_EQ(app->worksPath(), projectFile);
    EXPECT_TRUE(app->worksArchived());
    EXPECT_EQ(config->worksHistory.value(0), projectFile);
    EXPECT_EQ(config->archiveDir, exportFolder);
    // A single entry after two rounds shows that the cancelled archive did not open the file
    // manager.
    EXPECT_EQ(shownInExplorer, QStringList{projectFile});
    EXPECT_FALSE(stack.isChanged());
}

} // namespace
} // namespace tressel::test
