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

} // namespace tressel
