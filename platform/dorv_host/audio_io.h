#pragma once
// Audio output, microphone recording and the device list of the host, on Qt Multimedia.
//
// All Qt Multimedia objects live on one host thread with its own event loop (AudioThread); the
// host's calls reach them through queued calls and never wait on a device: a device that fails
// makes the call answer false or fail, and the counters that the editor polls are plain atomics.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>

#include "platform/dorv_host/dorv_host.h"

class QAudioSink;
class QAudioSource;
class QIODevice;
class QMediaDevices;

namespace dorv {

// The 44.1 kHz stereo signed 16-bit format of every sound the editor plays and records.
QAudioFormat editorAudioFormat();

// The thread that owns the Qt Multimedia objects.
class AudioThread {
public:
    AudioThread();
    ~AudioThread();
    // The object whose thread runs queued calls; it lives as long as this.
    QObject* context() const { return _context; }
    // Runs fn on the audio thread (later, unless already on it); after stop() nothing runs.
    void post(std::function<void()> fn) const;
    // Ends the thread once the objects given to deleteLater before the call are gone, and waits
    // for it. The sound server's client library must not be torn down while this thread still
    // talks to it, as it is when the process ends with the thread running.
    void stop();
    bool isStopped() const {
        QMutexLocker lock(&_stopping);
        return _stopped;
    }
    // The time slice the audio thread asks for (see tressel::requestShortTimeSlices).
    static constexpr std::chrono::microseconds kAudioThreadSlice{500};

private:
    QThread _thread;
    QObject* _context = nullptr;
    mutable QMutex _stopping; // post() against stop()
    bool _stopped = false;
};

// The PCM player: queued buffers are pushed into a QAudioSink as it has room.
//
// The played count is the sink's processed time, read by the pump every 10 ms on the audio
// thread. The pump runs late under load (20 ms and more), so a reader gets the last reading
// moved on by the time since it was taken (the sink's clock runs with the wall clock while it
// plays), at most kCatchUpMs and never past what the sink has been given. Editors that follow
// this clock frame by frame would otherwise see it stand still and then jump by two frames.
class PcmPlayer : public QObject {
public:
    PcmPlayer();
    ~PcmPlayer() override;

    // Any thread: queues a copy of the PCM bytes.
    void enqueue(const QByteArray& pcm);
    // Audio thread: opens the default output; false when no device could be opened.
    bool start();
    void stop();
    // Any thread.
    int64_t playedFrames() const;
    int64_t queuedFrames() const { return std::max<int64_t>(0, _written.load() - playedFrames()); }
    bool failed() const { return _failed.load(); }

    static constexpr int64_t kCatchUpMs = 50;

private:
    void pump();
    // Audio thread: takes the sink's processed time as the played count.
    void readPlayed();

    QAudioSink* _sink = nullptr;
    QIODevice* _io = nullptr;
    QTimer _timer;
    QMutex _mutex;
    QByteArray _queue;
    std::atomic<int64_t> _written{0};
    std::atomic<bool> _failed{false};
    // The last reading: guarded by _clockMutex.
    mutable QMutex _clockMutex;
    int64_t _played = 0;
    int64_t _given = 0;       // frames written into the sink
    int64_t _readAtNs = 0;    // steady clock time of the reading
    bool _playing = false;    // the sink was active at the reading
};

// The recorder: 44.1 kHz stereo s16 into a WAV file whose header is brought up to date every
// second, so that the file stays readable whatever happens to the program.
class WavRecorder : public QObject {
public:
    // `onLost` runs (on the audio thread) when the device goes away or fails while recording.
    explicit WavRecorder(std::function<void()> onLost);
    ~WavRecorder() override;

    // Audio thread. False when the device is unknown or cannot be opened; HostError when the
    // file cannot be written.
    bool start(const QString& device, const QString& path);
    void stop();
    int64_t recordedMs() const { return _bytes.load() * 1000 / (44100 * 4); }
    // Any thread: whether start() has succeeded (the recording may have ended since).
    bool started() const { return _started.load(); }

private:
    void readAvailable();
    void patchHeader();
    void lose();

    QAudioSource* _source = nullptr;
    QIODevice* _io = nullptr;
    QMediaDevices* _devices = nullptr;
    QByteArray _deviceId;
    QFile _file;
    QTimer _headerTimer;
    std::function<void()> _onLost;
    std::atomic<int64_t> _bytes{0};
    bool _recording = false;
    std::atomic<bool> _started{false};
};

// Watches the audio devices and reports them, with the default-device changes.
class DeviceWatcher : public QObject {
public:
    struct Callbacks {
        std::function<void(QList<DeviceEntry>)> listChanged;
        std::function<void(QString)> defaultInputChanged;
        std::function<void()> defaultOutputChanged;
    };
    explicit DeviceWatcher(Callbacks callbacks);
    // Audio thread: reports the current list and then every change.
    void start();

private:
    void report();
    void checkDefaults();

    Callbacks _callbacks;
    QMediaDevices* _devices = nullptr;
    QByteArray _defaultIn, _defaultOut;
};

// Builds the 44-byte header of a PCM WAV file for `dataBytes` bytes of samples.
QByteArray wavHeader(int64_t dataBytes, int rate = 44100, int channels = 2, int bits = 16);

} // namespace dorv
