/*
 * Controls a host recorder through its handle and stays registered as a listener from a successful
 * start() until stop() or destruction.
 */
#include "tressel/embeded_plugin/audio_recorder.h"

#include <QCoro/QCoroFuture>

namespace tressel {

QCoro::Task<std::shared_ptr<AudioRecorder>> AudioRecorder::create(std::function<void()> onStopped) {
    HostConnection host = EmbededPlatform::instance().connection();
    const int64_t handle = host->createAudioRecorder();
    co_return std::make_shared<AudioRecorder>(host, handle, std::move(onStopped));
}

AudioRecorder::AudioRecorder(HostConnection host, int64_t handle, std::function<void()> onStopped)
    : _handle(handle), onStopped(std::move(onStopped)), _host(std::move(host)) {}

AudioRecorder::~AudioRecorder() {
    // The registration refers to this object, so it is removed before anything is torn down, even
    // if the recorder never started.
    EmbededPlatform::instance().removeRecordListener(this);
    if (_handle != 0 && _host) {
        try {
            _host->destroyAudioRecorder(_handle);
        } catch (const std::exception&) {
        }
    }
}

QCoro::Task<bool> AudioRecorder::start(QString device, QString path) {
    auto pending = _host->audioRecorderStart(dorv::RecorderStartRequest{_handle, device, path});
    const bool started = co_await pending;
    // Registered only on success, so a refused start leaves nothing to undo. The recorder must
    // stay alive until the await ends, because its address is used afterwards.
    if (started) EmbededPlatform::instance().addRecordListener(this);
    co_return started;
}

// The -1 keeps a missing answer apart from a real position of 0.
QCoro::Task<int64_t> AudioRecorder::progress() { co_return _host->audioRecorderGetProgress(_handle).value_or(-1); }

QCoro::Task<> AudioRecorder::stop() {
    EmbededPlatform::instance().removeRecordListener(this);
    auto pending = _host->audioRecorderStop(_handle);
    co_await pending;
}

} // namespace tressel
