/*
 * Names an export's temporary file, locks it while the export runs, and removes such files when
 * their lock can be taken. Outside Windows the lock is flock's and lasts only while the file is
 * open, so ExportFileLock keeps its QFile for its whole life.
 */
#include "tressel/render/export_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifndef Q_OS_WIN
#include <sys/file.h>
#endif

namespace tressel {

namespace {

const QLatin1String kPrefix("~export_");

// Takes the exclusive lock on the open `file` without waiting; false when someone holds it.
bool lockNow(QFile& file) {
#ifdef Q_OS_WIN
    (void)file;
    return true;
#else
    // The lock belongs to this one opening of the file, so a second opening is refused even within
    // the same process.
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
#endif
}

} // namespace

QString exportTemporaryPathOf(const QString& path) {
    const QFileInfo file(path);
    return file.dir().filePath(kPrefix + file.fileName());
}

std::unique_ptr<ExportFileLock> ExportFileLock::take(const QString& temporaryPath) {
    std::unique_ptr<ExportFileLock> lock(new ExportFileLock);
    auto file = std::make_unique<QFile>(temporaryPath);
    if (!file->open(QIODevice::ReadWrite)) return lock;
    if (!lockNow(*file)) return nullptr;
    lock->_file = std::move(file);
    return lock;
}

ExportFileLock::~ExportFileLock() = default; // closing the file drops the lock

int removeExportLeftovers(const QString& folder) {
    // QDir takes an empty path as the current directory, which must not be searched.
    if (folder.isEmpty()) return 0;
    const QDir dir(folder);
    if (!dir.exists()) return 0;
    int removed = 0;
    const QStringList names = dir.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        if (!lockNow(file)) continue; // a running export writes it
        // The static remove() works by name and leaves `file` open, so a flock lock is still held
        // while the name goes; the member remove() would close the file first.
        if (QFile::remove(file.fileName())) ++removed;
    }
    return removed;
}

} // namespace tressel
