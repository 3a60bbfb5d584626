#include "tressel/embeded_plugin/logger.h"

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

QString toString(LogLevel level) {
    switch (level) {
    case LogLevel::fatal: return QStringLiteral("LogLevel.fatal");
    case LogLevel::error: return QStringLiteral("LogLevel.error");
    case LogLevel::info: return QStringLiteral("LogLevel.info");
    }
    return QStringLiteral("LogLevel.info");
}

void Logger::writeLog(LogLevel level, const QString& content) noexcept {
    try {
        EmbededPlatform::instance().host().writeLog(dorv::LogRequest{logLevelValue(level), content});
    } catch (...) {
        // A failed log line is dropped: reporting it would need the log.
    }
}

} // namespace tressel
