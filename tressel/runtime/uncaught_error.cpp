/*
 * Keeps one process-wide receiver for error texts, with the console as the fallback, and reads the
 * message out of a caught exception.
 */
#include "tressel/runtime/uncaught_error.h"

#include <QDebug>

namespace tressel {

namespace {
UncaughtErrorHandler& receiver() {
    static UncaughtErrorHandler handler;
    return handler;
}
} // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) { receiver() = std::move(handler); }

void reportUncaughtError(const QString& text) noexcept {
    try {
        if (const auto& handler = receiver()) {
            handler(text);
            return;
        }
        qWarning().noquote() << text;
    } catch (...) {
        // A receiver that fails has nowhere left to report to.
    }
}

QString errorText(std::exception_ptr error, const QString& unknown) {
    try {
        // Rethrowing a null pointer is undefined, so none is thrown and the function ends at
        // `unknown`, as for an exception outside std::exception.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return unknown;
}

} // namespace tressel
