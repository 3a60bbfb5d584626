#include "tressel/embeded_plugin/audio_decoder.h"

#include <QCoro/QCoroFuture>

namespace tressel {

QCoro::Task<std::shared_ptr<AudioDecoder>> AudioDecoder::create(MediaInfo info) {
    HostConnection host = EmbededPlatform::instance().connection();
    const int64_t handle = co_await host->createAudioDecoder(info.handle);
    co_return std::make_shared<AudioDecoder>(host, handle);
}

AudioDecoder::AudioDecoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

AudioDecoder::~AudioDecoder() {
    if (_attached && _handle != 0 && _host) _host->destroyDecoder(_handle); // not awaited
}

QCoro::Task<std::optional<QByteArray>> AudioDecoder::readSamples(int64_t pts, int64_t duration) {
    if (_handle == 0) co_return std::nullopt;
    try {
        co_return co_await _host->readAudioSamples(dorv::AudioSamplesRequest{_handle, pts, duration});
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> AudioDecoder::destroy() {
    _attached = false;
    if (_handle == 0) co_return;
    co_await _host->destroyDecoder(_handle);
    _handle = 0;
}

} // namespace tressel
