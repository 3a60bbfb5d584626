#pragma once
// TresselApplication: the editor's QApplication with the top-level error handler.
//
// An error that escapes an event handler or a detached task on the user-interface thread is
// logged at the fatal level, behind a fixed prefix, and the program goes on. A failed start-up
// is different: it shows its error and ends the program with a non-zero exit code, so the user
// never faces a blank window.
#include <QApplication>
#include <QString>

namespace tressel {

class TresselApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* kErrorPrefix = "Uncaught error: ";

    TresselApplication(int& argc, char** argv);
    ~TresselApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Logs `text` at the fatal level behind the prefix.
    static void handleUncaughtError(const QString& text);
    // Logs the failure, shows it and ends the event loop with exit code 1 once the box closes.
    static void failStartup(const QString& text);
};

} // namespace tressel
