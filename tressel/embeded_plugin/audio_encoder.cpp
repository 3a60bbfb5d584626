#include "tressel/embeded_plugin/audio_encoder.h"

#include <QCoro/QCoroFuture>

#include "tressel/embeded_plugin/media_writer.h"

namespace tressel {

QString toString(AudioEncoderType type) {
    return type == AudioEncoderType::mp3 ? QStringLiteral("AudioEncoderType.mp3") : QStringLiteral("AudioEncoderType.aac");
}

QCoro::Task<std::shared_ptr<AudioEncoder>> AudioEncoder::create(AudioEncoderType type) {
    HostConnection host = EmbededPlatform::instance().connection();
    const int64_t handle = co_await host->createAudioEncoder(
        dorv::AudioEncoderParams{audioEncoderTypeValue(type), 44100, 2, 128000});
    co_return std::make_shared<AudioEncoder>(host, handle);
}

AudioEncoder::AudioEncoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

AudioEncoder::~AudioEncoder() {
    if (_attached && _handle != 0 && _host) _host->destroyAudioEncoder(_handle); // not awaited
}

QCoro::Task<std::optional<QByteArray>> AudioEncoder::extradata() {
    co_return _host->audioEncoderGetExtraData(_handle);
}

QCoro::Task<int64_t> AudioEncoder::sendS16Samples(QByteArray data, int64_t pts) {
    co_return co_await _host->audioEncoderSendS16Samples(dorv::S16SamplesRequest{_handle, data, pts});
}

QCoro::Task<> AudioEncoder::setWriter(std::shared_ptr<MediaWriter> writer) {
    co_await _host->audioEncoderSetWriter(dorv::SetWriterRequest{_handle, writer ? writer->_handle : 0});
}

QCoro::Task<> AudioEncoder::flush() { co_await _host->audioEncoderFlush(_handle); }

QCoro::Task<> AudioEncoder::destroy() {
    _attached = false;
    if (_handle == 0) co_return;
    const int64_t handle = _handle;
    _handle = 0;
    co_await _host->destroyAudioEncoder(handle);
}

} // namespace tressel
