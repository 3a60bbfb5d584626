/*
 * Wraps a host decoder handle: create() obtains it, the read methods pass it along, and destroy()
 * or the destructor gives it back. The connection is taken from the creating thread's client and
 * kept, so later calls use that same host. Handle 0 means no decoder, and the methods then answer
 * without calling the host.
 */
#include "tressel/embeded_plugin/lottie_decoder.h"

#include <QCoro/QCoroFuture>

namespace tressel {

void LottieFrame::destroy() {
    for (auto& texture : textures) destroyFrameTexture(texture);
}

QCoro::Task<std::shared_ptr<LottieDecoder>> LottieDecoder::create(QString path) {
    HostConnection host = EmbededPlatform::instance().connection();
    auto pending = host->createLottieDecoder(path);
    const int64_t handle = co_await pending;
    co_return std::make_shared<LottieDecoder>(host, handle);
}

LottieDecoder::LottieDecoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

LottieDecoder::~LottieDecoder() {
    // Only a decoder that destroy() was never called on is released here.
    if (_attached && _handle != 0 && _host) {
        // A destructor is noexcept, so an exception leaving it would end the process.
        try {
            _host->destroyLottieDecoder(_handle);
        } catch (const std::exception&) {
        }
    }
}

QCoro::Task<QSizeF> LottieDecoder::size() {
    if (_handle == 0) co_return QSizeF(0, 0);
    try {
        auto answer = _host->readLottieSize(_handle);
        if (!answer) co_return QSizeF(0, 0);
        co_return QSizeF(answer->width, answer->height);
    } catch (const std::exception&) {
        co_return QSizeF(0, 0);
    }
}

QCoro::Task<int64_t> LottieDecoder::duration() {
    if (_handle == 0) co_return 0;
    // There is no catch here, unlike in size(): a host error reaches the awaiting caller, while a
    // missing answer becomes 0.
    co_return _host->readLottieDuration(_handle).value_or(0);
}

QCoro::Task<std::optional<LottieFrame>> LottieDecoder::readPixel(double pos) {
    if (_handle == 0) co_return std::nullopt;
    try {
        auto pending = _host->readLottieFrame(dorv::LottieFrameRequest{_handle, pos});
        auto answer = co_await pending;
        if (!answer) co_return std::nullopt;
        LottieFrame frame;
        frame.textures = makeFrameTextures(*answer);
        // Slot 0 carries the picture, so without it there is no frame to hand over.
        if (!frame.textures[0]) co_return std::nullopt;
        co_return frame;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> LottieDecoder::destroy() {
    // Cleared before the host call, so the destructor stays silent even if that call throws.
    _attached = false;
    if (_handle == 0) co_return;
    _host->destroyLottieDecoder(_handle);
    _handle = 0;
}

} // namespace tressel
