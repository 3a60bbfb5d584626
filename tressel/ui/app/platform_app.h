#pragma once
// PlatformApp: the start-up body of the editor.
//
// run() takes the steps in their fixed order, each finished before the next: the single-
// instance check (started, not awaited), the host channel's notice handler, the engine
// libraries, the engine device, the user-interface-thread flag of RenderManager, the shaders,
// the sticker copies, the settings folder and "AppConfig.ini", the language, the window (1280
// x 760, centred, at least 1100 x 640, titled with the product name), the font families, the
// audio device reports, and finally the seven root models with the root view over them.
//
// A step that fails ends run() with its error; the later steps do not run and no model is
// made. What reaches the engine, the host and the system goes through StartupPlatform, which
// tests replace. User-interface thread only; the object lives for the whole run and owns the
// window, the models and the root view.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "tressel/ui/app/edit_app.h"
#include "tressel/ui/view_model/font_data.h"

namespace tressel {

class AppWindow;
class WindowsApp;
struct RootModels;

// The parts of start-up outside the program: the program's own implementation by default.
class StartupPlatform {
public:
    virtual ~StartupPlatform() = default;
    // Starts the single-instance check without waiting for it.
    virtual void startSingleInstance(const QStringList& args);
    virtual void initHostChannel();
    virtual void openEngine();
    virtual void createDevice();
    virtual void addShader(const QString& name, const QString& vertexSource, const QString& pixelSource);
    virtual QList<FontData> enumFonts();
    virtual void startAudioDevices();
};

class PlatformApp {
public:
    explicit PlatformApp(QStringList args, std::unique_ptr<StartupPlatform> platform = nullptr,
                         EditAppServices services = {});
    ~PlatformApp();
    PlatformApp(const PlatformApp&) = delete;
    PlatformApp& operator=(const PlatformApp&) = delete;

    QCoro::Task<> run();

    // The names of the steps finished so far, in order.
    const QStringList& steps() const { return _steps; }
    AppWindow* window() const { return _window.get(); }
    RootModels* models() const { return _models.get(); }
    WindowsApp* root() const { return _root; }
    const QList<FontData>& fontFamilies() const { return _fontFamilies; }

    // The text of a program asset; throws when it cannot be read.
    static QCoro::Task<QString> readAssetShader(QString asset);
    // Loads the vertex shader and the seventeen pixel shaders, then registers them in order.
    static QCoro::Task<> compileHlslShader(StartupPlatform& platform);
    // Copies the sticker assets missing in the application-support folder; a file already
    // there is left as it is.
    static QCoro::Task<> copyGifResource();
    // The 34 sticker assets, in copy order.
    static const QStringList& stickerAssets();
    // Where the copy of a sticker asset lies.
    static QString stickerCopyPath(const QString& asset);

private:
    void _done(const char* step) { _steps << QString::fromLatin1(step); }

    QStringList _args;
    std::unique_ptr<StartupPlatform> _platform;
    EditAppServices _services;
    QStringList _steps;
    QList<FontData> _fontFamilies;
    std::unique_ptr<AppWindow> _window;
    std::unique_ptr<RootModels> _models;
    WindowsApp* _root = nullptr;
};

} // namespace tressel
