#pragma once
// AudioEncoder: the host's audio encoder of an export (44100 Hz, 2 channels, 128000 bit/s).
// Used only by the export thread, each call awaited before the next step.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

class MediaWriter;

enum class AudioEncoderType { aac = 1, mp3 = 2 };
constexpr int audioEncoderTypeValue(AudioEncoderType type) { return static_cast<int>(type); }
QString toString(AudioEncoderType type); // "AudioEncoderType.aac", "AudioEncoderType.mp3"

class AudioEncoder {
public:
    static QCoro::Task<std::shared_ptr<AudioEncoder>> create(AudioEncoderType type);

    AudioEncoder(HostConnection host, int64_t handle);
    ~AudioEncoder(); // the finaliser: sends "destroyAudioEncoder" without waiting
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    QCoro::Task<std::optional<QByteArray>> extradata();
    // `pts`: sample frames sent before this block.
    QCoro::Task<int64_t> sendS16Samples(QByteArray data, int64_t pts);
    QCoro::Task<> setWriter(std::shared_ptr<MediaWriter> writer);
    QCoro::Task<> flush();
    QCoro::Task<> destroy();

    int64_t _handle = 0;

private:
    HostConnection _host;
    bool _attached = true;
};

} // namespace tressel
