#pragma once
// ExtractWavSingleton: the WAV copies that the timeline's waveforms read, 44.1 kHz mono 16-bit
// PCM in the folder "wav" of the application-support folder, one file per source path under
// the SHA-256 of the path.
//
// Importing a video, music or audio material appends its path to `queue` and starts a drain
// without waiting. Drains run side by side and share the queue, so files imported together are
// converted in parallel; each queued path is taken by one drain, results and errors go to the
// console and never to the caller. The conversion runs the ffmpeg program (at most
// kMaxProcesses at a time) into "<hash>.part.wav" and renames that to the cache name only
// after a clean exit, so a reader never takes a half-written copy for a finished one. A path
// whose conversion is running is not converted twice: a second request waits for the first
// and answers its result. Every finished conversion is announced to `conversionEnded`, which
// the waveform extraction uses to try a source again.
//
// One instance per process, made on first use; user-interface thread only (the ffmpeg runs are
// child processes, the clean-up scans the folder on a pool thread).
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QProcess;
template <typename T>
class QPromise;

namespace tressel {

class ExtractWavSingleton {
public:
    // Converts one file; answers the WAV path, or "" when there is none. May throw; the error
    // is reported and the queue goes on.
    using Converter = std::function<QCoro::Task<QString>(QString path)>;

    // What a finished child process left: its exit code, whether it crashed or was killed, and
    // its standard output.
    struct ProcessResult {
        int exitCode = 0;
        bool crashed = false;
        QByteArray standardOutput;
    };
    // Runs `program` with `arguments` (no shell) and waits for it; throws when it cannot start.
    using ProcessRunner = std::function<QCoro::Task<ProcessResult>(QString program, QStringList arguments)>;

    static constexpr int kMaxProcesses = 4;
    // A cached copy is reused while its duration is this close to the source's (microseconds).
    static constexpr qint64 kReuseTolerance = 10'000'000;
    // Files at least this many whole days old are removed at start.
    static constexpr qint64 kKeepDays = 10;

    static ExtractWavSingleton& instance();

    // The paths waiting for their conversion, in order.
    QStringList queue;

    // One drain: takes paths off the queue until it is empty.
    QCoro::Task<> _processQueue();

    // The cache path of `path`'s WAV copy, made or reused; "" for a file without media
    // information, a path that is not an existing local file, or any failure.
    QCoro::Task<QString> convertToWav(QString path);
    // The cache file's path for `path`; makes the cache folder when it is missing.
    QCoro::Task<QString> getWavPath(QString path);
    // The cache folder.
    static QString wavFolder();
    // 64 lower-case hexadecimal digits: the SHA-256 of the path's UTF-8 bytes.
    static QString generateUniqueSequenceFromPath(const QString& path);
    // Removes the ".wav" files directly in the cache folder that are older than kKeepDays
    // whole days.
    QCoro::Task<> checkAndDeleteOldFiles();

    // Replaces the conversion the queue runs; an empty function restores convertToWav.
    void setConverter(Converter converter);
    // Replaces the child-process runner; an empty function restores the QProcess one.
    void setProcessRunner(ProcessRunner runner);
    // Called with the source path whenever a conversion of it ends, successful or not.
    std::function<void(const QString& path)> conversionEnded;

    // Every path taken off the queue so far, in order.
    const QStringList& processedPaths() const { return _processed; }
    bool isProcessing() const { return _drains > 0; }
    int runningProcesses() const { return _processes; }

    // Ends the conversions at quit: the queue is emptied, running ffmpeg children are killed
    // and their partial copies removed.
    void stopAll();

    // The children of the default runner while they run; a stop kills them.
    QSet<QProcess*> _runningProcesses;

private:
    ExtractWavSingleton();

    QCoro::Task<QString> _convert(QString path);
    QCoro::Task<ProcessResult> _runLimited(QStringList arguments);

    static ExtractWavSingleton* _instance;

    Converter _converter;
    ProcessRunner _runner;
    QStringList _processed;
    int _drains = 0;
    int _processes = 0;
    // Conversions under way by source path, for a second request of the same path to await.
    QHash<QString, QFuture<QString>> _converting;
    // Runs waiting for a free process slot, in order.
    std::deque<std::shared_ptr<QPromise<void>>> _waitingForSlot;
};

} // namespace tressel
