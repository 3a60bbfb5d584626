/*
 * Passes playback calls to a host player through its handle. create(), writeBuffer(), progress()
 * and bufferSamples() finish without suspending, while start() and stop() await the host's answer.
 */
#include "tressel/embeded_plugin/audio_player.h"

#include <QCoro/QCoroFuture>

namespace tressel {

QCoro::Task<std::shared_ptr<AudioPlayer>> AudioPlayer::create() {
    HostConnection host = EmbededPlatform::instance().connection();
    const int64_t handle = host->createAudioPlayer();
    co_return std::make_shared<AudioPlayer>(host, handle);
}

AudioPlayer::AudioPlayer(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

AudioPlayer::~AudioPlayer() {
    if (_handle != 0 && _host) {
        // An exception leaving a destructor would end the program, so a failed release is
        // swallowed.
        try {
            _host->destroyAudioPlayer(_handle);
        } catch (const std::exception&) {
        }
    }
}

QCoro::Task<bool> AudioPlayer::start() {
    auto pending = _host->audioPlayerStart(_handle);
    co_return co_await pending;
}

QCoro::Task<> AudioPlayer::writeBuffer(QByteArray bytes) {
    _host->audioPlayerWriteBuffer(dorv::PlayerBufferRequest{_handle, bytes});
    co_return;
}

QCoro::Task<int64_t> AudioPlayer::progress() {
    if (_handle == 0) co_return 0;
    co_return _host->audioPlayerGetProgress(_handle);
}

QCoro::Task<int64_t> AudioPlayer::bufferSamples() {
    if (_handle == 0) co_return 0;
    // At 44100 Hz, a result of 4410 means 100 ms of sound still to be played.
    co_return _host->audioPlayerGetBufferSamples(_handle);
}

QCoro::Task<> AudioPlayer::stop() {
    auto pending = _host->audioPlayerStop(_handle);
    co_await pending;
}

} // namespace tressel
