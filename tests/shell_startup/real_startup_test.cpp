// Start-up with the real engine, host channel, fonts and audio devices, then the close of an
// unchanged project: the preview render thread runs between the two, the window closes at
// once and "AppConfig.ini" is written.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/dorv_host/host_services.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/app_config/app_config.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/platform_app.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/app/single_instance_manager.h"

namespace tressel::test {
namespace {

TEST(RealStartup, TheEditorStartsOnTheRealEngineAndClosesAnUnchangedProjectAtOnce) {
    TempHome home;
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    // The version check sends nothing without a configured service.
    EditAppServices services;
    services.startVersionCheck = [] {};
    PlatformApp platform({}, nullptr, services);
    runTask(platform.run());
    ASSERT_EQ(platform.steps().last(), "root view");

    AppWindow* window = platform.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(1280, 760));
    EXPECT_EQ(window->windowTitle(), "Dorvane");
    EXPECT_TRUE(RenderManager::instance().isUiThread);
    for (const FontData& font : platform.fontFamilies()) EXPECT_FALSE(font.name.startsWith('@'));
    EXPECT_FALSE(platform.fontFamilies().isEmpty());
    EXPECT_EQ(platform.models()->appModel->fontFamilies(), platform.fontFamilies());
    for (const QString& asset : PlatformApp::stickerAssets())
        EXPECT_TRUE(QFileInfo::exists(PlatformApp::stickerCopyPath(asset))) << asset.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return SingleInstanceManager::isReading(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return RenderManager::instance().previewThread() != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return RenderManager::instance().previewThread()->isStarted(); }, 5000));

    const QString ini = AppConfig::defaultConfigPath();
    EXPECT_FALSE(QFileInfo::exists(ini));
    window->close(); // the close box
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(ini));
    ASSERT_TRUE(QTest::qWaitFor([] { return RenderManager::instance().previewThread() == nullptr; }, 10000));

    SingleInstanceManager::shutdown();
    SingleInstanceManager::setHost(nullptr); // releases the lock before its folder goes
    if (auto* services = dynamic_cast<dorv::HostServices*>(&EmbededPlatform::instance().host())) services->flushLog();
}

} // namespace
} // namespace tressel::test
