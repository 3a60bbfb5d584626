/*
 * Turns queued source paths into cached WAV copies by running ffmpeg as a child process. A drain
 * takes a path and awaits the converter; the default one probes the source, then either reuses a
 * copy of nearly the same duration or waits for a process slot, runs ffmpeg and renames the result
 * into place. Errors climb as exceptions to convertToWav, which turns them into an empty path, so
 * waiters are answered and the end is announced either way. Drains share the queue, the running
 * conversions and the slot count without a lock, which holds because they interleave on one thread
 * and switch only at a co_await.
 */
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/runtime/uncaught_error.h"

namespace tressel {

namespace {

const QString kProgram = QStringLiteral("ffmpeg");

// Only an existing local file named by an absolute path goes to ffmpeg: a URL, a relative or
// option-like path would make the program read something else than the material.
bool isConvertible(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('-'))) return false;
    if (path.contains(QLatin1String("://"))) return false;
    const QFileInfo info(path);
    // QFileInfo follows symbolic links here, so a link to a regular file passes while a folder or
    // a dangling link does not.
    return info.exists() && info.isFile();
}

// The arguments are taken by value because the coroutine lives on after the caller's expression
// ends; references could dangle after the first co_await.
QCoro::Task<ExtractWavSingleton::ProcessResult> runProcess(QString program, QStringList arguments) {
    // A missing program would only show as a start that never comes.
    if (QStandardPaths::findExecutable(program).isEmpty())
        throw std::runtime_error((program + " not found on the executable search path").toStdString());
    ExtractWavSingleton& owner = ExtractWavSingleton::instance();
    QProcess process;
    // Known to the singleton while it runs, so a quit can end it rather than leave it behind.
    owner._runningProcesses.insert(&process);
    // Declared after the process and therefore destroyed before it: the pointer leaves the set
    // while the QProcess still exists, on a throw as well as on a normal return.
    const auto forget = qScopeGuard([&owner, &process] { owner._runningProcesses.remove(&process); });
    // ffmpeg listens for commands on standard input, so it gets an empty one. Its log goes to
    // standard error, which is discarded rather than buffered for the whole run.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    auto starting = qCoro(process).start(program, arguments, QIODevice::ReadOnly);
    const bool started = co_await starting;
    if (!started) throw std::runtime_error(("cannot start " + program + ": " + process.errorString()).toStdString());
    // A long film takes its time; the process ends on its own or when the program goes.
    auto finishing = qCoro(process).waitForFinished(std::chrono::milliseconds(-1));
    co_await finishing;
    ExtractWavSingleton::ProcessResult result;
    result.exitCode = process.exitCode();
    // QProcess gives a meaningful exit code only after a normal exit, so a crash or kill is
    // carried as its own flag and has to be looked at together with the code.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.standardOutput = process.readAllStandardOutput();
    co_return result;
}

void removeQuietly(const QString& path) {
    if (QFileInfo::exists(path)) QFile::remove(path);
}

} // namespace

ExtractWavSingleton* ExtractWavSingleton::_instance = nullptr;

ExtractWavSingleton& ExtractWavSingleton::instance() {
    if (!_instance) _instance = new ExtractWavSingleton(); // lives until the process ends
    return *_instance;
}

ExtractWavSingleton::ExtractWavSingleton() {
    // Empty functions select the defaults, so neither member stays empty; calling an empty
    // std::function would throw std::bad_function_call.
    setConverter({});
    setProcessRunner({});
}

void ExtractWavSingleton::setConverter(Converter converter) {
    if (converter) {
        _converter = std::move(converter);
    } else {
        _converter = [this](QString path) { return convertToWav(std::move(path)); };
    }
}

void ExtractWavSingleton::setProcessRunner(ProcessRunner runner) {
    _runner = runner ? std::move(runner) : ProcessRunner(runProcess);
}

void ExtractWavSingleton::stopAll() {
    // Emptied first, so a drain that still gets to resume finds nothing more to start.
    queue.clear();
    // The runs are not awaited: the event loop is ending, so each child is killed where it is
    // and its partial copy (the last argument) removed here.
    for (QProcess* process : std::as_const(_runningProcesses)) {
        process->kill();
        const QStringList arguments = process->arguments();
        if (!arguments.isEmpty()) removeQuietly(arguments.last());
    }
}

QCoro::Task<> ExtractWavSingleton::_processQueue() {
    ++_drains;
    while (!queue.isEmpty()) {
        // No co_await lies between the emptiness test and this take, so two drains cannot take the
        // same entry or take from an emptied queue.
        const QString path = queue.takeFirst();
        _processed.append(path);
        try {
            // A local copy keeps the function alive across the co_await even if setConverter
            // replaces the member in the meantime.
            const Converter converter = _converter;
            auto converting = converter(path);
            const QString wav = co_await converting;
            qInfo().noquote() << QStringLiteral("File converted: ") + wav;
        } catch (...) {
            // Caught inside the loop: one failed file neither ends the drain nor skips the
            // decrement of _drains that isProcessing relies on.
            qInfo().noquote() << QStringLiteral("Error converting file: ") + errorText(std::current_exception());
        }
    }
    --_drains;
}

QString ExtractWavSingleton::wavFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/wav");
}

QString ExtractWavSingleton::generateUniqueSequenceFromPath(const QString& path) {
    // The name depends on the path alone, not on the contents. A source replaced under the same
    // path keeps its cache name, which is why _convert also compares durations before it reuses a
    // copy.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Answers the name whether or not the copy exists, so callers test for the file themselves. A
// failed mkpath reaches the caller at its co_await.
QCoro::Task<QString> ExtractWavSingleton::getWavPath(QString path) {
    const QString folder = wavFolder();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        throw std::runtime_error(("cannot make the folder " + folder).toStdString());
    co_return folder + QLatin1Char('/') + generateUniqueSequenceFromPath(path) + QStringLiteral(".wav");
}

QCoro::Task<QString> ExtractWavSingleton::convertToWav(QString path) {
    // Refused paths leave before anything is registered, so they are answered with an empty string
    // and no conversion end is announced for them.
    if (!isConvertible(path)) co_return QString();
    if (auto running = _converting.constFind(path); running != _converting.constEnd()) {
        // The same path is being converted: its result is this request's result.
        QFuture<QString> pending = *running;
        // The future was copied out of the hash because the entry can be removed during this wait,
        // which would leave the iterator invalid.
        const QString result = co_await pending;
        co_return result;
    }
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    // Registered before the first co_await of this conversion, so a second request for the path
    // cannot slip in between the lookup and the entry.
    _converting.insert(path, promise->future());
    QString result;
    try {
        auto converting = _convert(path);
        result = co_await converting;
    } catch (...) {
        qInfo().noquote() << QStringLiteral("Error loading cached file: ") + errorText(std::current_exception());
        // A failure becomes an empty result instead of leaving the function; the steps below must
        // run, or the entry would stay and the waiters would never be answered.
        result.clear();
    }
    // Removed before the announcements, so a listener that asks for the path again starts a new
    // conversion instead of finding this finished one.
    _converting.remove(path);
    promise->addResult(result);
    promise->finish();
    WaveformExtractionSingleton::instance()._onConversionEnded(path);
    if (conversionEnded) {
        // Called through a copy, since the callback may assign a new function to conversionEnded
        // while it runs.
        const auto tell = conversionEnded;
        tell(path);
    }
    co_return result;
}

QCoro::Task<QString> ExtractWavSingleton::_convert(QString path) {
    auto probing = EmbededPlugin::parseMediaInfo(path);
    const std::optional<MediaInfo> info = co_await probing;
    if (!info) co_return QString();
    auto locating = getWavPath(path);
    const QString wav = co_await locating;
    if (QFileInfo::exists(wav)) {
        auto probingCopy = EmbededPlugin::parseMediaInfo(wav);
        const std::optional<MediaInfo> cached = co_await probingCopy;
        // Durations are in microseconds. A source of 60,000,000 with a copy of 59,200,000 differs
        // by 800,000 and the copy is reused; a difference of exactly 10,000,000 converts again.
        if (cached && cached->duration > 0 && std::abs(cached->duration - info->duration) < kReuseTolerance)
            co_return wav;
    }
    // ffmpeg writes beside the cache name; only a whole copy takes that name.
    const QString part = wav.chopped(4) + QStringLiteral(".part.wav");
    // The order matters elsewhere: stopAll deletes the last argument as the partial copy, and
    // _runLimited logs the ones at indexes 1 and 9. The partial name still ends in ".wav", from
    // which ffmpeg picks the container, and "-y" overwrites a leftover without asking.
    const QStringList arguments{QStringLiteral("-i"),  path,         QStringLiteral("-ar"),
                                QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("1"),
                                QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-y"),
                                part};
    ProcessResult run;
    try {
        auto running = _runLimited(arguments);
        run = co_await running;
    } catch (...) {
        removeQuietly(part);
        throw;
    }
    qInfo().noquote() << QStringLiteral("FFmpeg result exitCode:") + QString::number(run.exitCode) +
                             QStringLiteral(" stdout: ") + QString::fromLocal8Bit(run.standardOutput);
    if (run.crashed || run.exitCode != 0) {
        removeQuietly(part);
        throw std::runtime_error(run.crashed ? "ffmpeg did not finish" : "ffmpeg exit code " + std::to_string(run.exitCode));
    }
    // With an error code the rename does not throw, which leaves room to remove the partial copy
    // first. Both names are in one folder, so the file is not moved between file systems.
    std::error_code error;
    // rename(2) replaces the old copy in one step: a reader sees either the old or the new.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(wav).toStdString(), error);
    if (error) {
        removeQuietly(part);
        throw std::runtime_error("cannot rename the WAV copy: " + error.message());
    }
    co_return wav;
}

QCoro::Task<ExtractWavSingleton::ProcessResult> ExtractWavSingleton::_runLimited(QStringList arguments) {
    // A loop, not a single test: between the wake-up and the resumption another caller may have
    // taken the slot, and then this run queues again at the back. With four running, a fifth call
    // parks a promise here and suspends.
    while (_processes >= kMaxProcesses) {
        auto slot = std::make_shared<QPromise<void>>();
        slot->start();
        _waitingForSlot.push_back(slot);
        QFuture<void> freed = slot->future();
        co_await freed;
    }
    ++_processes;
    qInfo().noquote() << QStringLiteral("\"") + kProgram + QStringLiteral("\" \"") + arguments.value(1) +
                             QStringLiteral("\" -ar 44100 -ac 1 -c:a pcm_s16le -y \"") + arguments.value(9) +
                             QStringLiteral("\"");
    auto release = [this] {
        // The count drops before the waiter is woken, so the waiter finds room. Each release wakes
        // one run, the one that has waited longest.
        --_processes;
        if (!_waitingForSlot.empty()) {
            auto next = _waitingForSlot.front();
            _waitingForSlot.pop_front();
            next->finish();
        }
    };
    ProcessResult result;
    try {
        const ProcessRunner runner = _runner;
        auto running = runner(kProgram, arguments);
        result = co_await running;
    } catch (...) {
        // The slot is given back on the error path too; a lost slot would lower the limit for the
        // rest of the process, and four of them would block every later run.
        release();
        throw;
    }
    release();
    co_return result;
}

QCoro::Task<> ExtractWavSingleton::checkAndDeleteOldFiles() {
    const QString folder = wavFolder();
    // The scan touches the disk once per file; it runs on a pool thread and prints from there.
    auto scanning = QtConcurrent::run([folder] {
        // The lambda holds its own copy of the folder name and touches no member, as it runs
        // outside the user-interface thread.
        const QDir dir(folder);
        if (!dir.exists()) {
            qInfo().noquote() << QStringLiteral("Directory does not exist");
            return;
        }
        const QDateTime now = QDateTime::currentDateTime();
        try {
            const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QFileInfo& entry : entries) {
                if (!entry.isFile() || !entry.filePath().endsWith(QLatin1String(".wav"), Qt::CaseSensitive)) continue;
                if (!entry.exists()) continue;
                const QDateTime modified = entry.lastModified();
                if (!modified.isValid()) throw std::runtime_error(("no modification time: " + entry.filePath()).toStdString());
                // Division drops the started day: a file 10 days and 23 hours old counts as 10 and
                // stays, one of 11 full days goes. A modification time in the future gives zero or
                // less and stays too.
                const qint64 days = modified.msecsTo(now) / (24LL * 60 * 60 * 1000);
                if (days > kKeepDays && !QFile::remove(entry.filePath()))
                    throw std::runtime_error(("cannot delete " + entry.filePath()).toStdString());
            }
        } catch (...) {
            // The try encloses the whole loop, so the first file that fails ends this scan and the
            // rest wait for the next one.
            qInfo().noquote() << QStringLiteral("Error Delete cached file: ") + errorText(std::current_exception());
        }
    });
    co_await scanning;
}

} // namespace tressel
