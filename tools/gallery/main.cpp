// gallery [--lang zh|en] [--screenshot out.png]
// Shows every common control and dialog. With --screenshot it opens the font list and a
// message dialog, grabs the window to out.png and the dialog to out-dialog.png, reports whether
// the UI fonts can draw Chinese, and exits.
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTimer>
#include <cstdio>

#include "gallery_window.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/parts/control_style.h"

using namespace tressel;

// Sets up the application and its language, shows one window and hands over to the event loop.
// Given a screenshot path, two timers drive the run: the first opens the popups, the second grabs
// the pictures, closes the dialogs and schedules the exit. Failed saves and a missing dialog give
// exit code 1; the glyph report only prints.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tressel");
    QApplication::setOrganizationName("Tressel");
    QApplication::setWindowIcon(QIcon(appIconPath()));

    QString language = "zh";
    QString screenshot;
    const QStringList args = app.arguments();
    // Stops one short of the end so that args[i + 1] exists; a flag given last, without a value,
    // is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--lang") language = args[i + 1];
        if (args[i] == "--screenshot") screenshot = args[i + 1];
    }
    LocalizationScope::install(AppLocale(language));

    GalleryWindow window;
    window.setWindowTitle("gallery");
    window.resize(900, 700);
    window.show();

    if (!screenshot.isEmpty()) {
        QTimer::singleShot(400, &window, [&] {
            window.openFontList();
            window.openLongMessage();
        });
        QTimer::singleShot(1400, &window, [&] {
            int failures = 0;
            if (!window.grab().save(screenshot)) ++failures;
            if (QDialog* dialog = DialogStack::of(&window).top()) {
                const QFileInfo out(screenshot);
                const QString dialogShot = out.path() + "/" + out.completeBaseName() + "-dialog." + out.suffix();
                if (!dialog->grab().save(dialogShot)) ++failures;
            } else {
                ++failures;
            }
            const QFontMetrics metrics(style::uiFont(12));
            bool cjk = true;
            // A string literal ends in a zero character, which the loop also visits; c == 0 lets
            // it pass.
            for (char32_t c : U"当前工程已经修改，是否保存") cjk = cjk && (c == 0 || metrics.inFontUcs4(c));
            std::printf("cjk-glyphs: %s\n", cjk ? "yes" : "no");
            std::fflush(stdout);
            DialogStack::of(&window).closeAll();
            // Leaves the loop 100 ms to handle the closing. failures is captured by value because
            // this lambda outlives the enclosing one.
            QTimer::singleShot(100, &app, [&app, failures] { app.exit(failures ? 1 : 0); });
        });
    }
    return app.exec();
}
