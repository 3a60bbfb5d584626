#pragma once
// AudioRecorder: the host's microphone recorder, writing a 44.1 kHz stereo 16-bit WAV file.
// While it records it is registered with the channel client, so that the host's
// "onRecordStopped" runs its onStopped callback. User-interface thread only.
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

class AudioRecorder final : public RecordListener {
public:
    // A null answer gives handle 0; a failed call throws.
    static QCoro::Task<std::shared_ptr<AudioRecorder>> create(std::function<void()> onStopped);

    AudioRecorder(HostConnection host, int64_t handle, std::function<void()> onStopped);
    ~AudioRecorder() override; // the finaliser: sends "destroyAudioRecorder"
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // `device`: "default" or an input device id. On true the recorder is registered.
    QCoro::Task<bool> start(QString device, QString path);
    // Milliseconds recorded so far; -1 when the host has no answer yet.
    QCoro::Task<int64_t> progress();
    // Leaves the registration first, then stops the host recorder.
    QCoro::Task<> stop();

    int64_t recordHandle() const override { return _handle; }
    void runOnStopped() override {
        if (onStopped) onStopped();
    }

    int64_t _handle = 0;
    std::function<void()> onStopped;

private:
    HostConnection _host;
};

} // namespace tressel
