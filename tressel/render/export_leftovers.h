#pragma once
// The names an export writes under until its file is whole, and the clean-up of what killed
// exports left behind.
//
// An export writes "~export_<name>" beside its target and holds an exclusive lock on that file
// for as long as it runs; the system drops the lock with the process, so the file of a killed
// export is free. removeExportLeftovers() removes a "~export_" file (a plain file, never a link)
// only when it can take that lock itself, so the file of an export that runs, in this process or
// another, always stays. (Where the system keeps an open file from being removed, that alone
// protects it.) Any thread.
#include <QString>
#include <memory>

class QFile;

namespace tressel {

// Where the export to `path` writes until its file is whole: "~export_" and its name in its
// folder, so the extension that picks the container is kept.
QString exportTemporaryPathOf(const QString& path);

// The lock of a running export on its temporary file (created when missing, never truncated);
// held until the object goes.
class ExportFileLock {
public:
    // Null when another running export holds the file; a lock that holds nothing when the file
    // cannot be opened at all (the export's own write then reports why).
    static std::unique_ptr<ExportFileLock> take(const QString& temporaryPath);
    ~ExportFileLock();
    ExportFileLock(const ExportFileLock&) = delete;
    ExportFileLock& operator=(const ExportFileLock&) = delete;

private:
    ExportFileLock() = default;
    std::unique_ptr<QFile> _file;
};

// Removes the temporary files that ended exports left in `folder`; the number removed.
int removeExportLeftovers(const QString& folder);

} // namespace tressel
