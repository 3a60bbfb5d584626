// Start-up of the editor.
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QScreen>

#include "tressel/generated/localization_scope.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/ui/view_model/language_provider.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tressel");
    QApplication::setOrganizationName("Tressel");

    QApplication::setWindowIcon(QIcon(tressel::appIconPath()));

    // The language is settled before any view asks for a text or the window gets its title.
    tressel::LanguageProvider startupLanguage;
    startupLanguage.loadLocale();
    tressel::LocalizationScope::install(tressel::LanguageProvider::locale());

    QMainWindow window;
    window.setWindowTitle(tressel::LanguageProvider::getAppName());
    window.setMinimumSize(1100, 640);
    window.resize(1280, 760);
    if (auto* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();
    window.activateWindow();
    return app.exec();
}
