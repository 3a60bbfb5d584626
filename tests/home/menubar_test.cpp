// The menu bar: each button reaches its project operation with the test answering the dialogs,
// Export's empty-project hint, the title, and the Settings drop-down with its rows.
#include <QLabel>
#include <QSettings>

#include "home_support.h"
#include "tressel/generated/l10n.h"
#include "tressel/ui/widget/dialog/about_dialog.h"
#include "tressel/ui/widget/dialog/archive_dialog.h"
#include "tressel/ui/widget/dialog/create_project_dialog.h"
#include "tressel/ui/widget/dialog/setting_dialog.h"
#include "tressel/ui/widget/dialog/version_dialog.h"
#include "tressel/ui/widget/menubar/qr_code_dialog.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/overlay_entry.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {
namespace {

// Adds shortcuts for clicking menu bar parts and reading message boxes. The bar is reached through
// `view`, so make() has to come before bar() in each test.
class MenubarTest : public HomeTest {
protected:
    MenubarWidget& bar() { return *view->menubar(); }
    static void click(QWidget* w, QPoint at = {-1, -1}) {
        // A negative x stands for "no point given" and selects the widget's centre; a given point
        // is in the widget's own coordinates.
        QTest::mouseClick(w, Qt::LeftButton, {}, at.x() < 0 ? w->rect().center() : at);
    }
    MessageDialogView* waitForMessage() { return waitForDialog<MessageDialogView>(); }
    // Accepts null, so a dialog that never came shows up as a text mismatch instead of a crash.
    static QString text(MessageDialogView* m) { return m ? m->messageLabel()->text() : QString(); }
    void addSlice() {
        // Added through the change stack, as an undoable edit on the first video track; this is
        // what makes the project non-empty for Export.
        ChangeStack::instance().add(
            std::make_shared<AddSliceChange>(models.project, models.project->videoTracks.front(),
                                             std::make_shared<EditSlice>(0, 2000)));
    }
};

TEST_F(MenubarTest, ButtonsStandInOrderWithTheirLabels) {
    make();
    const S& s = S::of(view);
    QList<MenubarButton*> buttons{bar().newButton(),    bar().openButton(),   bar().saveButton(),
                                  bar().archiveButton(), bar().exportButton(), bar().settingsButton()};
    const QStringList labels{s.New(), s.open(), s.save(), s.archive(), s.export_(), s.settings()};
    // Each button must start exactly where the one before it ends, so x grows by the measured
    // widths and no gap is allowed.
    int x = 8; // the bar's left margin
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->text(), labels[i]);
        EXPECT_EQ(buttons[i]->x(), x) << i;
        EXPECT_GE(buttons[i]->width(), 54);
        EXPECT_GE(buttons[i]->height(), 32);
        EXPECT_TRUE(buttons[i]->isEnabled());
        x += buttons[i]->width();
    }
}

TEST_F(MenubarTest, TheTitleShowsTheStatusTheFileNameOrUntitled) {
    make();
    EXPECT_EQ(bar().titleLabel()->text(), LanguageProvider::getUntitle());
    EXPECT_EQ(bar().titleLabel()->text(), "[未命名]");
    // The title drops both the folder and the suffix: "films/My Film.orv2" shows as "My Film".
    models.appModel->setWorksPath(home.file("films/My Film.orv2"));
    EXPECT_EQ(bar().titleLabel()->text(), "My Film");
    models.appModel->setWorksInfo("已保存");
    EXPECT_EQ(bar().titleLabel()->text(), "已保存");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar().titleLabel()->text() == "My Film"; }, 3000))
        << "the status text goes after its second";
}

TEST_F(MenubarTest, NewOpensTheCreateProjectDialog) {
    make();
    click(bar().newButton());
    EXPECT_TRUE(waitForDialog<CreateProjectDialog>());
}

TEST_F(MenubarTest, OpenLoadsTheChosenFileAndACancelDoesNothing) {
    make();
    // A cancel is queued explicitly. The counter shows that the question was asked, and the short
    // wait afterwards gives an unwanted load or dialog time to appear.
    log.openAnswers.push_back(std::nullopt);
    click(bar().openButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.openAsked == 1; }, 3000));
    settle(100);
    EXPECT_TRUE(dialogStack().isEmpty());
    EXPECT_TRUE(models.appModel->worksPath().isEmpty());

    auto other = EditProject::create();
    const QString path = home.file("films/other.orv2");
    // The file is produced by the real writer, so the open path has a genuine project to parse.
    ASSERT_TRUE(writeFile(path, WorksWriter(other, nullptr).writeToBytes()));
    log.openAnswers.push_back(path);
    click(bar().openButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return models.appModel->worksPath() == path; }, 8000));
    EXPECT_EQ(log.openAsked, 2);
}

TEST_F(MenubarTest, SaveAsksForAPathWhenTheProjectHasNone) {
    make();
    // The first save is cancelled, so the project still has no path and the second click has to
    // ask again.
    dialogs->saveAnswers.push_back(std::nullopt);
    click(bar().saveButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->saveFilters.size() == 1; }, 3000));
    EXPECT_TRUE(dialogs->saveFilters.front().contains("orv2"));

    const QString path = home.file("saved.orv2");
    dialogs->saveAnswers.push_back(path);
    click(bar().saveButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 5000));
    // The file appears and the model learns its path at separate moments, so each is waited for on
    // its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return models.appModel->worksPath() == path; }, 5000));
}

TEST_F(MenubarTest, ArchiveOfAnEmptyProjectSaysSo) {
    make();
    click(bar().archiveButton());
    MessageDialogView* notice = waitForMessage();
    ASSERT_TRUE(notice);
    EXPECT_EQ(text(notice), S::of(view).empty_cant_archived());
}

TEST_F(MenubarTest, ExportRefusesAnEmptyProjectAndOtherwiseHandsOnTheCanvasSize) {
    make();
    click(bar().exportButton());
    MessageDialogView* hint = waitForMessage();
    ASSERT_TRUE(hint);
    const S& s = S::of(view);
    EXPECT_EQ(text(hint), s.cantBeEmpty());
    EXPECT_EQ(hint->size(), QSize(280, 140));
    ASSERT_EQ(hint->buttons().size(), 1);
    EXPECT_EQ(hint->buttons().front()->text(), s.confirm());
    // The event loop turns with the hint still open, so an export started alongside it would be
    // logged by now.
    settle();
    EXPECT_TRUE(log.exports.isEmpty());
    hint->buttons().front()->click();
    // The hint has to be gone before the second export, because the test ends by expecting an
    // empty stack.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogStack().isEmpty(); }, 3000));

    addSlice();
    // A size set by the test itself, so the logged value must come from the project's scene.
    models.project->resetScene(1920, 1080);
    click(bar().exportButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.exports.size() == 1; }, 3000));
    EXPECT_EQ(log.exports.front(), QSize(1920, 1080));
    EXPECT_TRUE(dialogStack().isEmpty());
}

TEST_F(MenubarTest, TheDropDownOpensUnderSettingsAndClosesOnAClickBeside) {
    make();
    MenubarButton* settings = bar().settingsButton();
    click(settings);
    OverlayEntry* entry = bar().dropDown();
    ASSERT_TRUE(entry);
    // The layer covers the whole window, which is why window coordinates can be used for clicks on
    // it below.
    EXPECT_EQ(entry->geometry(), window->rect()) << "a layer over the whole window";
    const QPoint at = settings->mapTo(window.get(), QPoint(0, 0));
    EXPECT_EQ(bar()._getWidgetPosition(), at);
    QWidget* list = bar().dropDownList();
    ASSERT_TRUE(list);
    // The list begins one pixel under the button. Five rows of 24 plus 2 make it 122 high, and 90
    // is its width when the language is not English.
    EXPECT_EQ(list->geometry(), QRect(at.x(), at.y() + settings->height() + 1, 90, 5 * 24 + 2));
    auto* mark = entry->findChild<QWidget*>("menubarOpenMark");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->geometry(), QRect(at, QSize(settings->width(), settings->height() - 2)));
    const S& s = S::of(view);
    const QStringList labels{s.settings(), s.help(), s.subscribe(), s.updateCheck(), s.aboutUs()};
    for (int i = 0; i < 5; ++i) {
        QWidget* row = bar().dropDownRow(i);
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->height(), 24);
        EXPECT_EQ(bar().rowLabel(i), labels[i]);
    }

    // The pointer over a row marks it, leaving it clears the mark.
    EXPECT_EQ(bar().hoveredRow(), -1);
    // Enter and leave are sent straight to the row, so the result does not hang on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(bar().dropDownRow(3), &enter);
    EXPECT_EQ(bar().hoveredRow(), 3);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar().dropDownRow(3), &leave);
    EXPECT_EQ(bar().hoveredRow(), -1);

    // A click beside the list (on the mark too) closes it and runs nothing.
    click(entry, at + QPoint(5, 5));
    settle();
    EXPECT_FALSE(bar().dropDown());
    EXPECT_TRUE(OverlayEntry::entriesOf(window.get()).isEmpty());
    EXPECT_TRUE(dialogStack().isEmpty());
    EXPECT_TRUE(log.urls.isEmpty());

    click(settings);
    ASSERT_TRUE(bar().dropDown());
    // Far from both the list and the button, yet still inside the 1280 by 760 window and so on the
    // layer.
    click(bar().dropDown(), QPoint(1000, 600));
    settle();
    EXPECT_FALSE(bar().dropDown());
    EXPECT_TRUE(dialogStack().isEmpty());
}

TEST_F(MenubarTest, TheDropDownIsWiderInEnglish) {
    // The setting must be stored before loadLocale() reads it, and both come before make() so that
    // the view is built in English.
    QSettings().setValue(LanguageProvider::settingsKey(), "en");
    models.language->loadLocale();
    ASSERT_TRUE(LanguageProvider::isEnglish());
    make();
    click(bar().settingsButton());
    ASSERT_TRUE(bar().dropDownList());
    EXPECT_EQ(bar().dropDownList()->width(), 200);
    EXPECT_EQ(bar().titleLabel()->text(), "[unnamed]");
    bar().closeDropDown();
    // The language is visible through static calls, so it is put back here; later tests compare
    // against the Chinese texts.
    QSettings().setValue(LanguageProvider::settingsKey(), "zh");
    models.language->loadLocale();
    ASSERT_FALSE(LanguageProvider::isEnglish());
}

TEST_F(MenubarTest, EachDropDownRowRunsItsActionAndCloses) {
    make();
    // The window's colour at a point beside every dialog.
    const auto grayBeside = [this] { return qGray(window->grab().toImage().pixel(600, 700)); };
    // Measured before any drop-down or dialog is open, as the reference for the shading checks in
    // the loop.
    const int unshaded = grayBeside();
    const struct {
        // Row 1 is left out because it opens a page instead of a dialog; it is run on its own
        // after the loop.
        int row;
        const char* dialog; // class of the dialog it opens; null for none
        bool shaded;        // over a half-transparent black barrier, else a transparent one
    } cases[] = {{0, "tressel::SettingDialog", false},
                 {2, "tressel::QRCodeDialog", false},
                 {3, "tressel::VersionUpdateDialog", true},
                 {4, "tressel::AboutUsDialog", false}};
    for (const auto& c : cases) {
        click(bar().settingsButton());
        ASSERT_TRUE(bar().dropDownRow(c.row));
        click(bar().dropDownRow(c.row));
        // Checked before any waiting: the drop-down must be closed by the time the click returns,
        // not merely once the dialog shows.
        EXPECT_FALSE(bar().dropDown()) << c.row;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogStack().isEmpty(); }, 3000)) << c.row;
        EXPECT_STREQ(dialogStack().top()->metaObject()->className(), c.dialog);
        // A half-transparent black layer leaves about half the brightness: a gray of 200 becomes
        // 200 * 128 / 255 = 100. The tolerance of 2 takes up rounding in the blending.
        EXPECT_NEAR(grayBeside(), c.shaded ? unshaded * 128 / 255 : unshaded, 2) << c.row;
        if (auto* version = qobject_cast<VersionUpdateDialog*>(dialogStack().top())) {
            // The number comes from packageInfo in HomeTest::services(), so a match shows that the
            // answer reached the dialog.
            EXPECT_EQ(version->version(), "3.2.1") << "read from the application information first";
        }
        if (auto* follow = qobject_cast<QRCodeDialog*>(dialogStack().top())) {
            EXPECT_EQ(follow->size(), QSize(340, 320));
            EXPECT_GT(follow->code()->moduleCount(), 0);
            EXPECT_EQ(follow->code()->size(), QSize(270, 270));
            click(follow->closeButton());
            // The close button has to empty the stack by itself, before the closeAll() that
            // follows for every case could hide a failure.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogStack().isEmpty(); }, 3000));
        }
        // Each case starts from an empty stack; otherwise the next wait would be met at once by
        // the dialog left over from this one.
        dialogStack().closeAll();
        settle();
    }
    // None of the dialog rows may open a page, so the single entry expected below can only come
    // from row 1.
    EXPECT_TRUE(log.urls.isEmpty());
    click(bar().settingsButton());
    click(bar().dropDownRow(1));
    EXPECT_EQ(log.urls, QList<QUrl>{MenubarWidget::helpPage()});
    EXPECT_FALSE(bar().dropDown());
    settle();
    EXPECT_TRUE(dialogStack().isEmpty());
}

} // namespace
} // namespace tressel::test
