/*
 * Turns host video frames into frames of engine textures, through a decoder handle made from a
 * probed file's handle. Failures in creating and reading become handle 0 or an empty result, so
 * callers check valid() and the optional rather than catch. The textures are made in readPixel()
 * after the host's answer arrives.
 */
#include "tressel/embeded_plugin/video_decoder.h"

#include <QCoro/QCoroFuture>

namespace tressel {

void VideoFrame::destroy() {
    for (auto& texture : textures) destroyFrameTexture(texture);
}

std::optional<VideoFrame> frameFromAnswer(const dorv::FrameAnswer& answer) {
    VideoFrame frame;
    frame.pixelFormat = answer.pixelFormat;
    frame.textures = makeFrameTextures(answer);
    frame.dataEndsAtMs = answer.dataEndsAtMs;
    // Slot 0 is the RGBA picture or the first plane of a planar frame, and neither kind can do
    // without it.
    if (!frame.textures[0]) return std::nullopt;
    return frame;
}

QCoro::Task<std::shared_ptr<VideoDecoder>> VideoDecoder::create(MediaInfo info) {
    HostConnection host = EmbededPlatform::instance().connection();
    int64_t handle = 0;
    try {
        auto pending = host->createVideoDecoder(info.handle);
        handle = co_await pending;
    } catch (const std::exception&) {
        handle = 0;
    }
    // The pointer is never null; after a failure it holds a decoder with handle 0, whose reads
    // give nothing.
    co_return std::make_shared<VideoDecoder>(host, handle);
}

VideoDecoder::VideoDecoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

VideoDecoder::~VideoDecoder() {
    if (_attached && _handle != 0 && _host) _host->destroyDecoder(_handle); // not awaited
}

QCoro::Task<std::optional<VideoFrame>> VideoDecoder::readPixel(int64_t pts, int format) {
    if (_handle == 0) co_return std::nullopt;
    try {
        auto pending = _host->readVideoFrame(dorv::VideoFrameRequest{_handle, pts, format});
        auto answer = co_await pending;
        if (!answer) co_return std::nullopt;
        co_return frameFromAnswer(*answer);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> VideoDecoder::destroy() {
    // Set before the first wait, so the destructor does not send a second release.
    _attached = false;
    if (_handle == 0) co_return;
    auto pending = _host->destroyDecoder(_handle);
    co_await pending;
    // This writes to the object after the wait, so the decoder must stay alive until the task has
    // finished.
    _handle = 0;
}

} // namespace tressel
