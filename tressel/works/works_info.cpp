#include "tressel/works/works_info.h"

namespace tressel {

QString toString(WorksType type) {
    switch (type) {
    case WorksType::local: return QStringLiteral("WorksType.local");
    case WorksType::archive: return QStringLiteral("WorksType.archive");
    case WorksType::versionIsUnsupported: return QStringLiteral("WorksType.versionIsUnsupported");
    }
    return {};
}

} // namespace tressel
