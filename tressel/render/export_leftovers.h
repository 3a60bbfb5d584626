#pragma once
// The names an export writes under until its file is whole, and the clean-up of what killed
// exports left behind.
//
// An export writes "~export_<name>" beside its target and holds the lock "~export_<name>.lock"
// for as long as it runs (the lock names the process, so a lock whose process is gone counts
// as free). removeExportLeftovers() removes a "~export_" file (a plain file, never a link) only
// when it can take that file's lock itself, so the file of an export that runs, in this process
// or another, always stays.
// Any thread.
#include <QString>
#include <memory>

class QLockFile;

namespace tressel {

// Where the export to `path` writes until its file is whole: "~export_" and its name in its
// folder, so the extension that picks the container is kept.
QString exportTemporaryPathOf(const QString& path);
// The lock an export holds on its temporary file.
QString exportLockPathOf(const QString& temporaryPath);
// Takes the lock of `temporaryPath` for an export; null when a running export holds it.
std::unique_ptr<QLockFile> lockExportFile(const QString& temporaryPath);
// Removes the temporary files (and their locks) that ended exports left in `folder`; the number
// of files removed.
int removeExportLeftovers(const QString& folder);

} // namespace tressel
