/*
 * Puts the outcome of opening a project into words: the name of its kind, a short reason in one of
 * two languages, and a log line that wraps the English reason with the path and the detail. Plain
 * functions without state.
 */
#include "tressel/works/works_info.h"

namespace tressel {

QString toString(WorksType type) {
    switch (type) {
    case WorksType::local: return QStringLiteral("WorksType.local");
    case WorksType::archive: return QStringLiteral("WorksType.archive");
    case WorksType::versionIsUnsupported: return QStringLiteral("WorksType.versionIsUnsupported");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // that checks enum switches can point at a missing case.
    return {};
}

QString reasonText(const WorksLoadFailure& failure, bool english) {
    using Reason = WorksLoadFailure::Reason;
    switch (failure.reason) {
    case Reason::unreadable: return english ? QStringLiteral("cannot be read") : QStringLiteral("无法读取");
    case Reason::notAProject: return english ? QStringLiteral("not a project file") : QStringLiteral("不是工程文件");
    case Reason::damaged:
        if (failure.line > 0) {
            return english ? QStringLiteral("damaged at line %1").arg(failure.line)
                           : QStringLiteral("第 %1 行已损坏").arg(failure.line);
        }
        return english ? QStringLiteral("damaged") : QStringLiteral("文件已损坏");
    case Reason::newerVersion:
        return english ? QStringLiteral("made by a newer version") : QStringLiteral("由更新的版本创建");
    case Reason::unknownVersion: return english ? QStringLiteral("of an unknown version") : QStringLiteral("版本未知");
    case Reason::tooLarge: return english ? QStringLiteral("beyond the size limits") : QStringLiteral("超出大小限制");
    }
    return {};
}

QString logText(const WorksLoadFailure& failure, const QString& path) {
    QString text = QStringLiteral("project load failed: ") + path + QStringLiteral(": ") + reasonText(failure, true);
    if (!failure.detail.isEmpty()) text += QStringLiteral(" (") + failure.detail + QLatin1Char(')');
    return text;
}

} // namespace tressel
