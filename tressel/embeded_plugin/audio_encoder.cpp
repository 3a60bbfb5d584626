/*
 * Drives one host audio encoder through its handle, from create() to release; apart from destroy()
 * and the destructor, the methods send the handle as it is, 0 included.
 */
#include "tressel/embeded_plugin/audio_encoder.h"

#include <QCoro/QCoroFuture>

#include "tressel/embeded_plugin/media_writer.h"

namespace tressel {

QString toString(AudioEncoderType type) {
    return type == AudioEncoderType::mp3 ? QStringLiteral("AudioEncoderType.mp3") : QStringLiteral("AudioEncoderType.aac");
}

QCoro::Task<std::shared_ptr<AudioEncoder>> AudioEncoder::create(AudioEncoderType type) {
    HostConnection host = EmbededPlatform::instance().connection();
    auto pending = host->createAudioEncoder(dorv::AudioEncoderParams{audioEncoderTypeValue(type), 44100, 2, 128000});
    const int64_t handle = co_await pending;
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
    // A 16-bit stereo frame takes 4 bytes, so a first block of 17640 bytes holds 4410 frames and
    // the block after it has pts 4410.
    auto pending = _host->audioEncoderSendS16Samples(dorv::S16SamplesRequest{_handle, data, pts});
    co_return co_await pending;
}

QCoro::Task<> AudioEncoder::setWriter(std::shared_ptr<MediaWriter> writer) {
    // Only the writer's handle goes to the host, 0 for a null writer; the encoder keeps no
    // reference to the writer object.
    auto pending = _host->audioEncoderSetWriter(dorv::SetWriterRequest{_handle, writer ? writer->_handle : 0});
    co_await pending;
}

QCoro::Task<> AudioEncoder::flush() {
    auto pending = _host->audioEncoderFlush(_handle);
    co_await pending;
}

QCoro::Task<> AudioEncoder::destroy() {
    _attached = false;
    if (_handle == 0) co_return;
    const int64_t handle = _handle;
    // Zeroed before the call, so a second destroy() does nothing even while the first is pending;
    // a failed release is not tried again.
    _handle = 0;
    auto pending = _host->destroyAudioEncoder(handle);
    co_await pending;
}

} // namespace tressel
