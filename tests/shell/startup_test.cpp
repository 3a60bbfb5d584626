// The start-up body with the engine, the host and the system replaced by a recording fake:
// the order of its steps, what they leave on disk, the window and the models, and how a
// failing step ends start-up.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "quelm/shader_assets.h"
#include "shell_support.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/ui/app/platform_app.h"
#include "tressel/ui/app/tressel_application.h"

namespace tressel::test {
namespace {

// Runs the start-up of PlatformApp and compares two records of it: the app's own list of finished
// steps and the log of what it asked of the platform. The fake fills that log through a reference
// to the fixture's list and can be told to fail at the device. The fixture's run() builds both
// objects, waits for the task and turns an exception into false plus its text. The app object
// stays afterwards, so a test can read how far it got. The main view gets the fake services of the
// shell fixture, which note its calls in a separate list.
class FakePlatform : public StartupPlatform {
public:
    explicit FakePlatform(QStringList& log) : log(log) {}
    void startSingleInstance(const QStringList& args) override { log << "single instance: " + args.join(' '); }
    void initHostChannel() override { log << "host channel"; }
    void openEngine() override { log << "engine"; }
    void createDevice() override {
        // Logged before the throw, so a failing device still shows in the log while the app's step
        // list, which holds finished steps, ends at "engine".
        log << "device";
        if (failDevice) throw std::runtime_error("no device");
    }
    void addShader(const QString& name, const QString& vertex, const QString& pixel) override {
        log << "shader " + name;
        if (vertex.isEmpty() || pixel.isEmpty()) log << "empty source";
    }
    QList<FontData> enumFonts() override {
        log << "fonts";
        return {FontData{"Face A", 0}, FontData{"Face B", 134}};
    }
    void startAudioDevices() override { log << "audio devices"; }

    QStringList& log;
    bool failDevice = false;
};

class Startup : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The render manager is shared by the whole process. Clearing the flag here makes sure
        // that a true value later comes from this start-up.
        RenderManager::instance().isUiThread = false;
    }
    void TearDown() override {
        // The app goes first, while the services its views were given and the fixture behind them
        // still exist.
        platformApp.reset();
        ShellTest::TearDown();
    }

    // Runs the body; true when it completed.
    bool run(const QStringList& args, bool failDevice = false) {
        auto fake = std::make_unique<FakePlatform>(log);
        fake->failDevice = failDevice;
        platformApp = std::make_unique<PlatformApp>(args, std::move(fake), services);
        try {
            waitTask(platformApp->run());
            return true;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    }

    QStringList log;
    QString error;
    std::unique_ptr<PlatformApp> platformApp;
};

TEST_F(Startup, StepsRunInOrderAndLeaveWindowModelsAndFiles) {
    QFile::remove(configPath);
    QDir(QFileInfo(configPath).absolutePath()).removeRecursively();
    // A sticker copy that is already there stays as it is, even when it differs.
    const QString kept = PlatformApp::stickerCopyPath("assets/images/gif/bubble/bubble_3.gif");
    ASSERT_TRUE(writeFile(kept, "mine"));

    ASSERT_TRUE(run({"a.orv2", "b"})) << error.toStdString();
    EXPECT_EQ(platformApp->steps(),
              (QStringList{"single instance", "host channel", "engine", "device", "ui thread flag", "shaders", "stickers",
                           "window manager", "settings folder", "settings", "language", "window", "fonts",
                           "audio devices", "models", "root view"}));
    // Steps that do their work without the platform, such as "stickers" or "window", leave no
    // entry, so "fonts" follows directly after the last shader. The shaders come in the order they
    // are registered.
    QStringList expected{"single instance: a.orv2 b", "host channel", "engine", "device"};
    for (const char* name : quelm::registeredShaderNames) expected << QStringLiteral("shader ") + name;
    expected << "fonts" << "audio devices";
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(RenderManager::instance().isUiThread);

    // Files: every sticker copied below the support folder, the settings folder made.
    EXPECT_EQ(PlatformApp::stickerAssets().size(), 34);
    for (const QString& asset : PlatformApp::stickerAssets()) {
        const QString copy = PlatformApp::stickerCopyPath(asset);
        ASSERT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
        // The copy written before the start is left out: its content is "mine", not the asset's.
        if (copy != kept) { EXPECT_EQ(readFile(copy), readFile(assetPath(asset))) << asset.toStdString(); }
    }
    // The part after assets/images is kept below the support folder, here gif/bubble/bubble_3.gif.
    EXPECT_EQ(PlatformApp::stickerCopyPath("assets/images/gif/bubble/bubble_3.gif"),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/gif/bubble/bubble_3.gif");
    EXPECT_EQ(readFile(kept), "mine");
    EXPECT_TRUE(QFileInfo(QFileInfo(configPath).absolutePath()).isDir());

    // The window and the models.
    AppWindow* w = platformApp->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(1280, 760));
    EXPECT_EQ(w->minimumSize(), QSize(1100, 640));
    EXPECT_EQ(w->windowTitle(), "Dorvane");
    RootModels* m = platformApp->models();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->appModel && m->resource && m->subtitles && m->viewport && m->project && m->appConfig && m->language);
    EXPECT_EQ(m->appModel->fontFamilies().size(), 2);
    EXPECT_EQ(m->appConfig->configPath, AppConfig::defaultConfigPath());
    EXPECT_EQ(m->project->gsScene()->size(), QSizeF(1280, 720));
    EXPECT_EQ(m->project->getTypeTracks(EditTrackType::text).size(), 1u);
    ASSERT_NE(platformApp->root(), nullptr);
    EXPECT_EQ(w->content(), platformApp->root());
    EXPECT_EQ(calls, (QStringList{"start preview", "version check"})) << "the main view has started";

    // A deleted sticker copy comes back at the next start.
    QFile::remove(PlatformApp::stickerCopyPath("assets/images/gif/json/heart.json"));
    // Calls the copying step by itself; it fills in what is absent, just as it left the existing
    // copy alone above.
    waitTask(PlatformApp::copyGifResource());
    EXPECT_TRUE(QFileInfo::exists(PlatformApp::stickerCopyPath("assets/images/gif/json/heart.json")));
}

TEST_F(Startup, AFailingStepEndsStartUpBeforeTheLaterSteps) {
    EXPECT_FALSE(run({}, /*failDevice=*/true));
    EXPECT_EQ(error, "no device");
    EXPECT_EQ(platformApp->steps(), (QStringList{"single instance", "host channel", "engine"}));
    // Window and models are made in steps after the device, so neither exists yet.
    EXPECT_EQ(platformApp->window(), nullptr);
    EXPECT_EQ(platformApp->models(), nullptr);

    // A sticker folder that cannot be made.
    log.clear();
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder is cleared first because a plain file named gif has to take the place of the
    // folder the copies need.
    QDir(support).removeRecursively();
    ASSERT_TRUE(writeFile(support + "/gif", "a file where the folder goes"));
    EXPECT_FALSE(run({}));
    EXPECT_TRUE(error.contains("sticker")) << error.toStdString();
    EXPECT_EQ(platformApp->steps().last(), "shaders");
    EXPECT_EQ(platformApp->models(), nullptr);
}

TEST_F(Startup, AFailedStartUpShowsItsErrorAndEndsWithANonZeroCode) {
    QEventLoop loop;
    QString shown;
    // Runs once the loop below is going, so that ending the application ends that loop and its
    // code comes back from exec().
    QTimer::singleShot(0, [] { TresselApplication::failStartup("sticker asset not readable: x"); });
    QTimer::singleShot(300, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            }
    });
    QTimer::singleShot(5000, [&] { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 1);
    EXPECT_EQ(shown, "sticker asset not readable: x");
    // This flag belongs to the whole application, so it is set to Qt's default for the tests that
    // follow.
    QApplication::setQuitOnLastWindowClosed(true);
}

TEST_F(Startup, TheLanguageStoredForThisStartIsTheOneItRunsIn) {
    // The temporary settings object writes its value out as it is destroyed at the end of this
    // line, so start-up finds it stored.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tressel", "Tressel").setValue("languageCode", "en");
    ASSERT_TRUE(run({})) << error.toStdString();
    EXPECT_TRUE(LanguageProvider::isEnglish());
    EXPECT_EQ(S::of().save(), "Save");
    EXPECT_EQ(platformApp->root()->locale().language(), QLocale::English);
}

} // namespace
} // namespace tressel::test
