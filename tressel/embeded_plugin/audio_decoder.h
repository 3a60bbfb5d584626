#pragma once
// AudioDecoder: a host audio decoder of one media file, held by its handle.
// PCM out is interleaved s16 stereo at 44100 Hz: 17640 bytes per 100 ms. User-interface thread
// or the export thread, each with its own decoders.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/media_info.h"

namespace tressel {

class AudioDecoder {
public:
    // A null answer gives a decoder with handle 0; a failed call throws.
    static QCoro::Task<std::shared_ptr<AudioDecoder>> create(MediaInfo info);

    AudioDecoder(HostConnection host, int64_t handle);
    ~AudioDecoder(); // the finaliser: sends "destroyDecoder" without waiting
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    bool valid() const { return _handle != 0; }
    // `pts` and `duration` in milliseconds. Nothing with handle 0 (no call) or when the call fails.
    QCoro::Task<std::optional<QByteArray>> readSamples(int64_t pts, int64_t duration);
    // Releases the host decoder once; a failed call throws and keeps the handle.
    QCoro::Task<> destroy();

    int64_t _handle = 0;

private:
    HostConnection _host;
    bool _attached = true;
};

} // namespace tressel
