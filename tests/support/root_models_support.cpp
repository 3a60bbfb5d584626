/*
 * Prepares view tests in two stages: the environment's SetUp opens catalogue, engine, device and
 * shaders once for the program, then makeRootModels builds a set of models over a given home.
 */
#include "support/root_models_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {

void makeRootModels(RootModels& models, const TempHome& home) {
    // Comes first because setPath has no effect on QSettings objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.file(QStringLiteral("home/.config")));
    // The stack is reached through a shared instance, so an earlier test's steps would otherwise
    // remain in it.
    ChangeStack::instance().clearHistory();
    ChangeStack::instance().enable();
    models.appModel = std::make_unique<AppModel>(QList<FontData>{});
    models.resource = ResourceModel::create();
    models.subtitles = std::make_unique<AISubtitleModel>();
    models.viewport = std::make_unique<TrackViewportModel>();
    models.project = EditProject::create();
    const QString configPath = home.file(QStringLiteral("home/.config/Tressel/AppConfig.ini"));
    QDir().mkpath(QFileInfo(configPath).absolutePath());
    models.appConfig = AppConfig::load(configPath);
    models.language = std::make_unique<LanguageProvider>();
    models.language->loadLocale(); // nothing stored: Chinese
}

void ViewTestEnvironment::SetUp() {
    // A failed ASSERT leaves SetUp at once, so the later steps are not tried.
    ASSERT_TRUE(LocalizationScope::install(AppLocale(QStringLiteral("zh"))));
    quelm::MediaCore::ensureInitialized(_engine, _plugin);
    ASSERT_TRUE(quelm::GsDevice::createGsDevice());
    quelm::registerShaders(QCoreApplication::applicationDirPath());
}

} // namespace tressel::test
