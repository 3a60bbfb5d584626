// The works page: the row menu's entries, renaming (refused names, a target that exists, the open
// project moving with its file), removing a row, double clicks and the dates of the rows.
#include <QAbstractScrollArea>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <ctime>
#include <functional>

#include "resource_support.h"
#include "tressel/controller/works_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/uncaught_error.h"
#include "tressel/ui/app/works_context.h"
#include "tressel/ui/widget/resource/resource_work_page.h"

namespace tressel::test {
namespace {

class WorksPageTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        first = home.file("works/first.orv2");
        second = home.file("works/second.orv2");
        ASSERT_TRUE(writeFile(first, "first project"));
        ASSERT_TRUE(writeFile(second, "second project"));
        models.appConfig->addWorks(second);
        models.appConfig->addWorks(first);
        setUncaughtErrorHandler([this](const QString& text) { uncaught << text; });
    }
    void TearDown() override {
        setUncaughtErrorHandler({});
        ResourceTest::TearDown();
    }
    ResourceWorkPage* makePage() {
        page = show(new ResourceWorkPage(models, services()), {600, 440});
        return page;
    }
    QPoint rowCentre(int index) const { return page->rowRect(index).center(); }
    QMenu* openMenu(int row) {
        click(page->list()->viewport(), rowCentre(row), Qt::RightButton);
        return page->contextMenu();
    }
    // Renames row `row` to `name` through the menu and the field, committed by Enter.
    void rename(int row, const QString& name) {
        QMenu* menu = openMenu(row);
        ASSERT_TRUE(menu);
        menu->actions().at(1)->trigger();
        ASSERT_EQ(page->renameIndex(), row);
        page->renameField()->setText(name);
        QTest::keyClick(page->renameField(), Qt::Key_Return);
        settle(100);
    }
    QStringList history() const { return models.appConfig->worksHistory; }

    QString first, second;
    ResourceWorkPage* page = nullptr;
    QStringList uncaught;
};

TEST_F(WorksPageTest, EachMenuEntryReachesItsAction) {
    const QString missing = home.file("works/gone.orv2");
    models.appConfig->addWorks(missing); // row 0, its file missing
    makePage();
    const S& s = S::of(page);
    QMenu* menu = openMenu(0);
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction* action : menu->actions()) labels << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(labels, QStringList({s.editProject(), s.rename(), s.openDir(), "-", s.loadProject(), s.removeFromList()}));

    // Edit: the open, which offers to take a missing file off the list.
    menu->actions().at(0)->trigger();
    MessageDialogView* box = waitForMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageLabel()->text(), s.fileNoExist());
    press(box, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));

    // Rename: the field over the row's name, holding the name without its extension.
    openMenu(1)->actions().at(1)->trigger();
    EXPECT_EQ(page->renameIndex(), 1);
    EXPECT_TRUE(page->renameField()->isVisible());
    EXPECT_EQ(page->renameField()->text(), "first");
    EXPECT_EQ(page->renameField()->maxLength(), 30);
    QTest::keyClick(page->renameField(), Qt::Key_Return);
    EXPECT_EQ(page->renameIndex(), -1);

    // Open: the file manager with the row's path.
    openMenu(2)->actions().at(2)->trigger();
    EXPECT_EQ(shownInExplorer, QStringList({second}));

    // Load Project: the open dialog, then the open of the chosen file.
    projectAnswers.push_back(missing);
    openMenu(1)->actions().at(4)->trigger();
    box = waitForMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(projectAsked, 1);
    EXPECT_EQ(box->messageLabel()->text(), s.fileNoExist());
    press(box, 0); // Delete: off the list
    ASSERT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));
    EXPECT_EQ(history(), QStringList({first, second}));

    // Remove from the list: the row goes at once, the file stays.
    openMenu(0)->actions().at(5)->trigger();
    EXPECT_EQ(history(), QStringList({second}));
    EXPECT_EQ(page->rowCount(), 1);
    EXPECT_TRUE(QFile::exists(first));
}

TEST_F(WorksPageTest, ADoubleClickOpensTheRowsProject) {
    const QString missing = home.file("works/gone.orv2");
    models.appConfig->addWorks(missing);
    makePage();
    sendMouse(page->list()->viewport(), QEvent::MouseButtonDblClick, rowCentre(0), Qt::LeftButton);
    MessageDialogView* box = waitForMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageLabel()->text(), S::of(page).fileNoExist());
}

TEST_F(WorksPageTest, RenamesThatMustNotHappenChangeNothingAndCloseTheField) {
    makePage();
    const S& s = S::of(page);
    struct Case {
        const char* what;
        QString name;
        bool message;
        bool logged;
    };
    const Case cases[] = {
        {"a forbidden character", "new:name", true, false},
        {"another forbidden one", "a|b", true, false},
        {"an empty name", "", false, false},
        {"the name it has", "first", false, false},
        {"the name of a file that exists", "second", false, true},
    };
    for (const Case& c : cases) {
        uncaught.clear();
        rename(0, c.name);
        EXPECT_EQ(page->renameIndex(), -1) << c.what;
        EXPECT_FALSE(page->renameField()->isVisible()) << c.what;
        MessageDialogView* box = c.message ? waitForMessage(2000) : nullptr;
        if (c.message) {
            ASSERT_TRUE(box) << c.what;
            EXPECT_EQ(box->messageLabel()->text(), s.nameLimit());
            EXPECT_EQ(box->size(), QSize(300, 140));
            press(box, 0);
        }
        EXPECT_TRUE(dialogStack().isEmpty()) << c.what;
        if (c.logged) { EXPECT_TRUE(QTest::qWaitFor([&] { return !uncaught.isEmpty(); }, 5000)) << c.what; }
        else EXPECT_TRUE(uncaught.isEmpty()) << c.what;
        EXPECT_EQ(history(), QStringList({first, second})) << c.what;
        EXPECT_EQ(readFile(first), "first project") << c.what;
        EXPECT_EQ(readFile(second), "second project") << c.what;
    }
}

TEST_F(WorksPageTest, ARenameMovesTheFileInItsPlaceAndTheOpenProjectWithIt) {
    models.appModel->setWorksPath(first);
    makePage();
    rename(0, "renamed");
    const QString renamed = home.file("works/renamed.orv2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return history().front() == renamed; }, 5000));
    EXPECT_EQ(history(), QStringList({renamed, second})) << "in its place";
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(readFile(renamed), "first project");
    EXPECT_EQ(models.appModel->worksPath(), renamed);
    EXPECT_TRUE(uncaught.isEmpty());

    // The next save writes the new file and brings nothing back under the old name.
    auto controller = WorksController::create(worksContextOf(window.get(), models, dialogs));
    bool saved = false;
    [](auto controller, bool& saved) -> QCoro::Task<> {
        auto saving = controller->saveWorks();
        saved = co_await saving;
    }(controller, saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved; }, 10000));
    EXPECT_TRUE(readFile(renamed).contains("<DorvEdit")) << "the project written over the renamed file";
    EXPECT_FALSE(QFile::exists(first));
}

TEST_F(WorksPageTest, AClickElsewhereOnThePageCommitsTheRenameFirst) {
    makePage();
    openMenu(0)->actions().at(1)->trigger();
    page->renameField()->setText("moved");
    click(page->list()->viewport(), rowCentre(1), Qt::RightButton);
    EXPECT_EQ(page->renameIndex(), -1);
    EXPECT_TRUE(page->contextMenu()) << "the click still opens its menu";
    const QString moved = home.file("works/moved.orv2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(moved); }, 5000));
    // Typing is held at 30 characters.
    page->_startRename(1);
    page->renameField()->clear();
    QTest::keyClicks(page->renameField(), QString(35, QLatin1Char('n')));
    EXPECT_EQ(page->renameField()->text().size(), 30);
}

// The list can change while the rename field is open: another project opened or saved goes to
// the top, a second start hands one over, a row is taken off. The rename stays with the file it
// began on: the field follows that file's row, and the commit renames that file or, when it left
// the list, nothing.
TEST_F(WorksPageTest, ARenameStaysWithItsFileWhenTheListChangesMeanwhile) {
    const QString third = home.file("works/third.orv2");
    ASSERT_TRUE(writeFile(third, "third project"));
    const QString renamed = home.file("works/renamed.orv2");
    makePage();
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList after;       // the list once the rename is done
        int fieldRow;            // where the field is after the change, -1 closed
    };
    const Case cases[] = {
        {"another project opened", [&] { models.appConfig->addWorks(second); }, {second, renamed}, 1},
        {"one handed over by a second start", [&] { models.appConfig->addWorks(third); },
         {third, renamed, second}, 1},
        {"the row taken off the list", [&] { models.appConfig->removeWorks(first); }, {second}, -1},
    };
    for (const Case& c : cases) {
        models.appConfig->worksHistory = {first, second};
        emit models.appConfig->changed();
        QMenu* menu = openMenu(0);
        ASSERT_TRUE(menu) << c.what;
        menu->actions().at(1)->trigger();
        ASSERT_EQ(page->renameIndex(), 0) << c.what;
        page->renameField()->setText("renamed");
        c.change();
        EXPECT_EQ(page->renameIndex(), c.fieldRow) << c.what;
        EXPECT_EQ(page->renameField()->isVisible(), c.fieldRow >= 0) << c.what;
        if (c.fieldRow >= 0) {
            EXPECT_TRUE(page->rowRect(c.fieldRow).contains(page->renameField()->geometry().center())) << c.what;
            QTest::keyClick(page->renameField(), Qt::Key_Return);
        }
        const bool renames = c.fieldRow >= 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return history() == c.after; }, 5000)) << c.what;
        settle(100);
        EXPECT_EQ(history(), c.after) << c.what;
        EXPECT_EQ(QFile::exists(first), !renames) << c.what;
        EXPECT_EQ(readFile(renames ? renamed : first), "first project") << c.what;
        EXPECT_EQ(readFile(second), "second project") << c.what;
        EXPECT_EQ(readFile(third), "third project") << c.what;
        EXPECT_TRUE(uncaught.isEmpty()) << c.what;
        if (renames) {
            ASSERT_TRUE(QFile::rename(renamed, first)) << c.what;
        }
    }

    // The menu names its row's file too: a change of the list while it is open does not turn
    // its Rename to another row.
    models.appConfig->worksHistory = {first, second};
    emit models.appConfig->changed();
    QMenu* menu = openMenu(0);
    ASSERT_TRUE(menu);
    models.appConfig->addWorks(second);
    menu->actions().at(1)->trigger();
    EXPECT_EQ(page->renameIndex(), 1);
    EXPECT_EQ(page->renameField()->text(), "first");
}

TEST_F(WorksPageTest, DatesAreTheLocalStatusChangeTimeAndEmptyForAMissingFile) {
    const QByteArray previous = qgetenv("TZ");
    const auto dateIn = [&](const char* zone) {
        qputenv("TZ", zone);
        tzset();
        return ResourceWorkPage::worksDate(first);
    };
    const QString utc = dateIn("UTC");
    const QString shanghai = dateIn("Asia/Shanghai");
    if (previous.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", previous);
    tzset();

    EXPECT_TRUE(QRegularExpression("^\\d{4}年\\d{2}月\\d{2}日 \\d{2}:\\d{2}:\\d{2}$").match(utc).hasMatch())
        << utc.toStdString();
    const QString format = QStringLiteral("yyyy'年'MM'月'dd'日' HH:mm:ss");
    const QDateTime asUtc = QDateTime::fromString(utc, format);
    const QDateTime asShanghai = QDateTime::fromString(shanghai, format);
    ASSERT_TRUE(asUtc.isValid() && asShanghai.isValid());
    EXPECT_EQ(asUtc.secsTo(asShanghai), 8 * 3600);
    EXPECT_LE(std::abs(QDateTime(asUtc.date(), asUtc.time(), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc())), 600)
        << "the file was made just now";
    EXPECT_EQ(ResourceWorkPage::worksDate(home.file("works/none.orv2")), "");
}

} // namespace
} // namespace tressel::test
