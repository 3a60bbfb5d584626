// A desktop that cannot open a page or a folder: Help, the About dialog's links and "show in the
// file manager" end in a short notice in the window, not in nothing.
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include "home_support.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/desktop_open.h"
#include "tressel/ui/widget/dialog/about_dialog.h"
#include "tressel/ui/widget/dialog/desktop_notice.h"
#include "tressel/ui/widget/dialog/message_dialog.h"

namespace tressel::test {
namespace {

class DesktopOpenTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        installDesktopOpenNotice();
        // A desktop with no program for anything.
        desktopOpener() = [this](const QUrl& url) {
            asked << url;
            return false;
        };
    }
    void TearDown() override {
        desktopOpener() = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
        HomeTest::TearDown();
    }

    // The window with the program's own About services (the desktop's browser), shown.
    void makeWithTheDesktopsBrowser() {
        HomeServices s = services();
        s.menubar.about.openUrl = AboutServices::platform().openUrl;
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new HomeWidget(models, window.get(), s);
        layout->addWidget(view);
        window->resize(1280, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    MenubarWidget& bar() { return *view->menubar(); }
    static void click(QWidget* w, QPoint at = {-1, -1}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.x() < 0 ? w->rect().center() : at);
    }
    // The notice on top, its text checked, then closed by its button.
    void expectNotice(const QString& target) {
        auto* notice = waitForDialog<MessageDialogView>();
        ASSERT_NE(notice, nullptr) << "no notice for " << target.toStdString();
        EXPECT_EQ(notice->messageLabel()->text(), QStringLiteral("无法打开 ") + target);
        EXPECT_GE(notice->width(), 280);
        click(notice->buttons().at(0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogStack().top() != notice; }, 3000));
    }

    QList<QUrl> asked;
};

TEST_F(DesktopOpenTest, HelpAndTheAboutLinksShowANoticeWhenNoBrowserOpensThem) {
    makeWithTheDesktopsBrowser();
    click(bar().settingsButton());
    click(bar().dropDownRow(1));
    ASSERT_EQ(asked, QList<QUrl>{MenubarWidget::helpPage()});
    expectNotice(MenubarWidget::helpPage().toString());

    click(bar().settingsButton());
    click(bar().dropDownRow(4));
    auto* about = waitForDialog<AboutUsDialog>();
    ASSERT_NE(about, nullptr);
    // The website line: "Website: " and then its link, clicked where the link is drawn.
    QLabel* website = about->lines().at(1);
    const int before = website->fontMetrics().horizontalAdvance(QStringLiteral("Website: "));
    click(website, QPoint(before + 6, website->height() / 2));
    ASSERT_EQ(asked.size(), 2);
    expectNotice(asked.back().toString());
}

TEST_F(DesktopOpenTest, ShowingAFileWithoutAFileManagerShowsANotice) {
    makeWithTheDesktopsBrowser();
    const QString folder = home.file(QStringLiteral("exports"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/film.mp4");
    ASSERT_TRUE(writeFile(file, "x"));
    // The host's own call, as an export or an archive makes it; with no session bus, or none
    // answering on it, the host falls back to opening the folder.
    auto showing = EmbededPlatform::instance().showFileInExplorer(file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing.isReady(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 10000)) << "the folder was never opened";
    EXPECT_EQ(asked.back(), QUrl::fromLocalFile(folder));
    expectNotice(folder);
}

} // namespace
} // namespace tressel::test
