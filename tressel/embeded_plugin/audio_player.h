#pragma once
// AudioPlayer: the host's PCM player (44100 Hz, stereo, s16). There is no explicit destroy: the
// host player lives until its wrapper goes. User-interface thread.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

class AudioPlayer {
public:
    // A null answer gives an invalid player; a failed call throws.
    static QCoro::Task<std::shared_ptr<AudioPlayer>> create();

    AudioPlayer(HostConnection host, int64_t handle);
    ~AudioPlayer(); // the finaliser: sends "destroyAudioPlayer"
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool valid() const { return _handle != 0; }
    QCoro::Task<bool> start();
    // Queues a copy of the bytes after what is queued.
    QCoro::Task<> writeBuffer(QByteArray bytes);
    // Sample frames played since start(); 0 with handle 0 (no call).
    QCoro::Task<int64_t> progress();
    // Sample frames queued and not yet played; 0 with handle 0 (no call).
    QCoro::Task<int64_t> bufferSamples();
    QCoro::Task<> stop();

    int64_t _handle = 0;

private:
    HostConnection _host;
};

} // namespace tressel
