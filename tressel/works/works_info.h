#pragma once
// WorksInfo: what opening a project gives back: the kind of file, the ".orv2" file that was
// loaded (the converted file for an older project; empty for an unsupported version) and the
// media paths found missing or damaged, in reading order.
#include <QString>
#include <QStringList>

namespace tressel {

enum class WorksType { local, archive, versionIsUnsupported };

// "WorksType." followed by the value's name.
QString toString(WorksType type);

struct WorksInfo {
    WorksType type = WorksType::local;
    QString path;
    QStringList missingFiles;
};

} // namespace tressel
