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

// Why a project file could not be opened, as its reader found it.
struct WorksLoadFailure {
    enum class Reason {
        unreadable,     // the file cannot be read
        notAProject,    // no project file (or none this program knows)
        damaged,        // a project file broken at `line` (0: somewhere)
        newerVersion,   // written by a newer version of the program
        unknownVersion, // a version number no version of the program wrote
        tooLarge,       // beyond the bounds the reader keeps to
    };
    Reason reason = Reason::notAProject;
    qint64 line = 0;
    QString detail; // the system's or the parser's words, for the log
};

// The reason as one short line, in English or in Chinese: "damaged at line 12".
QString reasonText(const WorksLoadFailure& failure, bool english);
// What the log says of a failed open of `path`: the path, the English reason and the detail.
QString logText(const WorksLoadFailure& failure, const QString& path);

struct WorksInfo {
    WorksType type = WorksType::local;
    QString path;
    QStringList missingFiles;
};

} // namespace tressel
