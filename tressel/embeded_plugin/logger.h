#pragma once
// Logger: lines for the host's log. None of these waits for the host or fails towards its caller.
#include <QString>

namespace tressel {

enum class LogLevel { fatal = 1, error = 2, info = 4 };

// The integer the host receives for a level.
constexpr int logLevelValue(LogLevel level) { return static_cast<int>(level); }
// "LogLevel.fatal", "LogLevel.error", "LogLevel.info".
QString toString(LogLevel level);

class Logger {
public:
    static void writeLog(LogLevel level, const QString& content) noexcept;
    static void loge(const QString& content) noexcept { writeLog(LogLevel::error, content); }
    static void logf(const QString& content) noexcept { writeLog(LogLevel::fatal, content); }
};

} // namespace tressel
