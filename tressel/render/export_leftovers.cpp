#include "tressel/render/export_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace tressel {

namespace {

const QLatin1String kPrefix("~export_");
const QLatin1String kLockSuffix(".lock");

} // namespace

QString exportTemporaryPathOf(const QString& path) {
    const QFileInfo file(path);
    return file.dir().filePath(kPrefix + file.fileName());
}

QString exportLockPathOf(const QString& temporaryPath) { return temporaryPath + kLockSuffix; }

std::unique_ptr<QLockFile> lockExportFile(const QString& temporaryPath) {
    auto lock = std::make_unique<QLockFile>(exportLockPathOf(temporaryPath));
    // An export runs as long as it runs: only a lock whose process is gone is free.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

int removeExportLeftovers(const QString& folder) {
    if (folder.isEmpty()) return 0;
    const QDir dir(folder);
    if (!dir.exists()) return 0;
    int removed = 0;
    const QStringList names = dir.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (name.endsWith(kLockSuffix)) continue;
        const QString file = dir.filePath(name);
        const auto lock = lockExportFile(file);
        if (!lock) continue; // a running export writes it
        if (QFile::remove(file)) ++removed;
        // The lock goes with `lock`.
    }
    // Locks of exports that were killed after their file took its final name.
    for (const QString& name : names) {
        if (!name.endsWith(kLockSuffix)) continue;
        const QString file = dir.filePath(name.chopped(kLockSuffix.size()));
        if (QFileInfo::exists(file)) continue;
        const auto lock = lockExportFile(file);
    }
    return removed;
}

} // namespace tressel
