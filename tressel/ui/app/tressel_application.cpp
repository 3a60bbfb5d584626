/*
 * Routes exceptions from event delivery and errors from the uncaught-error handler into one log
 * function. The handler is registered only while the application object lives. A start-up failure
 * uses the same log, then shows a box whose closing ends the event loop.
 */
#include "tressel/ui/app/tressel_application.h"

#include <QMessageBox>

#include "tressel/embeded_plugin/logger.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/uncaught_error.h"

namespace tressel {

TresselApplication::TresselApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setUncaughtErrorHandler(&TresselApplication::handleUncaughtError);
}

TresselApplication::~TresselApplication() { setUncaughtErrorHandler(nullptr); }

bool TresselApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handleUncaughtError(QString::fromUtf8(e.what()));
    } catch (...) {
        handleUncaughtError(QStringLiteral("unknown error"));
    }
    // After a caught exception the event counts as not handled.
    return false;
}

void TresselApplication::handleUncaughtError(const QString& text) {
    Logger::logf(QString::fromLatin1(kErrorPrefix) + text);
}

void TresselApplication::failStartup(const QString& text) {
    handleUncaughtError(text);
    // The box's own close must not end the program with a success code.
    QApplication::setQuitOnLastWindowClosed(false);
    // A null result means no localized strings are available, so the title falls back to plain
    // English.
    const S* s = S::maybeOf();
    auto* box = new QMessageBox(QMessageBox::Critical, s ? s->error() : QStringLiteral("Error"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, qApp, [] { QCoreApplication::exit(1); });
    // open() returns at once, and exit(1) acts only on a running event loop, so the caller must
    // let that loop run.
    box->open();
}

} // namespace tressel
