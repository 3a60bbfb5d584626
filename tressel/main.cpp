// Start-up of the editor.
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QScreen>

#include "tressel/app_name.h"
#include "tressel/runtime/asset_path.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tressel");
    QApplication::setOrganizationName("Tressel");

    QApplication::setWindowIcon(QIcon(tressel::appIconPath()));

    QMainWindow window;
    window.setWindowTitle(tressel::appName());
    window.setMinimumSize(1100, 640);
    window.resize(1280, 760);
    if (auto* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();
    window.activateWindow();
    return app.exec();
}
