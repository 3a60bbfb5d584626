/*
 * Wraps a host decoder handle: create() obtains it, readSamples() passes it with each request, and
 * destroy() or the destructor gives it back.
 */
#include "tressel/embeded_plugin/audio_decoder.h"

#include <QCoro/QCoroFuture>

namespace tressel {

QCoro::Task<std::shared_ptr<AudioDecoder>> AudioDecoder::create(MediaInfo info) {
    HostConnection host = EmbededPlatform::instance().connection();
    auto pending = host->createAudioDecoder(info.handle);
    const int64_t handle = co_await pending;
    co_return std::make_shared<AudioDecoder>(host, handle);
}

AudioDecoder::AudioDecoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

AudioDecoder::~AudioDecoder() {
    if (_attached && _handle != 0 && _host) _host->destroyDecoder(_handle); // not awaited
}

QCoro::Task<std::optional<QByteArray>> AudioDecoder::readSamples(int64_t pts, int64_t duration) {
    if (_handle == 0) co_return std::nullopt;
    try {
        auto pending = _host->readAudioSamples(dorv::AudioSamplesRequest{_handle, pts, duration});
        // Awaited inside the try, so a failure that the host reports later also ends as nullopt.
        co_return co_await pending;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> AudioDecoder::destroy() {
    // Cleared first, so the destructor will not send a release of its own. The handle is zeroed
    // only after the host has answered, so after a failure destroy() can be called again.
    _attached = false;
    if (_handle == 0) co_return;
    auto pending = _host->destroyDecoder(_handle);
    co_await pending;
    _handle = 0;
}

} // namespace tressel
