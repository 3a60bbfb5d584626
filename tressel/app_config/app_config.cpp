/*
 * Turns a parsed settings document into plain fields and the fields back into text. load() parses
 * the file and hands the document to the constructor; after that the fields are the only state,
 * and anything in the file they do not cover is lost at the next flush(). flush() takes the text
 * on the calling thread and writes it on a worker. Overlapping writes are ordered through a shared
 * state that holds a mutex and call numbers. The two coroutines can outlive the object, so after
 * waiting they use locals or first check that it still exists.
 */
#include "tressel/app_config/app_config.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <mutex>
#include <stdexcept>

namespace tressel {

namespace {

// The constructor and toIniText() share these section names. The keys are spelled out in both
// places and must agree, or a setting is written but not read back.
const QString kWorksHistory = QStringLiteral("WorksHistory");
const QString kAutoSave = QStringLiteral("AutoSave");
const QString kDirHistory = QStringLiteral("DirHistory");
const QString kAlignment = QStringLiteral("Alignment");
const QString kAudio = QStringLiteral("Audio");
const QString kService = QStringLiteral("Service");

// A missing section and a missing key both read as empty text, so the constructor can pass on a
// null section unchecked.
QString text(const IniSection* section, const QString& key) {
    return section ? section->value(key) : QString();
}

// Only the exact text "1" is true; "true", "yes" or a missing key all read as false.
bool flag(const IniSection* section, const QString& key) { return text(section, key) == QStringLiteral("1"); }

QString flagText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool hasLineBreak(const QString& value) {
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

// A value is one line of the file: a line break inside it would end the setting early and
// let the rest of the value be read as settings of its own, so such a value is not written.
QString safeValue(const QString& value) { return hasLineBreak(value) ? QString() : value; }

// Empty when the file was renamed, else why not.
QString renameWithoutReplacing(const QString& from, const QString& to) {
    const QFileInfo target(to);
    // exists() follows a symbolic link and is false when the link's target is gone, so the link
    // itself is tested as well.
    if (target.exists() || target.isSymLink()) return QStringLiteral("a file named %1 already exists").arg(to);
    QFile file(from);
    // QFile::rename refuses an existing target itself as well, so a file that appears in
    // between is not replaced either.
    if (!file.rename(to)) return file.errorString();
    return {};
}

} // namespace

// Serialises the writes of overlapping flushes and lets an older one give way to a newer one
// that has already reached the disk.
struct AppConfig::_FlushState {
    // Held by a worker for its whole write, so two flushes of one object do not write the file at
    // the same time.
    std::mutex mutex;
    quint64 lastCall = 0;    // UI thread only
    quint64 lastWritten = 0; // under mutex
};

AppConfig::AppConfig(const IniDocument& config, const QString& path, QObject* parent)
    : QObject(parent), configPath(path), _flushState(std::make_shared<_FlushState>()) {
    if (const IniSection* history = config.section(kWorksHistory)) {
        // The order comes from the position in the file; the key names are ignored. A "works7"
        // standing above "works0" is the more recent project.
        for (const auto& [key, value] : history->entries) {
            if (!value.isEmpty() && QFileInfo(value).isFile()) worksHistory.append(value);
        }
    }
    const IniSection* autoSave = config.section(kAutoSave);
    autoSavePath = text(autoSave, QStringLiteral("path"));
    const IniSection* dirs = config.section(kDirHistory);
    createDir = text(dirs, QStringLiteral("create"));
    exportDir = text(dirs, QStringLiteral("export"));
    archiveDir = text(dirs, QStringLiteral("archive"));
    const IniSection* alignment = config.section(kAlignment);
    autoAlignment = flag(alignment, QStringLiteral("autoAlignment"));
    dontPrompt = flag(alignment, QStringLiteral("dontPrompt"));
    const IniSection* audio = config.section(kAudio);
    inputDevice = text(audio, QStringLiteral("InputDevice"));
    waveform = flag(audio, QStringLiteral("Waveform"));
    whisperModels = text(audio, QStringLiteral("whisperModels"));
    const IniSection* service = config.section(kService);
    serviceUrl = text(service, QStringLiteral("url"));
    serviceAesKey = text(service, QStringLiteral("aesKey"));
    serviceSignSalt = text(service, QStringLiteral("signSalt"));
}

AppConfig::~AppConfig() = default;

QString AppConfig::defaultConfigPath() {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Tressel"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("AppConfig.ini"));
}

std::unique_ptr<AppConfig> AppConfig::load(const QString& path, QObject* parent) {
    // A missing file gives a document without sections, so the first start ends up with empty
    // texts and switches that are off.
    const IniDocument doc = readIniFile(path);
    for (const QString& problem : doc.problems) qWarning().noquote() << path << "skipped" << problem;
    return std::make_unique<AppConfig>(doc, path, parent);
}

void AppConfig::addWorks(const QString& path) {
    // Removed before it is put in front: with A, B, C in the list, adding C gives C, A, B. Paths
    // are compared as exact text, so two spellings of one file are two entries.
    worksHistory.removeOne(path);
    worksHistory.prepend(path);
    emit changed();
}

void AppConfig::removeWorks(const QString& path) {
    worksHistory.removeOne(path);
    emit changed();
}

// The paths are taken by value because the coroutine still needs them after it has been suspended,
// when a caller's strings may be gone.
QCoro::Task<> AppConfig::renameWorks(QString oldPath, QString newPath) {
    // The object may be deleted while the worker renames. The error path uses locals only, and the
    // list is touched only after this pointer has been checked.
    QPointer<AppConfig> self(this);
    if (worksHistory.contains(oldPath) && oldPath != newPath) {
        // Held in a local: GCC 12 mishandles non-trivial temporaries inside co_await.
        QFuture<QString> renaming =
            QtConcurrent::run([oldPath, newPath] { return renameWithoutReplacing(oldPath, newPath); });
        const QString error = co_await renaming;
        if (!error.isEmpty()) {
            throw std::runtime_error(
                QStringLiteral("rename %1 to %2 failed: %3").arg(oldPath, newPath, error).toStdString());
        }
        if (!self) co_return;
        // Looked up again: the list may have changed while the file was being renamed.
        const qsizetype index = worksHistory.indexOf(oldPath);
        // The index is -1 when the entry was removed in the meantime. The file keeps its new name
        // then, and listeners are still notified.
        if (index >= 0) worksHistory[index] = newPath;
    }
    emit changed();
}

QString AppConfig::toIniText() const {
    QStringList lines;
    lines << QString();
    lines << iniHeaderLine(kWorksHistory);
    qsizetype index = 0;
    for (const QString& path : worksHistory) {
        if (hasLineBreak(path)) continue; // see safeValue
        // The number advances only for paths that are written, so it has no gaps: if the second of
        // three is left out, the others become works0 and works1.
        lines << iniKeyLine(QStringLiteral("works") + QString::number(index++), path);
    }
    if (index == 0) lines << QString();
    lines << iniHeaderLine(kAutoSave) << iniKeyLine(QStringLiteral("path"), safeValue(autoSavePath));
    lines << iniHeaderLine(kDirHistory) << iniKeyLine(QStringLiteral("create"), safeValue(createDir))
          << iniKeyLine(QStringLiteral("export"), safeValue(exportDir))
          << iniKeyLine(QStringLiteral("archive"), safeValue(archiveDir));
    lines << iniHeaderLine(kAlignment) << iniKeyLine(QStringLiteral("autoAlignment"), flagText(autoAlignment))
          << iniKeyLine(QStringLiteral("dontPrompt"), flagText(dontPrompt));
    lines << iniHeaderLine(kAudio) << iniKeyLine(QStringLiteral("InputDevice"), safeValue(inputDevice))
          << iniKeyLine(QStringLiteral("Waveform"), flagText(waveform))
          << iniKeyLine(QStringLiteral("whisperModels"), safeValue(whisperModels));
    // One filled field is enough to write the section, and then all three keys appear, the unset
    // ones with empty values.
    if (!serviceUrl.isEmpty() || !serviceAesKey.isEmpty() || !serviceSignSalt.isEmpty()) {
        lines << iniHeaderLine(kService) << iniKeyLine(QStringLiteral("url"), safeValue(serviceUrl))
              << iniKeyLine(QStringLiteral("aesKey"), safeValue(serviceAesKey))
              << iniKeyLine(QStringLiteral("signSalt"), safeValue(serviceSignSalt));
    }
    QString text;
    for (const QString& line : lines) text += line + QLatin1Char('\n');
    return text;
}

QCoro::Task<> AppConfig::flush() {
    // Numbered on the calling thread in the same step that takes the text, so a higher number
    // always means newer text.
    const quint64 call = ++_flushState->lastCall;
    const QByteArray bytes = toIniText().toUtf8();
    const QString path = configPath;
    // The worker gets copies of the text and path and shares ownership of the state. It does not
    // touch the object, which may be destroyed while the write is still running.
    QFuture<QString> writing = QtConcurrent::run([state = _flushState, call, bytes, path]() -> QString {
        std::lock_guard lock(state->mutex);
        // Workers may get the mutex out of order. If call 2 has written first, lastWritten is 2,
        // and call 1 returns here without an error and without putting its older text back.
        if (state->lastWritten > call) return {}; // a later call's text is already there
        // Each early return below leaves before commit(), which discards the temporary file and
        // keeps the previous settings file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return file.errorString();
        if (file.write(bytes) != bytes.size()) return file.errorString();
        if (!file.commit()) return file.errorString();
        // Set only after a successful commit: if call 2 fails, call 1 can still write its text.
        state->lastWritten = call;
        return {};
    });
    const QString error = co_await writing;
    if (!error.isEmpty()) qCritical().noquote() << "write" << path << "failed:" << error;
}

} // namespace tressel
