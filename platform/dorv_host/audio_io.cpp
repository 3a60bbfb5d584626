/*
 * Plays and records 44.1 kHz stereo 16-bit sound and reports device changes, with the device work
 * done on one thread that has its own event loop. Played bytes go from enqueue() into a
 * mutex-guarded queue, and a 10 ms timer moves them into the sink as it has room; the same timer
 * takes the readings from which playedFrames() computes its answer on other threads. Recorded
 * bytes go from the source straight into a WAV file whose header is rewritten while it grows.
 * Whatever ends a recording goes through WavRecorder::stop(), which drains the source before it
 * closes the file.
 */
#include "platform/dorv_host/audio_io.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDebug>
#include <QMediaDevices>
#include <QMetaObject>
#include <QtEndian>
#include <algorithm>
#include <chrono>

#include "tressel/runtime/thread_latency.h"

namespace dorv {

// One frame is 2 channels of 2 bytes, so 4 bytes. The literal 4 and 44100 in the player and
// recorder arithmetic rest on this format and must change with it.
QAudioFormat editorAudioFormat() {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// ---------------------------------------------------------------- thread

AudioThread::AudioThread() {
    _thread.setObjectName(QStringLiteral("host audio"));
    _context = new QObject;
    _context->moveToThread(&_thread);
    _thread.start();
    // The player's pump keeps the played count fresh every 10 ms; a pump that waits long behind
    // other threads lets the count stand still (see PcmPlayer) and the play position then jumps.
    post([] { tressel::requestShortTimeSlices(kAudioThreadSlice); });
}

AudioThread::~AudioThread() {
    stop();
    delete _context; // its thread has ended
}

// Must be called from another thread, since a thread cannot wait for its own end. Later calls
// return at once, so the destructor may follow an explicit stop().
void AudioThread::stop() {
    {
        QMutexLocker lock(&_stopping);
        if (_stopped) return;
        _stopped = true;
    }
    // A finishing thread deletes what was given to deleteLater before it ends.
    _thread.quit();
    // The lock is released by now: a call still running on the audio thread may itself use post(),
    // and would block for good if this wait held the mutex.
    _thread.wait();
}

void AudioThread::post(std::function<void()> fn) const {
    QMutexLocker lock(&_stopping);
    if (_stopped) return;
    // Queued even when the caller is on the audio thread, so fn runs only after the current call
    // has returned to the event loop. Posting under the lock means that nothing is added once
    // stop() has set the flag.
    QMetaObject::invokeMethod(_context, std::move(fn), Qt::QueuedConnection);
}

// ---------------------------------------------------------------- player

PcmPlayer::PcmPlayer() {
    _timer.setParent(this); // moves with the player to the audio thread
    _timer.setInterval(10);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] { pump(); });
}

PcmPlayer::~PcmPlayer() { stop(); }

void PcmPlayer::enqueue(const QByteArray& pcm) {
    // Only whole frames are queued, or left and right samples would shift: of 4099 bytes, 4096 are
    // kept, which is 1024 frames.
    const qsizetype usable = pcm.size() - pcm.size() % 4;
    if (usable <= 0) return;
    QMutexLocker lock(&_mutex);
    _queue.append(pcm.constData(), usable);
    _written += usable / 4;
}

bool PcmPlayer::start() {
    // A repeated call opens nothing and only tells whether the player has failed.
    if (_sink) return !_failed;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(editorAudioFormat())) return false;
    _sink = new QAudioSink(device, editorAudioFormat(), this);
    _sink->setBufferSize(44100 * 4 / 5); // 200 ms
    _io = _sink->start();
    if (!_io || _sink->error() != QAudio::NoError) {
        _failed = true;
        return false;
    }
    QObject::connect(_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && _sink && _sink->error() != QAudio::NoError) _failed = true;
    });
    _timer.start();
    // Fills the sink now instead of one timer interval later.
    pump();
    return true;
}

int64_t PcmPlayer::playedFrames() const {
    QMutexLocker lock(&_clockMutex);
    if (!_playing) return _played;
    const int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // With _played at 44100 and a reading 20 ms old, 882 frames are added, giving 44982, or 44500
    // if only that many were given to the sink. A reading older than 50 ms adds no more than 2205
    // frames.
    const int64_t ageNs = std::clamp<int64_t>(nowNs - _readAtNs, 0, kCatchUpMs * 1000000);
    return std::max(_played, std::min(_played + ageNs * 44100 / 1000000000, _given));
}

void PcmPlayer::readPlayed() {
    // The sink is asked before the lock is taken, so that readers on other threads do not wait for
    // it.
    const int64_t played = _sink->processedUSecs() * 44100 / 1000000;
    const bool playing = _sink->state() == QAudio::ActiveState;
    QMutexLocker lock(&_clockMutex);
    _played = played;
    _playing = playing;
    _readAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
}

void PcmPlayer::pump() {
    if (!_sink || !_io) return;
    // Comes before the early returns, so the clock stays fresh even when the sink is full or the
    // queue is empty.
    readPlayed();
    qsizetype room = _sink->bytesFree();
    if (room <= 0) return;
    QByteArray chunk;
    {
        QMutexLocker lock(&_mutex);
        room = std::min(room, _queue.size());
        room -= room % 4;
        if (room <= 0) return;
        // The bytes are copied out and stay queued until the sink has taken them. The lock is not
        // held during the write, so enqueue() can go on; it only appends, which leaves the front
        // of the queue unchanged for the removal below.
        chunk = _queue.left(room);
    }
    const qint64 wrote = _io->write(chunk);
    if (wrote > 0) {
        {
            QMutexLocker clock(&_clockMutex);
            _given += wrote / 4;
        }
        QMutexLocker lock(&_mutex);
        _queue.remove(0, wrote - wrote % 4);
    } else if (wrote < 0) {
        _failed = true;
    }
}

void PcmPlayer::stop() {
    _timer.stop();
    if (_sink) {
        // The last reading must be taken while the sink still exists, as the count comes from it.
        readPlayed();
        {
            QMutexLocker lock(&_clockMutex);
            _playing = false; // the count stands where the sound stopped
        }
        _sink->stop();
        delete _sink;
        _sink = nullptr;
        _io = nullptr;
    }
}

// ---------------------------------------------------------------- recorder

QByteArray wavHeader(int64_t dataBytes, int rate, int channels, int bits) {
    // The RIFF size is the data size plus the 36 header bytes that follow its own field. Capping
    // the data size keeps that sum within 32 bits; longer recordings state the cap.
    const uint32_t data = uint32_t(std::min<int64_t>(dataBytes, 0xFFFFFFFFll - 36));
    QByteArray h(44, '\0');
    auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, h.data() + at); };
    auto put16 = [&](int at, uint16_t v) { qToLittleEndian(v, h.data() + at); };
    std::memcpy(h.data(), "RIFF", 4);
    put32(4, 36 + data);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, uint16_t(channels));
    put32(24, uint32_t(rate));
    // Bytes a second, 176400 for the default format; the next field is the frame size, 4 bytes.
    put32(28, uint32_t(rate * channels * bits / 8));
    put16(32, uint16_t(channels * bits / 8));
    put16(34, uint16_t(bits));
    std::memcpy(h.data() + 36, "data", 4);
    put32(40, data);
    return h;
}

WavRecorder::WavRecorder(std::function<void()> onLost) : _onLost(std::move(onLost)) {
    _headerTimer.setParent(this); // moves with the recorder to the audio thread
    _file.setParent(this);
    _headerTimer.setInterval(1000);
    QObject::connect(&_headerTimer, &QTimer::timeout, this, [this] { patchHeader(); });
}

WavRecorder::~WavRecorder() { stop(); }

bool WavRecorder::start(const QString& device, const QString& path) {
    if (_recording || _source) return false;
    QAudioDevice chosen;
    if (device.isEmpty() || device == QLatin1String("default")) {
        chosen = QMediaDevices::defaultAudioInput();
    } else {
        for (const QAudioDevice& d : QMediaDevices::audioInputs())
            if (QString::fromUtf8(d.id()) == device) chosen = d;
    }
    // An id that matched no input leaves the device null and ends here, before the file is created
    // or truncated.
    if (chosen.isNull() || !chosen.isFormatSupported(editorAudioFormat())) return false;
    _file.setFileName(path);
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw HostError(QStringLiteral("cannot write %1: %2").arg(path, _file.errorString()));
    // Holds the first 44 bytes with a data size of zero, so that samples start behind them and
    // patchHeader() can overwrite them in place.
    _file.write(wavHeader(0));
    _bytes = 0;
    _source = new QAudioSource(chosen, editorAudioFormat(), this);
    _source->setBufferSize(44100 * 4 / 10);
    _io = _source->start();
    if (!_io || _source->error() != QAudio::NoError) {
        delete _source;
        _source = nullptr;
        _io = nullptr;
        _file.close();
        return false;
    }
    _deviceId = chosen.id();
    _recording = true;
    _started = true;
    QObject::connect(_io, &QIODevice::readyRead, this, [this] { readAvailable(); });
    QObject::connect(_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (_recording && state == QAudio::StoppedState && _source && _source->error() != QAudio::NoError) lose();
    });
    _devices = new QMediaDevices(this);
    QObject::connect(_devices, &QMediaDevices::audioInputsChanged, this, [this] {
        // The signal comes for any change among the inputs; only the absence of the recording
        // device counts as a loss.
        for (const QAudioDevice& d : QMediaDevices::audioInputs())
            if (d.id() == _deviceId) return;
        lose();
    });
    _headerTimer.start();
    return true;
}

void WavRecorder::readAvailable() {
    if (!_io || !_file.isOpen()) return;
    const QByteArray data = _io->readAll();
    if (data.isEmpty()) return;
    if (_file.write(data) != data.size()) {
        lose(); // disk full or gone: stop as if the device went away
        return;
    }
    // Counted only after a complete write, so the header does not claim bytes that failed to reach
    // the file.
    _bytes += data.size();
}

void WavRecorder::patchHeader() {
    if (!_file.isOpen()) return;
    const qint64 end = _file.pos();
    _file.seek(0);
    _file.write(wavHeader(_bytes.load()));
    // Back to the end, or the next samples would overwrite the first ones.
    _file.seek(end);
    _file.flush();
}

void WavRecorder::lose() {
    if (!_recording) return;
    // Runs before the callback, which therefore finds the file closed.
    stop();
    if (_onLost) _onLost();
}

void WavRecorder::stop() {
    _headerTimer.stop();
    if (_source) {
        // Fetches what the source still holds before it is stopped. The disconnect after it keeps
        // the stop from being reported as a lost device.
        readAvailable();
        QObject::disconnect(_source, nullptr, this, nullptr);
        _source->stop();
        delete _source;
        _source = nullptr;
        _io = nullptr;
    }
    if (_devices) {
        delete _devices;
        _devices = nullptr;
    }
    if (_file.isOpen()) {
        // Needed once more, since samples may have come in since the last timer tick.
        patchHeader();
        _file.close();
    }
    _recording = false;
}

// ---------------------------------------------------------------- devices

DeviceWatcher::DeviceWatcher(Callbacks callbacks) : _callbacks(std::move(callbacks)) {}

void DeviceWatcher::start() {
    if (!_devices) {
        _devices = new QMediaDevices(this);
        QObject::connect(_devices, &QMediaDevices::audioInputsChanged, this, [this] {
            report();
            checkDefaults();
        });
        QObject::connect(_devices, &QMediaDevices::audioOutputsChanged, this, [this] {
            report();
            checkDefaults();
        });
        // The defaults at the start are only remembered, so the callbacks tell of later changes. A
        // repeated start() just reports the list again.
        _defaultIn = QMediaDevices::defaultAudioInput().id();
        _defaultOut = QMediaDevices::defaultAudioOutput().id();
    }
    report();
}

// Sends the whole list each time, inputs before outputs, not the difference from the last one.
void DeviceWatcher::report() {
    QList<DeviceEntry> all;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        all.append({QString::fromUtf8(d.id()), d.description(), true, d.maximumChannelCount()});
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
        all.append({QString::fromUtf8(d.id()), d.description(), false, d.maximumChannelCount()});
    if (_callbacks.listChanged) _callbacks.listChanged(all);
}

void DeviceWatcher::checkDefaults() {
    const QByteArray in = QMediaDevices::defaultAudioInput().id();
    const QByteArray out = QMediaDevices::defaultAudioOutput().id();
    if (in != _defaultIn) {
        // Stored before the callback, so a check that runs during it does not report the same
        // change again.
        _defaultIn = in;
        if (_callbacks.defaultInputChanged) _callbacks.defaultInputChanged(QString::fromUtf8(in));
    }
    if (out != _defaultOut) {
        _defaultOut = out;
        if (_callbacks.defaultOutputChanged) _callbacks.defaultOutputChanged();
    }
}

} // namespace dorv
