// About and version dialogs: the version with and without a channel, the update date, what
// the buttons and links do; the QR-code view.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "controls/control_test_support.h"
#include "tressel/ui/widget/dialog/about_dialog.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/dialog/version_dialog.h"

using namespace tressel;
using namespace tressel::testing;

namespace {

// The dialog's outside world, replaced by fields a test can set. The functions from services()
// point back to this object, so it must stay in place and outlive the dialog and an information
// read still under way.
struct FakeAbout {
    std::optional<qint64> channel;
    sorbel::ApplicationInfo info{"2.1.0", QDateTime(QDate(2024, 3, 7), QTime(9, 30))};
    QList<QUrl> opened;
    bool holdInfo = false; // the information arrives only after release()
    std::function<void()> release;

    // Nothing is copied from the fields here: each function looks at them when it is called, so a
    // channel or info set after this call still counts.
    AboutServices services() {
        AboutServices s;
        s.packageInfo = [this]() -> QCoro::Task<sorbel::ApplicationInfo> {
            if (holdInfo) {
                // The flag is shared by the waiting coroutine and the release function, so either
                // may go first without leaving the other a dangling flag.
                auto released = std::make_shared<bool>(false);
                release = [released] { *released = true; };
                // Looks again every 5 ms; the wait needs a running event loop, so release() takes
                // effect only once the test lets events run.
                while (!*released) {
                    auto waiting = delay(std::chrono::milliseconds(5));
                    co_await waiting;
                }
            }
            co_return info;
        };
        s.getChannelId = [this]() -> QCoro::Task<std::optional<qint64>> { co_return channel; };
        s.openUrl = [this](const QUrl& url) { opened.append(url); };
        return s;
    }
};

TEST(AboutUsDialog, VersionCarriesTheChannelUnlessItIsZero) {
    EXPECT_EQ(AboutUsDialog::versionWithChannel("2.1.0", 0), "2.1.0");
    EXPECT_EQ(AboutUsDialog::versionWithChannel("2.1.0", 12), "2.1.0.12");
    // Only the date part counts: one minute before midnight still gives the same day. An invalid
    // date gives an empty text rather than zeros.
    EXPECT_EQ(AboutUsDialog::formatUpdateDate(QDateTime(QDate(2024, 3, 7), QTime(23, 59))), "2024.03.07");
    EXPECT_EQ(AboutUsDialog::formatUpdateDate(QDateTime()), "");

    auto window = shownWindow();
    // No channel and channel 0 read the same; 12 becomes a fourth part of the version, so 2.1.0
    // turns into 2.1.0.12.
    for (auto [channel, shown] : {std::pair<std::optional<qint64>, QString>{std::nullopt, "当前版本：2.1.0"},
                                  {0, "当前版本：2.1.0"},
                                  {12, "当前版本：2.1.0.12"}}) {
        FakeAbout fake;
        fake.channel = channel;
        auto* dialog = new AboutUsDialog(fake.services(), window.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->infoRead(); }, 5000));
        EXPECT_EQ(dialog->versionLine()->text(), shown);
        EXPECT_EQ(dialog->updateLine()->text(), "更新时间：2024.03.07");
        EXPECT_EQ(dialog->lines().size(), 6);
        EXPECT_EQ(dialog->size(), QSize(560, 300));
        // Deleted within the round, because the fake its services point to ends with the round.
        delete dialog;
    }
}

TEST(AboutUsDialog, LabelsStandAloneUntilTheInformationArrivesAndLinksOpenTheBrowser) {
    auto window = shownWindow();
    FakeAbout fake;
    fake.holdInfo = true;
    fake.channel = 3;
    auto* dialog = new AboutUsDialog(fake.services(), window.get());
    // Gives the read time to start. The release function exists only once packageInfo has been
    // called, and calling an empty std::function would throw.
    QTest::qWait(20);
    EXPECT_FALSE(dialog->infoRead());
    EXPECT_EQ(dialog->versionLine()->text(), "当前版本：");
    EXPECT_EQ(dialog->updateLine()->text(), "更新时间：");
    ASSERT_TRUE(fake.release);
    fake.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->infoRead(); }, 5000));
    EXPECT_EQ(dialog->versionLine()->text(), "当前版本：2.1.0.3");

    // The first notice's link is the maker's site.
    emit dialog->lines().front()->linkActivated(MakerLinks::defaults().website.toString());
    EXPECT_EQ(fake.opened, QList<QUrl>{MakerLinks::defaults().website});
    delete dialog;
}

TEST(AboutUsDialog, ClosingBeforeTheInformationArrivesIsHarmless) {
    auto window = shownWindow();
    FakeAbout fake;
    fake.holdInfo = true;
    auto* dialog = new AboutUsDialog(fake.services(), window.get());
    QTest::qWait(10);
    // The dialog goes while its read is still waiting; release() then lets the read run on with no
    // dialog left to fill in.
    delete dialog;
    ASSERT_TRUE(fake.release);
    fake.release();
    QTest::qWait(20); // the read finishes into nothing
}

TEST(VersionUpdateDialog, OkOpensTheProductPageAndClosesCancelAndCloseOnlyClose) {
    auto window = shownWindow();
    enum class Press { ok, cancel, close };
    for (Press press : {Press::ok, Press::cancel, Press::close}) {
        FakeAbout fake;
        auto* dialog = new VersionUpdateDialog("2.1.0", fake.services(), window.get());
        EXPECT_EQ(dialog->findChild<QLabel*>("versionMessage")->text(), "当前版本 v2.1.0，是否前往官网查看最新版本");
        auto result = watch(openDialog(dialog));
        switch (press) {
        case Press::ok: QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); break;
        case Press::cancel: QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); break;
        case Press::close:
            QTest::mouseClick(dialog->findChild<QWidget*>("dialogCloseButton"), Qt::LeftButton);
            break;
        }
        // The result arrives through the event loop after the click, so it is waited for before
        // the opened addresses are compared.
        ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
        if (press == Press::ok) {
            EXPECT_EQ(fake.opened, QList<QUrl>{MakerLinks::defaults().productPage});
        } else {
            EXPECT_TRUE(fake.opened.isEmpty());
        }
        // Pending events run first, so that the stack is looked at after the close has been
        // carried through.
        settle();
        EXPECT_TRUE(DialogStack::of(window.get()).isEmpty());
    }
}

TEST(QrCodeView, EncodesTheTextWithItsThreeFinderPatterns) {
    QrCodeView view("https://tressel.example/follow", 270);
    const int n = view.moduleCount();
    ASSERT_GE(n, 21);
    // A QR code of version v has 17 + 4v modules a side: 21, 25, 29 and so on. Any other remainder
    // means a wrong grid.
    EXPECT_EQ((n - 17) % 4, 0);
    // A finder pattern: dark 7 x 7 ring, light ring, dark 3 x 3 core.
    auto finderAt = [&](int x0, int y0) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                // Light modules are checked as strictly as dark ones: (0, 5) is on the ring and
                // (3, 3) in the core, both dark, while (1, 1) must be light.
                if (view.isDark(x0 + x, y0 + y) != (ring || core)) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(finderAt(0, 0));
    EXPECT_TRUE(finderAt(n - 7, 0));
    EXPECT_TRUE(finderAt(0, n - 7));
    // The fourth corner carries no finder pattern, which is how a reader tells the code's
    // orientation. It also shows that finderAt can say no.
    EXPECT_FALSE(finderAt(n - 7, n - 7));
    EXPECT_EQ(view.size(), QSize(270, 270));
}

} // namespace
