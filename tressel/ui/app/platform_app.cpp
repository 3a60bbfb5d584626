/*
 * Brings the editor from a bare process to a window with its root view, in one coroutine on the
 * user-interface thread. run() awaits the shader and sticker helpers, builds the models, and hands
 * a reference to them to the root view. After each step it appends a name to the step list, so
 * after a failure the list ends with the last step that finished. Failures found here are thrown
 * by fail() and leave through the awaiting run(). The destructor takes things down in the opposite
 * direction: view, window, models.
 */
#include "tressel/ui/app/platform_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "tressel/app_config/app_config.h"
#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/app/single_instance_manager.h"
#include "tressel/ui/app/windows_app.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/desktop_notice.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

namespace tressel {

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

// The asset path's part below "assets/images/".
constexpr int kStickerPrefixLength = 14;

} // namespace

// --- the platform --------------------------------------------------------------------------

void StartupPlatform::startSingleInstance(const QStringList& args) {
    // The list is captured by value because the detached check may still need it after this call
    // has returned.
    detach([args] { return SingleInstanceManager::ensureSingleInstance(args); }, "single-instance check");
}

void StartupPlatform::initHostChannel() { EmbededMethodChannel::ensureInitialized(); }

void StartupPlatform::openEngine() { quelm::MediaCore::ensureInitialized(quelm::quelmPath); }

void StartupPlatform::createDevice() { quelm::GsDevice::createGsDevice(); }

void StartupPlatform::addShader(const QString& name, const QString& vertexSource, const QString& pixelSource) {
    quelm::GsDevice::addShader(name, vertexSource, pixelSource);
}

QList<FontData> StartupPlatform::enumFonts() { return enumSystemFamilies(); }

void StartupPlatform::startAudioDevices() { AudioDeviceEnumerator::instance().start(); }

// --- assets --------------------------------------------------------------------------------

QCoro::Task<QString> PlatformApp::readAssetShader(QString asset) {
    QFile file(assetPath(asset));
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("shader asset not readable: ") + asset);
    const QByteArray bytes = file.readAll();
    // readAll() reports a failure only by returning fewer bytes, so without this test a cut-off
    // shader text would be passed on as complete.
    if (file.error() != QFileDevice::NoError) fail(QStringLiteral("shader asset not readable: ") + asset);
    co_return QString::fromUtf8(bytes);
}

// Reads all the texts before it registers the first one, so an unreadable asset throws while the
// platform still has none of them. The pixel texts lie in the same order as the registered names,
// which lets one index pair them below; every name gets the same vertex text.
QCoro::Task<> PlatformApp::compileHlslShader(StartupPlatform& platform) {
    auto readingVertex = readAssetShader(quelm::vertexShaderAsset);
    const QString vertex = co_await readingVertex;
    QStringList pixels;
    for (const char* name : quelm::registeredShaderNames) {
        auto reading = readAssetShader(quelm::pixelShaderAsset(QString::fromLatin1(name)));
        pixels << co_await reading;
    }
    for (std::size_t i = 0; i < quelm::registeredShaderNames.size(); ++i)
        platform.addShader(QString::fromLatin1(quelm::registeredShaderNames[i]), vertex, pixels[int(i)]);
}

// Built once, on the first call: 4 folders with 6 files each make 24, and the 10 JSON files bring
// it to 34. The first entry is assets/images/gif/arrowhead/arrowhead_1.gif, since arg() fills both
// places marked %1 with the folder.
const QStringList& PlatformApp::stickerAssets() {
    static const QStringList assets = [] {
        QStringList list;
        for (const char* folder : {"arrowhead", "bubble", "click", "thumbsup"})
            for (int i = 1; i <= 6; ++i)
                list << QStringLiteral("assets/images/gif/%1/%1_%2.gif").arg(QLatin1String(folder)).arg(i);
        list << QStringLiteral("assets/images/gif/json/1643-exploding-star.json")
             << QStringLiteral("assets/images/gif/json/27746-joypixels-partying-face-emoji-animation.json")
             << QStringLiteral("assets/images/gif/json/a_mountain.json")
             << QStringLiteral("assets/images/gif/json/emoji_shock.json")
             << QStringLiteral("assets/images/gif/json/emoji_wink.json")
             << QStringLiteral("assets/images/gif/json/heart.json")
             << QStringLiteral("assets/images/gif/json/imprint.json")
             << QStringLiteral("assets/images/gif/json/like.json")
             << QStringLiteral("assets/images/gif/json/looping_landscape_+_plane_+_clouds.json")
             << QStringLiteral("assets/images/gif/json/starts_transparent.json");
        return list;
    }();
    return assets;
}

// Cuts the first 14 characters and keeps the subfolders: assets/images/gif/json/heart.json becomes
// gif/json/heart.json below the application data folder.
QString PlatformApp::stickerCopyPath(const QString& asset) {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(asset.mid(kStickerPrefixLength));
}

QCoro::Task<> PlatformApp::copyGifResource() {
    for (const QString& asset : stickerAssets()) {
        const QString target = stickerCopyPath(asset);
        if (QFileInfo::exists(target)) continue;
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) fail(QStringLiteral("sticker folder not created: ") + folder);
        QFile source(assetPath(asset));
        if (!source.open(QIODevice::ReadOnly)) fail(QStringLiteral("sticker asset not readable: ") + asset);
        const QByteArray bytes = source.readAll();
        // Written whole or not at all: a copy that exists is never looked at again, so a torn
        // one would stay torn.
        QSaveFile copy(target);
        // The tests run from left to right, so commit() puts the file in place only after a
        // complete write. On a failure the throw destroys the QSaveFile, which discards its
        // temporary file.
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
            fail(QStringLiteral("sticker copy not written: ") + target);
    }
    // Nothing above suspends, so this statement is what makes the function a coroutine; the
    // copying blocks the calling thread until it is done.
    co_return;
}

// --- start-up ------------------------------------------------------------------------------

PlatformApp::PlatformApp(QStringList args, std::unique_ptr<StartupPlatform> platform, EditAppServices services)
    : _args(std::move(args)),
      _platform(platform ? std::move(platform) : std::make_unique<StartupPlatform>()),
      _services(std::move(services)) {}

// Also runs after a start-up that failed early, when the window or the models may still be null;
// reset() does nothing on an empty pointer.
PlatformApp::~PlatformApp() {
    // The root view goes before its models.
    if (_window) _window->setContent(nullptr);
    _root = nullptr;
    _window.reset();
    _models.reset();
}

QCoro::Task<> PlatformApp::run() {
    // The step counts as done once the check is started; a later instance is ended from inside the
    // check, not by run().
    _platform->startSingleInstance(_args);
    _done("single instance");
    _platform->initHostChannel();
    _done("host channel");
    _platform->openEngine();
    _done("engine");
    _platform->createDevice();
    _done("device");
    RenderManager::instance().isUiThread = true;
    _done("ui thread flag");

    auto compiling = compileHlslShader(*_platform);
    co_await compiling;
    _done("shaders");
    auto copying = copyGifResource();
    co_await copying;
    _done("stickers");

    _window = std::make_unique<AppWindow>();
    // Until this line the manager has no window, so a second start that arrives earlier cannot
    // bring one to the front.
    SingleInstanceManager::setWindow(_window.get());
    _done("window manager");

    const QString configPath = AppConfig::defaultConfigPath();
    const QString configFolder = QFileInfo(configPath).absolutePath();
    // isDir() is false for a missing path and also for a plain file of that name; either one stops
    // here, before the load.
    if (!QFileInfo(configFolder).isDir()) fail(QStringLiteral("settings folder not created: ") + configFolder);
    _done("settings folder");
    std::unique_ptr<AppConfig> config = AppConfig::load(configPath);
    _done("settings");

    {
        // This provider lives only for the block, because the locale and the product name are
        // needed before the models exist. The code after it uses static calls and does not need
        // the object.
        LanguageProvider startupLanguage;
        startupLanguage.loadLocale();
    }
    LocalizationScope::install(LanguageProvider::locale());
    installDesktopOpenNotice();
    _done("language");

    _window->applyWindowOptions(LanguageProvider::getAppName());
    _done("window");

    _fontFamilies = _platform->enumFonts();
    _done("fonts");
    _platform->startAudioDevices();
    _done("audio devices");

    // Filled in a local pointer and moved to the member when complete, so models() returns either
    // null or the full set, even if one of the constructors throws.
    auto models = std::make_unique<RootModels>();
    models->appModel = std::make_unique<AppModel>(_fontFamilies);
    models->resource = ResourceModel::create();
    models->subtitles = std::make_unique<AISubtitleModel>();
    models->viewport = std::make_unique<TrackViewportModel>();
    models->project = EditProject::create();
    models->appConfig = std::move(config);
    models->language = std::make_unique<LanguageProvider>();
    models->language->loadLocale();
    _models = std::move(models);
    // The callback can outlive the models; the QPointer turns null with the AppModel, and the
    // answer is then an empty path.
    DialogFolders::setOpenProject([app = QPointer<AppModel>(_models->appModel.get())] {
        return app ? app->worksPath() : QString();
    });
    _done("models");

    // The view keeps a reference to the models, so they must be in their final place before it is
    // made.
    auto* root = new WindowsApp(*_models, _args, _window.get(), _services);
    _window->setContent(root);
    _root = root;
    _done("root view");
}

} // namespace tressel
