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
    if (!frame.textures[0]) return std::nullopt;
    return frame;
}

QCoro::Task<std::shared_ptr<VideoDecoder>> VideoDecoder::create(MediaInfo info) {
    HostConnection host = EmbededPlatform::instance().connection();
    int64_t handle = 0;
    try {
        handle = co_await host->createVideoDecoder(info.handle);
    } catch (const std::exception&) {
        handle = 0;
    }
    co_return std::make_shared<VideoDecoder>(host, handle);
}

VideoDecoder::VideoDecoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

VideoDecoder::~VideoDecoder() {
    if (_attached && _handle != 0 && _host) _host->destroyDecoder(_handle); // not awaited
}

QCoro::Task<std::optional<VideoFrame>> VideoDecoder::readPixel(int64_t pts, int format) {
    if (_handle == 0) co_return std::nullopt;
    try {
        auto answer = co_await _host->readVideoFrame(dorv::VideoFrameRequest{_handle, pts, format});
        if (!answer) co_return std::nullopt;
        co_return frameFromAnswer(*answer);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> VideoDecoder::destroy() {
    _attached = false;
    if (_handle == 0) co_return;
    co_await _host->destroyDecoder(_handle);
    _handle = 0;
}

} // namespace tressel
