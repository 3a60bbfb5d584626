// Export settings dialog (size list, the settings handed over, the name and folder checks, the
// choices kept between openings) and the export progress dialog with its time texts.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <functional>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QTest>
#include <QCoro/QCoroFuture>

#include "controls/control_test_support.h"
#include "support/list_picking.h"
#include "support/temp_home.h"
#include "tressel/app_config/app_config.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"
#include "tressel/ui/widget/dialog/export_video_dialog.h"
#include "tressel/ui/widget/dialog/help_widget.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"

using namespace tressel;
using namespace tressel::testing;
using export_progress_dialog::_usec2String;

namespace {

// The folder chooser answers when the test says so, like a user who takes their time.
class HeldFolderChooser : public FileDialogs {
public:
    // Finishes at once with nothing chosen, as openFiles does below. Of the three requests,
    // chooseFolder alone waits for the test.
    QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString, QString, QString, QString) override {
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> openFiles(QWidget*, QStringList) override { co_return QStringList(); }
    // Records the start folder, then suspends on a future whose promise is parked in _pending. The
    // request stays open until answer() fulfils that promise, so a test can act on the dialog in
    // between.
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget*, QString startFolder) override {
        starts << startFolder;
        // Shared because two places hold it: _pending, from which answer() takes it, and this
        // coroutine, which keeps it alive while suspended.
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        _pending = promise;
        QFuture<std::optional<QString>> answer = promise->future();
        const std::optional<QString> folder = co_await answer;
        co_return folder;
    }
    // True from the moment a request is parked until answer() takes it, so it tells whether a
    // request is open, not whether one was ever made.
    bool asked() const { return _pending != nullptr; }
    // Ends the open request with a folder, or with nullopt for a cancel. The waiting coroutine
    // goes on through the event loop, so callers wait or settle before they look at the effect.
    // The return type must stay void, since ASSERT_TRUE returns without a value.
    void answer(std::optional<QString> folder) {
        // Emptied before the promise finishes, so a second answer without a new request fails the
        // assertion, and a new request finds the slot free.
        auto promise = std::exchange(_pending, nullptr);
        ASSERT_TRUE(promise) << "the chooser was not asked";
        promise->addResult(folder);
        promise->finish();
    }

    // One start folder per request, in the order asked; a test reads them by index.
    QStringList starts;

private:
    std::shared_ptr<QPromise<std::optional<QString>>> _pending;
};

// Builds the expected lists from plain number pairs, so that a whole size list can be compared in
// one go, order included.
QList<VideoSize> sizes(std::initializer_list<std::pair<int, int>> list) {
    QList<VideoSize> out;
    for (auto [w, h] : list) out.append({w, h});
    return out;
}

// Opens the export dialog over a shown window, with a temporary home, its own config and a chooser
// the test controls. The dialog's export callback writes into this fixture, so dialogs must be
// closed before the fixture goes. Members are built in the order written, and config needs home to
// exist first for its file path.
struct ExportDialogFixture : ::testing::Test {
    test::TempHome home;
    std::unique_ptr<QWidget> window = shownWindow();
    AppConfig config{IniDocument{}, home.file("AppConfig.ini")};
    std::vector<ExportSettings> exported;
    // Set by the export callback: whether the dialog was already hidden or deleted when the
    // settings arrived.
    bool closedWhenExported = false;
    // Becomes null by itself when the dialog is deleted, which the plain pointer returned by
    // open() does not.
    QPointer<ExportVideoDialog> dialog;
    std::shared_ptr<Outcome<int>> result;
    std::shared_ptr<HeldFolderChooser> chooser = std::make_shared<HeldFolderChooser>();

    static void SetUpTestSuite() { LocalizationScope::install(AppLocale("zh")); }
    void SetUp() override {
        // kept() is shared by all dialogs of the process, so without this reset the choices of one
        // test would show up in the next.
        ExportVideoDialog::kept() = {};
        LanguageProvider().loadLocale(); // nothing stored in the temporary home: Chinese
        config.exportDir = home.path();
    }
    void TearDown() override {
        // Dialogs go while window, config and exported still exist, because their callbacks
        // capture this fixture.
        DialogStack::of(window.get()).closeAll();
        settle();
        // One test switches to English. Chinese is set and loaded again here, so tests that
        // compare Chinese texts do not depend on the order they run in.
        LanguageProvider language;
        language.setLocale(AppLocale("zh"));
        language.loadLocale();
    }

    // Creates the dialog and opens it without waiting for its end; result reports that later. The
    // returned pointer is good until close(), after which a test must call open() again for a new
    // one.
    ExportVideoDialog* open(QSizeF projectSize = {1280, 720}) {
        auto* d = new ExportVideoDialog(
            projectSize, config,
            [this](const ExportSettings& s) {
                // Looked at inside the callback, because afterwards the dialog is closed in either
                // case and the order could no longer be told.
                closedWhenExported = !dialog || !dialog->isVisible();
                exported.push_back(s);
            },
            window.get(), chooser);
        dialog = d;
        result = watch(openDialog(d));
        return d;
    }
    // Ends the dialog with result 0, waits until the opener has seen the end, then lets the
    // pending deletion happen. A dialog that is already gone is skipped. A failed wait returns
    // from this helper, not from the calling test.
    void close() {
        if (dialog) dialog->done(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
        settle();
    }
    // The message box on top of the stack, or null when the top is something else, such as the
    // export dialog itself.
    MessageDialogView* hint() { return qobject_cast<MessageDialogView*>(DialogStack::of(window.get()).top()); }
};

TEST_F(ExportDialogFixture, SizeListPutsTheProjectSizeFirstWithoutItsDuplicate) {
    // 1280 x 720 is one of the standard sizes, so it moves to the front and the list has 8
    // entries. 1000 x 1000 below is not, so it is added in front and the list has 9.
    EXPECT_EQ(ExportVideoDialog::sizeList({1280, 720}),
              sizes({{1280, 720}, {1920, 1080}, {1080, 1920}, {720, 1280}, {720, 640}, {640, 480}, {480, 320},
                     {320, 480}}));
    EXPECT_EQ(ExportVideoDialog::sizeList({1000, 1000}),
              sizes({{1000, 1000}, {1920, 1080}, {1080, 1920}, {1280, 720}, {720, 1280}, {720, 640}, {640, 480},
                     {480, 320}, {320, 480}}));
    EXPECT_EQ(VideoSize({1920, 1080}).text(), "1920 x 1080");

    ExportVideoDialog* d = open({1279.6, 720.4}); // canvas sides are rounded
    EXPECT_EQ(d->selectedSize(), (VideoSize{1280, 720}));
    // 8 and not 9: the rounded size is the one compared with the standard sizes, so 1279.6 x 720.4
    // still counts as a duplicate of 1280 x 720.
    EXPECT_EQ(d->sizes().size(), 8);
    EXPECT_EQ(d->sizeBox()->items(), d->sizes());
    close();
}

TEST_F(ExportDialogFixture, DefaultNameAndFolder) {
    EXPECT_EQ(ExportVideoDialog::defaultName(QDateTime(QDate(2026, 12, 14), QTime(18, 3, 2))),
              "export_20261214180302");
    // Single digits are padded with a zero, so the time part is 14 digits long whatever the date.
    EXPECT_EQ(ExportVideoDialog::defaultName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), "export_20260102030405");
    ExportVideoDialog* d = open();
    EXPECT_EQ(d->folder(), home.path());
    EXPECT_TRUE(d->name().startsWith("export_"));
    // 7 characters for "export_" and 14 for the time. The exact time is the moment of opening, so
    // just the length is compared.
    EXPECT_EQ(d->name().size(), 7 + 14);
    close();

    // With no stored folder the dialog falls back to defaultFolder(), which must itself not be
    // empty.
    config.exportDir.clear();
    d = open();
    EXPECT_EQ(d->folder(), ExportVideoDialog::defaultFolder());
    EXPECT_FALSE(d->folder().isEmpty());
    close();
}

TEST_F(ExportDialogFixture, NameAndFolderChecks) {
    using C = ExportVideoDialog::TargetCheck;
    // Each forbidden character is tried alone between two good ones, so a failure names the one
    // that slipped through.
    for (QChar c : QStringLiteral("\\/:*?\"<>|")) {
        EXPECT_EQ(ExportVideoDialog::checkTarget(QStringLiteral("a") + c + "b", home.path()), C::BadName) << int(c.unicode());
    }
    // An empty name passes the check; the export then has just the extension as its file name.
    EXPECT_EQ(ExportVideoDialog::checkTarget("", home.path()), C::Ok);
    EXPECT_EQ(ExportVideoDialog::checkTarget("导出 video.1", home.path()), C::Ok);
    EXPECT_EQ(ExportVideoDialog::checkTarget("x", home.file("missing")), C::NoFolder);
    EXPECT_EQ(ExportVideoDialog::checkTarget("x", ""), C::NoFolder);
    ASSERT_TRUE(test::writeFile(home.file("plain.txt"), "x"));
    EXPECT_EQ(ExportVideoDialog::checkTarget("x", home.file("plain.txt")), C::NoFolder); // a file is no folder
    EXPECT_EQ(ExportVideoDialog::checkTarget("x", "/proc"), C::NotWritable);             // no writes even as root

    // The probe never touches a file of the user's and leaves nothing behind.
    ASSERT_TRUE(test::writeFile(home.file(".tmp.bin"), "mine"));
    // Hidden is needed for the listing to include names that start with a dot, such as .tmp.bin;
    // without it a leftover of that kind would go unseen.
    const QStringList before = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(ExportVideoDialog::checkTarget("x", home.path()), C::Ok);
    EXPECT_EQ(test::readFile(home.file(".tmp.bin")), "mine");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// Follows the dialog from its defaults through presets, a custom bit rate and a custom size,
// reading settings() after each change.
TEST_F(ExportDialogFixture, ExportMapsTheChoicesToSettings) {
    ExportVideoDialog* d = open();
    ExportSettings s = d->settings();
    EXPECT_EQ(s.size, (VideoSize{1280, 720}));
    EXPECT_EQ(s.path, home.path() + "/" + d->name() + ".mp4");
    EXPECT_EQ(s.frameRate, 30);
    EXPECT_EQ(d->shownFrameRate(), "30");
    EXPECT_EQ(s.bitRate, 0);
    EXPECT_EQ(s.keyFrameInterval, 1);
    EXPECT_DOUBLE_EQ(s.speed, 1.0);

    struct Case {
        const char* preset;
        int keyFrames;
    };
    // A preset leaves the bit rate at 0 and differs in the key frame interval: 4 for the first one
    // here, 1 for the other two.
    for (Case c : {Case{"体积最小", 4}, Case{"画质优先", 1}, Case{"推荐", 1}}) {
        d->_selectPreset(c.preset);
        EXPECT_EQ(d->settings().bitRate, 0) << c.preset;
        EXPECT_EQ(d->settings().keyFrameInterval, c.keyFrames) << c.preset;
    }
    // A preset other than the default is chosen first, so that an unknown name falling back to the
    // default would be noticed.
    d->_selectPreset("体积最小");
    d->_selectPreset("nonsense"); // not a preset: nothing changes
    EXPECT_EQ(ExportVideoDialog::kept().preset, 1);
    EXPECT_EQ(d->presetBox()->value(), QString("体积最小"));

    // Choice 1 is the custom bit rate. It disables the preset box and enables the bit rate box.
    d->_setBitRateChoice(1);
    d->_setCustomBitRate(8000);
    EXPECT_FALSE(d->presetBox()->isEnabled());
    EXPECT_TRUE(d->bitRateBox()->isEnabled());
    d->_selectFrameRate("15");
    d->_selectContainer(".avi");
    d->_selectSpeed("0.75");
    d->_selectSize({720, 1280});
    d->setName("");
    s = d->settings();
    EXPECT_EQ(s.bitRate, 8000);
    // The preset with interval 4 is still selected, yet the interval is 1: with a custom bit rate
    // the preset no longer counts.
    EXPECT_EQ(s.keyFrameInterval, 1);
    EXPECT_EQ(s.frameRate, 15);
    EXPECT_DOUBLE_EQ(s.speed, 0.75);
    EXPECT_EQ(s.size, (VideoSize{720, 1280}));
    EXPECT_EQ(s.path, home.path() + "/.avi"); // an empty name passes

    // Choice 2 takes the size from the width and height boxes, so the 720 x 1280 picked from the
    // list above stops counting.
    d->_setSizeChoice(2);
    EXPECT_FALSE(d->sizeBox()->isEnabled());
    EXPECT_TRUE(d->widthBox()->isEnabled());
    d->_typeCustomWidth(1366);
    d->_finishCustomWidth(1366);
    d->_typeCustomHeight(767);
    d->_finishCustomHeight(767);
    // Odd entries are cut down, not rounded up: a width of 1366 becomes 1364 and a height of 767
    // becomes 766. The width box shows the corrected value too, so the user sees what will be
    // exported.
    EXPECT_EQ(d->settings().size, (VideoSize{1364, 766}));
    EXPECT_EQ(d->widthBox()->value(), 1364);
    close();
}

// The first dialog changes every kind of choice, the second shows which of them came back through
// kept().
TEST_F(ExportDialogFixture, ChoicesAreKeptForTheNextOpeningButSpeedAndSizeStartAgain) {
    ExportVideoDialog* d = open();
    d->_toggleAdvanced();
    d->_selectFrameRate("20");
    d->_selectContainer(".mp3");
    d->_setSizeChoice(2);
    d->_typeCustomWidth(800);
    d->_finishCustomWidth(800);
    d->_typeCustomHeight(600);
    d->_finishCustomHeight(600);
    d->_setBitRateChoice(1);
    d->_setCustomBitRate(3000);
    d->_selectPreset("画质优先");
    d->_selectSpeed("2.0");
    d->_selectSize({640, 480});
    close();

    d = open();
    EXPECT_TRUE(d->advancedSection()->isVisible());
    EXPECT_EQ(d->shownFrameRate(), "20");
    EXPECT_EQ(d->widthBox()->value(), 800);
    EXPECT_EQ(d->heightBox()->value(), 600);
    EXPECT_EQ(d->bitRateBox()->value(), 3000);
    EXPECT_EQ(d->presetBox()->value(), QString("画质优先"));
    // Speed 2.0 and list size 640 x 480 were chosen before closing; the new dialog is back at 1.0
    // and the project size.
    EXPECT_DOUBLE_EQ(d->speed(), 1.0);
    EXPECT_EQ(d->selectedSize(), (VideoSize{1280, 720}));
    const ExportSettings s = d->settings();
    // The choice of a custom size is kept as well, so the export size is 800 x 600 although the
    // list stands at 1280 x 720. Going back to choice 1 below makes the list count again.
    EXPECT_EQ(s.size, (VideoSize{800, 600}));
    EXPECT_EQ(s.frameRate, 20);
    EXPECT_EQ(s.bitRate, 3000);
    EXPECT_TRUE(s.path.endsWith(".mp3"));
    d->_setSizeChoice(1);
    EXPECT_EQ(d->settings().size, (VideoSize{1280, 720}));
    close();
}

// The open or closed state of the advanced section carries over between openings, so the steps
// build on each other: opened in Chinese, found open in English, then closed.
TEST_F(ExportDialogFixture, SizeFollowsTheAdvancedSectionAndTheLanguage) {
    ExportVideoDialog* d = open();
    EXPECT_EQ(d->size(), QSize(520, 210));
    EXPECT_FALSE(d->advancedSection()->isVisible());
    d->_toggleAdvanced();
    EXPECT_EQ(d->size(), QSize(520, 450));
    close();

    LanguageProvider language;
    language.setLocale(AppLocale("en"));
    language.loadLocale();
    ASSERT_TRUE(LanguageProvider::isEnglish());
    d = open();
    // The dialog opens at full height because the section was left open. English widens it from
    // 520 to 690, and the toggle below shows that the extra width goes away with the section.
    EXPECT_EQ(d->size(), QSize(690, 450));
    d->_toggleAdvanced();
    EXPECT_EQ(d->size(), QSize(520, 210));
    close();
}

TEST_F(ExportDialogFixture, ExportShowsAHintAndStaysOrClosesAndHandsOverTheSettings) {
    struct Case {
        QString name;
        QString folder;
        QString text;
    };
    // Each case breaks one check and passes the ones before it: a bad name in a good folder, then
    // a good name with a missing folder, then with one that cannot be written.
    const std::vector<Case> cases{
        {"a:b", home.path(), "名字中不能包含特殊字符：\\/:*?\"<>|"},
        {"ok", home.file("gone"), "当前目录不存在，请切换目录再试"},
        {"ok", "/proc", "以下路径没有写入权限：\n/proc\n请更换路径！"},
    };
    ExportVideoDialog* d = open();
    for (const Case& c : cases) {
        d->setName(c.name);
        d->setFolderText(c.folder);
        // Runs up to the message box and waits there, so the box can be looked up right away. The
        // returned value follows once its button is clicked.
        auto exportResult = watch(d->_doExportVideo());
        MessageDialogView* box = hint();
        ASSERT_NE(box, nullptr) << c.text.toStdString();
        EXPECT_EQ(box->messageLabel()->text(), c.text);
        EXPECT_EQ(box->size(), QSize(300, 140));
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), "确定");
        box->buttons().first()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return exportResult->done; }, 5000));
        // False means nothing was exported; the dialog stays open with its result still pending,
        // so the next case can use the same one.
        EXPECT_FALSE(exportResult->value);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(result->done);
    }
    EXPECT_TRUE(exported.empty());

    d->setName("clip");
    d->setFolderText(home.path());
    auto exportResult = watch(d->_doExportVideo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportResult->done && result->done; }, 5000));
    EXPECT_TRUE(exportResult->value);
    ASSERT_EQ(exported.size(), 1u);
    // The settings are handed over after the dialog has gone from view, not while it still covers
    // the window.
    EXPECT_TRUE(closedWhenExported);
    EXPECT_EQ(exported[0].path, home.path() + "/clip.mp4");
    // 1 marks an export, as against the 0 that close() passes.
    EXPECT_EQ(result->value, 1);
    settle();
}

TEST_F(ExportDialogFixture, FolderButtonStartsInTheShownFolderAndStoresTheChoice) {
    ExportVideoDialog* d = open();
    // The request is held open, so control comes back here before any folder was chosen.
    auto choosing = watch(d->_selectOutputDir());
    EXPECT_FALSE(choosing->done) << "the chooser is awaited, not run in a loop of its own";
    chooser->answer(std::nullopt); // cancel
    ASSERT_TRUE(QTest::qWaitFor([&] { return choosing->done; }, 5000));
    EXPECT_EQ(chooser->starts.value(0), home.path());
    EXPECT_EQ(d->folder(), home.path());

    // The shown folder does not exist, so the chooser must start in the default folder instead.
    d->setFolderText(home.file("gone"));
    choosing = watch(d->_selectOutputDir());
    chooser->answer(home.file("chosen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return choosing->done; }, 5000));
    EXPECT_EQ(chooser->starts.value(1), ExportVideoDialog::defaultFolder());
    // home.file() makes just a path, not a folder, so this also shows that the choice is taken
    // over without asking whether it exists. That is left to the check at export.
    EXPECT_EQ(d->folder(), home.file("chosen"));
    EXPECT_EQ(config.exportDir, home.file("chosen"));
    close();
}

// A project forwarded by a second start closes and deletes the dialog while its chooser is open;
// the chooser's answer then arrives at a dialog that is gone and changes nothing.
TEST_F(ExportDialogFixture, AChooserAnsweringAfterTheDialogWentChangesNothing) {
    ExportVideoDialog* d = open();
    // A real click on the button, so the dialog itself owns the waiting request and no task is
    // held by the test.
    QTest::mouseClick(d->folderButton(), Qt::LeftButton, {}, d->folderButton()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->asked(); }, 5000));
    close();
    // Makes sure the dialog is deleted and not merely hidden; otherwise the late answer would
    // prove nothing.
    ASSERT_TRUE(dialog.isNull());
    chooser->answer(home.file("chosen"));
    settle();
    // config outlives the dialog, so a late write would show up here as the chosen folder.
    EXPECT_EQ(config.exportDir, home.path());
}

// Picks every entry through the visible list instead of the _select methods, which the other tests
// call directly.
TEST_F(ExportDialogFixture, EveryEntryOfEveryListCanBeChosenWhereTheUserSeesIt) {
    ExportVideoDialog* d = open();
    d->_toggleAdvanced(); // the size, preset and speed lists live in the advanced section
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    settle();
    // Each list, with what the dialog holds as chosen once an entry of it was clicked.
    struct List {
        const char* what;
        // Functions and not stored values, so that widgets, counts and choices are asked for at
        // the moment of use, after earlier picks have changed the dialog.
        std::function<QWidget*()> face;
        std::function<ChoiceList*()> open;
        std::function<int()> count;
        std::function<QString(int)> entry;
        std::function<QString()> chosen;
    };
    auto strings = [&](const char* what, std::function<CoustomDropDownMenu<QString>*()> box,
                       std::function<QString()> chosen) {
        // box is captured by value because it is a parameter of this lambda and would be gone when
        // the returned functions run.
        return List{what, [box] { return box(); }, [box] { return box()->listView(); },
                    [box] { return int(box()->items().size()); }, [box](int i) { return box()->items().at(i); },
                    std::move(chosen)};
    };
    // Frame rate, container and preset are read from kept(); size and speed, which start anew with
    // each opening, are read from the dialog. The size list is written out because its entries are
    // VideoSize and not strings.
    const List lists[] = {
        strings("frame rate", [d] { return d->frameRateBox(); }, [d] { return QString::number(ExportVideoDialog::kept().frameRate); }),
        strings("container", [d] { return d->containerBox(); }, [] { return ExportVideoDialog::kept().container; }),
        {"size", [d] { return d->sizeBox(); }, [d] { return d->sizeBox()->listView(); },
         [d] { return int(d->sizes().size()); }, [d](int i) { return d->sizes().at(i).text(); },
         [d] { return d->selectedSize().text(); }},
        strings("preset", [d] { return d->presetBox(); },
                [d] { return d->presetEntries().value(ExportVideoDialog::kept().preset); }),
        strings("speed", [d] { return d->speedBox(); }, [d] { return QString::number(d->speed()); }),
    };
    for (const List& list : lists) {
        // An empty list would let the loop below pass without picking anything.
        ASSERT_GT(list.count(), 1) << list.what;
        for (int i = 0; i < list.count(); ++i) {
            // pickEntry returns an empty string when the pick worked, otherwise a text that goes
            // into the failure message.
            const QString met = test::pickEntry(list.face(), list.open, i);
            EXPECT_TRUE(met.isEmpty()) << list.what << " entry " << i << ": " << met.toStdString();
            const QString entry = list.entry(i);
            // Speeds are compared as numbers because their texts can differ: QString::number(2.0)
            // gives "2", where the entry reads "2.0".
            const bool same = QString(list.what) == QLatin1String("speed")
                                  ? std::abs(list.chosen().toDouble() - entry.toDouble()) < 1e-9
                                  : list.chosen() == entry;
            EXPECT_TRUE(same) << list.what << ": chose " << entry.toStdString() << ", holds "
                              << list.chosen().toStdString();
        }
    }
    close();
}

TEST(ExportProgressText, Usec2String) {
    struct Case {
        int64_t us;
        int rate;
        const char* text;
    };
    // The last field counts frames within the second, rounded to the nearest: 3723.5 s at rate 30
    // is 01:02:03 and 0.5 * 30 = 15. 999000 us gives 29.97, shown as 30 without carrying into the
    // seconds. 16000 us gives 0.48 and so 0, 17000 us gives 0.51 and so 1. Hours go past two
    // digits.
    for (Case c : {Case{3723500000LL, 30, "01:02:03.15"}, Case{0, 25, "00:00:00.00"}, Case{999000, 30, "00:00:00.30"},
                   Case{2500000, 30, "00:00:02.15"}, Case{5000000, 30, "00:00:05.00"},
                   Case{360000000000LL + 59999000LL, 25, "100:00:59.25"}, Case{40000, 25, "00:00:00.01"},
                   Case{16000, 30, "00:00:00.00"}, Case{17000, 30, "00:00:00.01"}}) {
        EXPECT_EQ(_usec2String(c.us, c.rate), c.text) << c.us;
    }
}

// Feeds the progress dialog from sample and counts its callbacks. A test changes sample, then
// calls poll() or lets the timer do it.
struct ProgressFixture : ::testing::Test {
    std::unique_ptr<QWidget> window = shownWindow();
    ExportProgressSample sample;
    int polls = 0, dones = 0, backgrounds = 0;

    static void SetUpTestSuite() { LocalizationScope::install(AppLocale("zh")); }
    void TearDown() override {
        DialogStack::of(window.get()).closeAll();
        settle();
    }
    // Builds the dialog without opening it; the test passes it to openDialog(). The callbacks
    // capture this fixture, which is why TearDown closes what is still open.
    ExportProgressDialog* make(int64_t durationMs, int rate, double speed) {
        auto* d = new ExportProgressDialog(
            durationMs, rate, speed, [this] { ++dones; }, [this] { ++backgrounds; },
            [this] {
                ++polls;
                return sample;
            },
            window.get());
        return d;
    }
};

TEST_F(ProgressFixture, TextsBeforeAndAfterTheFirstReport) {
    ExportProgressDialog* d = make(10000, 30, 2.0);
    auto result = watch(openDialog(d));
    // 10000 ms played at double speed last 5 s. Before the first report the slash has no spaces
    // around it; afterwards it has.
    EXPECT_EQ(d->timeText(), "00:00:00.00/00:00:05.00");
    EXPECT_EQ(d->percentText(), "0%");
    EXPECT_TRUE(d->timerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls >= 2; }, 5000)); // the timer polls
    EXPECT_EQ(d->timeText(), "00:00:00.00/00:00:05.00");             // placeholder: nothing changes

    // 2.5 s of 5 s done: half a second at rate 30 is frame 15, and the share is 50%.
    sample = {true, 2500000, 5000000, 30};
    d->poll();
    EXPECT_EQ(d->timeText(), "00:00:02.15 / 00:00:05.00");
    EXPECT_EQ(d->percentText(), "50%");
    sample = {true, 4999999, 5000000, 30};
    d->poll();
    EXPECT_EQ(d->percentText(), "99%"); // cut, not rounded
    // A position past the end, 6 s of 5 s, is held at 1.0.
    sample = {true, 6000000, 5000000, 30};
    d->poll();
    EXPECT_DOUBLE_EQ(d->progress(), 1.0);
    // A total of 0 must give 0% and not a division by zero.
    sample = {true, 100, 0, 30};
    d->poll();
    EXPECT_EQ(d->percentText(), "0%");

    // Done, Escape and the background button only call back; the owner closes the dialog.
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
        if (b->text() == "完成" || b->text() == "后台运行") b->click();
    }
    QTest::keyClick(d, Qt::Key_Escape);
    // One from the Done button and one from Escape, which counts as Done and not as going to the
    // background.
    EXPECT_EQ(dones, 2);
    EXPECT_EQ(backgrounds, 1);
    EXPECT_FALSE(result->done);
    d->done(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
}

TEST_F(ProgressFixture, TimerStopsWhenTheDialogCloses) {
    // A guarded pointer, because closing may delete the dialog before the next lines use it.
    QPointer<ExportProgressDialog> d = make(1000, 25, 1.0);
    EXPECT_EQ(d->timeText(), "00:00:00.00/00:00:01.00");
    auto result = watch(openDialog(d));
    d->done(0);
    // Holds in both cases: the dialog is already deleted, or it still exists with its timer
    // stopped.
    EXPECT_FALSE(d && d->timerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
    settle();
    // Counted after the close has settled, so polls made while the dialog was open do not matter;
    // any poll during the wait would raise the number.
    const int seen = polls;
    QTest::qWait(450);
    EXPECT_EQ(polls, seen);
}

TEST(HelpWidgetTest, ShowsItsTextOnlyWhileEnabledAndHovered) {
    auto window = shownWindow();
    auto* enabled = new HelpWidget("more help", true, window.get());
    auto* disabled = new HelpWidget("hidden", false, window.get());
    enabled->move(100, 50);
    disabled->move(200, 50);
    enabled->show();
    disabled->show();
    EXPECT_EQ(enabled->size(), QSize(22, 22));
    EXPECT_EQ(enabled->imagePath(), "assets/images/link_to_help_hover.png");
    EXPECT_EQ(disabled->imagePath(), "assets/images/link_to_help.png");

    // Enter and leave events are sent directly, so the result does not depend on where the real
    // mouse pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(disabled, &enter);
    // A disabled widget still tracks the pointer; it just makes no tooltip.
    EXPECT_TRUE(disabled->isHovered());
    EXPECT_EQ(disabled->tooltip(), nullptr);

    QApplication::sendEvent(enabled, &enter);
    ASSERT_NE(enabled->tooltip(), nullptr);
    EXPECT_EQ(enabled->tooltip()->text(), "more help");
    // x is 100 + 22 / 2 = 111 and y is 50 + 22 = 72, in the window's coordinates.
    EXPECT_EQ(enabled->tooltip()->pos(), QPoint(111, 72)); // icon centre, icon bottom
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(enabled, &leave);
    EXPECT_FALSE(enabled->isHovered());
    // Leaving drops the tooltip at once, so tooltip() is null again and not a hidden label.
    EXPECT_EQ(enabled->tooltip(), nullptr);
}

} // namespace
