#pragma once
// The program-wide receiver of errors that nothing caught: failures that escape a detached task
// or an event handler on the user-interface thread. Start-up installs the receiver that logs
// them at the fatal level; until then (and in tests) they are printed to the console.
#include <QString>
#include <exception>
#include <functional>

namespace tressel {

using UncaughtErrorHandler = std::function<void(const QString& text)>;

// Replaces the receiver; an empty function restores the console.
void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Hands `text` to the receiver. Never throws.
void reportUncaughtError(const QString& text) noexcept;

// The message of a caught error: what() of a standard exception, else `unknown` (also for none).
QString errorText(std::exception_ptr error, const QString& unknown = QStringLiteral("unknown error"));

} // namespace tressel
