// The create-project and archive dialogs: their starting values, size choices, remembered
// folders and the name and folder checks in their order.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "projectops_support.h"
#include "support/list_picking.h"
#include "tressel/ui/widget/dialog/archive_dialog.h"
#include "tressel/ui/widget/dialog/create_project_dialog.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"

namespace tressel::test {
namespace {

// Checks the create-project and archive dialogs and the program's file dialogs by filling their
// fields, clicking their buttons and reading what they give back. Dialogs whose fields are the
// subject are made with new at a fixed moment and deleted by hand. Those whose result is the
// subject are opened as tasks: the test waits for the dialog, closes it, and only then waits for
// the task, which cannot end earlier. The inherited dialogs object answers folder questions from a
// list, while the last tests use QtFileDialogs and real QFileDialog windows. Texts are looked up
// at each use, so they follow a change of language.
const S& s() { return S::of(); }

// The single digits in hour and second show the padding: the project name ends in 093005, the
// archive name in 09-30 without seconds.
const QDateTime kMoment(QDate(2026, 12, 14), QTime(9, 30, 5));

// Adds one helper for dialogs that answer a bad entry with a message box; the window, settings and
// dialog stack come from the base.
class ProjectDialogsTest : public ProjectOpsTest {
protected:
    // Runs the check of `press` and hands back the message it showed (closed again), or
    // nothing when none came.
    std::optional<QString> messageOf(const std::function<void()>& action) {
        action();
        QTest::qWait(10);
        // Null both when no dialog is on the stack and when the top one is of another type, so
        // either counts as no message.
        auto* message = qobject_cast<MessageDialogView*>(dialogStack().top());
        if (!message) return std::nullopt;
        // Read before the button is pressed, as the press closes the message.
        const QString shown = text(message);
        EXPECT_EQ(message->size(), QSize(300, 140));
        EXPECT_EQ(labels(message), QStringList{s().confirm()});
        press(message, 0);
        // Lets the closing finish, so the next call does not find this message still on top.
        QTest::qWait(10);
        return shown;
    }
};

TEST_F(ProjectDialogsTest, TheChecksInTheirOrder) {
    const QString folder = home.file(QStringLiteral("projects"));
    QDir().mkpath(folder);
    const QString missing = home.file(QStringLiteral("nowhere"));
    struct Case {
        const char* what;
        QString name;
        QString folder;
        std::optional<QString> message;
    };
    // Where two things are wrong, the message tells which check ran first: "a/b" in a missing
    // folder gets the name message, so the name is checked before the folder. Write access comes
    // last and needs a folder that exists.
    std::vector<Case> cases{
        {"special character in a missing folder", QStringLiteral("a/b"), missing, s().nameLimit()},
        {"each special character", QStringLiteral("x*y"), folder, s().nameLimit()},
        {"empty name", QString(), folder, s().nameLimit()},
        {"dot", QStringLiteral("."), folder, s().nameLimit()},
        {"dot dot", QStringLiteral(".."), folder, s().nameLimit()},
        {"missing folder", QStringLiteral("ok"), missing, s().dirNoneExist()},
        {"a file is no folder", QStringLiteral("ok"), writeHomeFile(QStringLiteral("plain.txt"), "x"),
         s().dirNoneExist()},
        {"fine", QStringLiteral("ok"), folder, std::nullopt},
    };
    // A folder nobody can write to, root included.
    if (QFileInfo(QStringLiteral("/proc")).isDir()) {
        // Added only where the system has such a folder, so the table is one case shorter
        // elsewhere.
        cases.push_back({"no write access", QStringLiteral("ok"), QStringLiteral("/proc"),
                         s().writeForbidden(QStringLiteral("/proc"))});
    }
    for (const QChar c : QStringLiteral("*/|:<>?\"\\")) {
        EXPECT_TRUE(containsSpecialCharacters(QStringLiteral("a") + c + QStringLiteral("b"))) << QString(c).toStdString();
    }
    // Underscore, space, brackets and dot are allowed within a name, although a name of only one
    // or two dots is refused by the table above.
    EXPECT_FALSE(containsSpecialCharacters(QStringLiteral("dorv_20261214 (1).x")));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Never shown, so nothing deletes it for the test; every round ends with a delete.
            auto* dialog = new CreateProjectDialog(*config, dialogs, window.get(), kMoment);
            dialog->nameField()->setText(c.name);
            dialog->dirField()->setText(c.folder);
            EXPECT_EQ(messageOf([&] { dialog->createButton()->click(); }), c.message);
            // There is a result exactly when there was no message, so a refused click cannot leave
            // a path behind.
            EXPECT_EQ(dialog->result().has_value(), !c.message.has_value());
            // The dialog adds the extension itself: the name "ok" becomes ok.orv2. The archive
            // dialog below hands on the bare name.
            if (!c.message) { EXPECT_EQ(dialog->result()->path, QDir(folder).filePath(QStringLiteral("ok.orv2"))); }
            else EXPECT_EQ(dialog->nameField()->text(), c.name) << "the dialog keeps its values";
            delete dialog;
        }
        {
            auto* dialog = new ArchiveDialog(*config, QString(), dialogs, window.get(), kMoment);
            QString chosen;
            // Stays uncalled when a check fails, so an empty chosen stands for refused.
            dialog->onArchive = [&](const QString& path) { chosen = path; };
            dialog->nameField()->setText(c.name);
            dialog->dirField()->setText(c.folder);
            EXPECT_EQ(messageOf([&] { dialog->archiveButton()->click(); }), c.message);
            EXPECT_EQ(chosen, c.message ? QString() : QDir(folder).filePath(QStringLiteral("ok")));
            delete dialog;
        }
    }
}

TEST_F(ProjectDialogsTest, TheWriteTestLeavesTheFolderAsItWas) {
    const QString folder = home.file(QStringLiteral("projects"));
    // A file that stood there before the test of write access, to show that the test neither
    // overwrites nor removes what it finds.
    const QString userFile = writeHomeFile(QStringLiteral("projects/.tmp.bin"), "the user's own");
    EXPECT_TRUE(canWriteInFolder(folder));
    // The name starts with a dot, so without QDir::Hidden the list would be empty, and a hidden
    // leftover would go unseen as well.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".tmp.bin")});
    EXPECT_EQ(readFile(userFile), QByteArray("the user's own"));
}

TEST_F(ProjectDialogsTest, StartingValuesAndTheSizeChoices) {
    auto* dialog = new CreateProjectDialog(*config, dialogs, window.get(), kMoment);
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("dorv_20261214_093005"));
    EXPECT_EQ(dialog->dirField()->text(), QDir::homePath()) << "the parent of the documents folder";
    EXPECT_EQ(dialog->size(), QSize(528, 306));
    // The first size choice is active at the start and gives no size of its own, which is passed
    // on as 0 x 0.
    EXPECT_EQ(dialog->currentInfo().size, QSizeF(0, 0));

    // The presets open only under their own choice.
    QTest::mouseClick(dialog->presetBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog->presetBox()->isListOpen());
    // Mode 2 is the custom size. The presets belong to mode 1, so their box stays shut here too.
    dialog->setSizeMode(2);
    QTest::mouseClick(dialog->presetBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog->presetBox()->isListOpen());
    EXPECT_EQ(dialog->currentInfo().size, QSizeF(1920, 1080)) << "the untouched spin boxes";

    // A changed custom width survives a trip to the presets.
    QLineEdit* width = dialog->widthBox()->lineEdit();
    // Selects the old number first, so that the typed digits replace it and are not added to it.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("1280"));
    EXPECT_EQ(dialog->customWidth(), 1280);
    QTest::mouseClick(dialog->sizeRadio(1), Qt::LeftButton);
    EXPECT_EQ(dialog->currentInfo().size, QSizeF(1920, 1080)) << "the first preset";
    QTest::mouseClick(dialog->presetBox(), Qt::LeftButton);
    EXPECT_TRUE(dialog->presetBox()->isListOpen());
    dialog->presetBox()->closeList();
    QTest::mouseClick(dialog->sizeRadio(2), Qt::LeftButton);
    // The typed width 1280 with the untouched height 1080. While the preset was active the size
    // came from the preset, without writing it into the spin boxes.
    EXPECT_EQ(dialog->currentInfo().size, QSizeF(1280, 1080));
    delete dialog;

    auto* archive = new ArchiveDialog(*config, QStringLiteral("/p/a.orv2"), dialogs, window.get(), kMoment);
    EXPECT_EQ(archive->nameField()->text(), QStringLiteral("Dorvane-20261214_09-30"));
    EXPECT_EQ(archive->dirField()->text(), QDir::homePath());
    EXPECT_EQ(archive->sourceField()->text(), QStringLiteral("/p/a.orv2"));
    EXPECT_TRUE(archive->sourceField()->isReadOnly());
    EXPECT_EQ(archive->size(), QSize(542, 272));
    delete archive;
}

TEST_F(ProjectDialogsTest, TheSizeChoicesShowTheirWholeLabelsInBothLanguages) {
    for (const QString& code : {QStringLiteral("zh"), QStringLiteral("en")}) {
        SCOPED_TRACE(code.toStdString());
        useLanguage(code);
        auto* dialog = new CreateProjectDialog(*config, dialogs, window.get(), kMoment);
        // Named through the base class because CreateProjectDialog has a static show of its own,
        // which hides the one of QDialog.
        dialog->QDialog::show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QImage shot = dialog->grab().toImage();
        // One pixel less on each side, so that a choice touching the dialog's edge counts as
        // outside.
        const QRect inside = dialog->rect().adjusted(1, 1, -1, -1);
        // Built inside the loop, after the language was set, so the texts are those the dialog
        // shows.
        const QString labels[] = {s().projectTooltip(), s().chooseSize(), s().customSize()};
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(mode);
            StyledRadioButton<int>* radio = dialog->sizeRadio(mode);
            const QRect box(radio->mapTo(dialog, QPoint(0, 0)), radio->size());
            EXPECT_TRUE(inside.contains(box)) << "the choice stands inside the box";
            if (mode > 0) {
                const StyledRadioButton<int>* above = dialog->sizeRadio(mode - 1);
                EXPECT_GE(box.top(), above->mapTo(dialog, QPoint(0, above->height())).y()) << "rows do not overlap";
            }
            // Leaves out the left 22 pixels of the choice, so that only what is drawn right of
            // them counts as label. The intersection drops what would lie beyond the dialog.
            const QRect text = box.adjusted(22, 0, 0, 0) & inside;
            // Compares the drawn ink with that of the same text drawn in full, so a label cut off
            // at the side falls short. The 5 percent allow for small differences in drawing.
            EXPECT_GE(inkIn(shot, text), 0.95 * inkOfWholeText(labels[mode])) << "the label is shown whole";
        }
        delete dialog;
    }
    // The language outlives this dialog, so it is put back to the one the other tests expect.
    useLanguage(QStringLiteral("zh"));
}

TEST_F(ProjectDialogsTest, APickedFolderIsOfferedAgainAlsoAfterARestart) {
    const QString picked = home.file(QStringLiteral("picked"));
    QDir().mkpath(picked);
    const QString pickedArchive = home.file(QStringLiteral("archives"));
    QDir().mkpath(pickedArchive);

    auto* dialog = new CreateProjectDialog(*config, dialogs, window.get(), kMoment);
    // Answers are used up in order: the first click is cancelled, the second picks the folder.
    dialogs->folderAnswers = {std::nullopt, picked};
    dialog->explorerButton()->click(); // cancelled: nothing changes
    EXPECT_EQ(dialog->dirField()->text(), QDir::homePath());
    EXPECT_TRUE(config->createDir.isEmpty());
    dialog->explorerButton()->click();
    EXPECT_EQ(dialog->dirField()->text(), picked);
    EXPECT_EQ(config->createDir, picked);
    // Both questions started in the home folder, as the cancelled one had changed nothing that the
    // second could start from.
    EXPECT_EQ(dialogs->folderStarts, (QStringList{QDir::homePath(), QDir::homePath()}));
    delete dialog;

    auto* archive = new ArchiveDialog(*config, QString(), dialogs, window.get(), kMoment);
    dialogs->folderAnswers = {pickedArchive};
    archive->chooseButton()->click();
    // Kept apart from createDir, so each dialog comes back to its own folder.
    EXPECT_EQ(config->archiveDir, pickedArchive);
    delete archive;

    // The settings must have reached the disk before they are loaded again, otherwise the second
    // load would read the old folders.
    waitTask(config->flush());
    auto reloaded = AppConfig::load(configPath);
    // Works on the reloaded settings and not on config, which would still hold the folders in
    // memory. The same goes for the archive dialog below.
    auto* again = new CreateProjectDialog(*reloaded, dialogs, window.get(), kMoment);
    EXPECT_EQ(again->dirField()->text(), picked);
    delete again;
    auto* archiveAgain = new ArchiveDialog(*reloaded, QString(), dialogs, window.get(), kMoment);
    EXPECT_EQ(archiveAgain->dirField()->text(), pickedArchive);
    delete archiveAgain;
}

TEST_F(ProjectDialogsTest, ClosingGivesNothing) {
    // Cancel button and reject are separate ways out, and both have to end the task with an empty
    // result.
    for (const bool cancelButton : {true, false}) {
        auto shown = CreateProjectDialog::show(window.get(), *config, dialogs);
        auto* dialog = waitForDialog<CreateProjectDialog>();
        ASSERT_NE(dialog, nullptr);
        if (cancelButton) dialog->cancelButton()->click();
        else dialog->reject();
        // Waited for only after the closing, since the task ends with the dialog.
        EXPECT_EQ(waitTask(std::move(shown)).has_value(), false);
    }
    auto shown = ArchiveDialog::show(window.get(), *config, QString(), dialogs);
    auto* dialog = waitForDialog<ArchiveDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_FALSE(waitTask(std::move(shown)).has_value());
}

TEST_F(ProjectDialogsTest, EveryPresetSizeCanBeChosenWhereTheUserSeesIt) {
    auto shown = CreateProjectDialog::show(window.get(), *config, dialogs);
    auto* dialog = waitForDialog<CreateProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(dialog->sizeRadio(1), Qt::LeftButton);
    const int count = int(CreateProjectDialog::presetSizes().size());
    // Runs from the last preset to the first because the first is chosen at the start: picking it
    // straight away would change nothing and so prove nothing.
    for (int i = count - 1; i >= 0; --i) {
        CustomComboBox<QSizeF>* box = dialog->presetBox();
        // Gives an empty text when the entry could be picked, else what stood in the way, which
        // goes into the failure text.
        const QString met = pickEntry(box, [box] { return box->listView(); }, i);
        EXPECT_TRUE(met.isEmpty()) << "preset " << i << ": " << met.toStdString();
        EXPECT_EQ(dialog->presetIndex(), i);
        EXPECT_EQ(dialog->currentInfo().size, CreateProjectDialog::presetSizes().at(i));
    }
    dialog->reject();
    EXPECT_FALSE(waitTask(std::move(shown)).has_value());
}

} // namespace
} // namespace tressel::test

namespace tressel::test {
namespace {

// The program's own save dialog: a name typed without the extension still becomes a project file.
TEST_F(ProjectDialogsTest, TheSaveDialogAddsTheProjectExtension) {
    QtFileDialogs fileDialogs;
    const QString title = s().save();
    const QString proposed = QStringLiteral("20261214_093005.orv2");
    const QString filter = QStringLiteral("*.orv2");
    const QString suffix = QStringLiteral("orv2");
    // The same questions twice: once refused, which has to give nothing, and once accepted.
    for (const bool accept : {false, true}) {
        auto asking = fileDialogs.saveFile(window.get(), title, proposed, filter, suffix);
        auto* dialog = waitForDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->defaultSuffix(), suffix);
        EXPECT_EQ(dialog->nameFilters(), QStringList{filter});
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        if (!accept) {
            dialog->reject();
            EXPECT_FALSE(waitTask(std::move(asking)).has_value());
            continue;
        }
        // The folder comes before the name, so that the bare name is taken within it.
        dialog->setDirectory(home.path());
        dialog->selectFile(QStringLiteral("named"));
        // QFileDialog::accept is protected, so it is called by name through the meta object. The
        // dialog then adds its default suffix, and "named" comes back as named.orv2.
        QMetaObject::invokeMethod(dialog, "accept");
        EXPECT_EQ(waitTask(std::move(asking)), std::optional<QString>(home.file(QStringLiteral("named.orv2"))));
    }
}

// The program's file dialogs open in the folder of the open project, else where the same dialog
// was last used in this run, else in the home folder; never in the folder the program happened
// to be started from.
TEST_F(ProjectDialogsTest, TheFileDialogsOpenWhereTheUserWorks) {
    // The folders are remembered for the whole run, so those left by earlier tests have to go
    // before "nothing used yet" can hold.
    DialogFolders::reset();
    ASSERT_NE(QDir::currentPath(), QDir::homePath()) << "the test could not tell the two apart";
    QtFileDialogs fileDialogs;
    // The three wrappers drop the different results, so that all kinds fit one function type and
    // go through the same loop.
    const auto openProject = [&]() -> QCoro::Task<> {
        auto asking = openProjectFileDialog(window.get());
        co_await asking;
    };
    const auto saveProject = [&]() -> QCoro::Task<> {
        auto asking = fileDialogs.saveFile(window.get(), s().save(), "a.orv2", "*.orv2", "orv2");
        co_await asking;
    };
    const auto importMedia = [&]() -> QCoro::Task<> {
        auto asking = fileDialogs.openFiles(window.get(), {QStringLiteral("All(*)")});
        co_await asking;
    };
    // Keeps the closures alive until the test ends. A coroutine made from a lambda reads its
    // captures through the closure, also after it was suspended.
    const std::pair<const char*, std::function<QCoro::Task<>()>> kinds[] = {
        {"open", openProject}, {"save", saveProject}, {"import", importMedia}};
    QString project;
    // Captured by reference, so setting project later in the loop changes the answer without
    // registering again. An empty path stands for no open project.
    DialogFolders::setOpenProject([&project] { return project; });
    // The folder a dialog shows when it opens; it is closed again with `chosen` when given.
    const auto shownFolder = [&](const std::function<QCoro::Task<>()>& open, const QString& chosen = QString()) {
        auto asking = open();
        auto* dialog = waitForDialog<QFileDialog>();
        // An ASSERT cannot stand in a lambda that gives back a value, so a missing dialog is
        // answered with a text that equals no folder and fails the caller's check.
        if (!dialog) return QStringLiteral("no dialog");
        // Read before anything is set, as setDirectory below would replace the folder in question.
        const QString shown = dialog->directory().absolutePath();
        if (chosen.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(QFileInfo(chosen).absolutePath());
            dialog->selectFile(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        }
        waitTask(std::move(asking));
        return shown;
    };
    for (const auto& [kind, open] : kinds) {
        SCOPED_TRACE(kind);
        const QString used = home.file(QStringLiteral("used-by-%1").arg(kind));
        ASSERT_TRUE(QDir().mkpath(used));
        // The save dialog is given a new name: an existing one would ask before replacing it.
        const bool saving = QLatin1String(kind) == QLatin1String("save");
        const QString chosen = QDir(used).filePath(saving ? QStringLiteral("new.orv2") : QStringLiteral("chosen.orv2"));
        if (!saving) { ASSERT_TRUE(writeFile(chosen, "x")); }
        project.clear();
        // Holds for save and import too, although the kinds before them have been used by then:
        // each kind remembers a folder of its own.
        EXPECT_EQ(shownFolder(open, chosen), QDir::homePath()) << "nothing used yet, no project";
        // This dialog is closed without a choice, which leaves the remembered folder as it was.
        EXPECT_EQ(shownFolder(open), used) << "the folder this dialog was last used in";
        const QString projectFolder = home.file(QStringLiteral("project-of-%1").arg(kind));
        ASSERT_TRUE(QDir().mkpath(projectFolder));
        // Only the folder is made. The project file itself need not exist, as just its path is
        // used.
        project = QDir(projectFolder).filePath(QStringLiteral("p.orv2"));
        EXPECT_EQ(shownFolder(open), projectFolder) << "the open project's folder comes first";
    }
    DialogFolders::reset();
}


// Whether `text` holds a Chinese character.
bool hasChinese(const QString& text) {
    // Tests the main block of Chinese characters. Chinese punctuation lies outside it, so a text
    // of punctuation alone does not count.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Open, Save and the folder picker speak the running language (Qt's own translations), and the
// Open dialog names its patterns once.
TEST_F(ProjectDialogsTest, TheFileDialogsSpeakTheChosenLanguage) {
    QtFileDialogs fileDialogs;
    using Open = std::function<QCoro::Task<std::optional<QString>>()>;
    // Unlike in the test above, the results keep their type, since an empty one is checked after
    // the refusal.
    const std::pair<const char*, Open> kinds[] = {
        {"open", [&] { return openProjectFileDialog(window.get()); }},
        {"save", [&] { return fileDialogs.saveFile(window.get(), s().save(), "a.orv2", "*.orv2", "orv2"); }},
        {"folder", [&] { return fileDialogs.chooseFolder(window.get(), home.path()); }},
    };
    for (const QString& code : {QStringLiteral("zh"), QStringLiteral("en")}) {
        useLanguage(code);
        for (const auto& [kind, open] : kinds) {
            SCOPED_TRACE(code.toStdString() + " " + kind);
            auto asking = open();
            auto* dialog = waitForDialog<QFileDialog>();
            ASSERT_NE(dialog, nullptr);
            // The combo box goes by this name inside Qt's own file dialog, so the lookup relies on
            // that dialog being used and not the platform's.
            const QString filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
            if (QLatin1String(kind) == QLatin1String("open")) { EXPECT_EQ(filter, QStringLiteral("*.orv2 *.orv")); }
            QStringList shown;
            // Hidden and empty labels are skipped, as the user does not see them and they need not
            // be translated.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) shown << label->text();
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                if (button->isVisible()) shown << button->text();
            // Guards the loop below, which would pass without checking anything if no text had
            // been found.
            ASSERT_GE(shown.size(), 4) << shown.join(" | ").toStdString();
            // Works both ways: with zh every text needs a Chinese character, with en none may have
            // one, so a translation left over from the round before fails as well.
            for (const QString& text : shown)
                EXPECT_EQ(hasChinese(text), code == QLatin1String("zh")) << text.toStdString();
            dialog->reject();
            EXPECT_FALSE(waitTask(std::move(asking)).has_value());
        }
    }
    // Put back for the tests that follow, as in the label test above.
    useLanguage(QStringLiteral("zh"));
}

} // namespace
} // namespace tressel::test
