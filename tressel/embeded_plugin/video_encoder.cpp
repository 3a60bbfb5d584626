/*
 * Drives the host's encoder by its handle: raw frames go in through sendNV12Frame(), and
 * setWriter() tells the host which MediaWriter handle belongs to it. sps() and pps() return byte
 * arrays of the type that MediaWriter::create takes. The methods other than destroy() do not test
 * for handle 0, so call them only between create() and destroy().
 */
#include "tressel/embeded_plugin/video_encoder.h"

#include <QCoro/QCoroFuture>

#include "tressel/embeded_plugin/media_writer.h"

namespace tressel {

QCoro::Task<std::shared_ptr<VideoEncoder>> VideoEncoder::create(int width, int height, int fps, int64_t bitrate,
                                                                int keyFrameInterval) {
    HostConnection host = EmbededPlatform::instance().connection();
    auto pending = host->createVideoEncoder(dorv::VideoEncoderParams{width, height, fps, bitrate, keyFrameInterval});
    const int64_t handle = co_await pending;
    co_return std::make_shared<VideoEncoder>(host, handle);
}

VideoEncoder::VideoEncoder(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

VideoEncoder::~VideoEncoder() {
    if (_attached && _handle != 0 && _host) _host->destroyVideoEncoder(_handle); // not awaited
}

QCoro::Task<std::optional<QByteArray>> VideoEncoder::sps() { co_return _host->videoEncoderGetSps(_handle); }

QCoro::Task<std::optional<QByteArray>> VideoEncoder::pps() { co_return _host->videoEncoderGetPps(_handle); }

// Only the addresses of the planes are sent, as integers, so both buffers must be valid during the
// call. A QCoro task starts running at once, so the host call has been made by the time the caller
// receives the task.
QCoro::Task<int64_t> VideoEncoder::sendNV12Frame(const uint8_t* dataY, int linesizeY, const uint8_t* dataUV,
                                                 int linesizeUV, int width, int height, int64_t pts) {
    // The host copies the planes before this call returns its future.
    auto future = _host->videoEncoderSendNV12Frame(dorv::NV12FrameRequest{
        _handle, reinterpret_cast<int64_t>(dataY), linesizeY, reinterpret_cast<int64_t>(dataUV), linesizeUV, width,
        height, pts});
    co_return co_await future;
}

QCoro::Task<> VideoEncoder::setWriter(std::shared_ptr<MediaWriter> writer) {
    // A null writer is sent as handle 0. The shared pointer parameter keeps the writer alive until
    // the host has answered; the encoder does not hold on to it afterwards.
    auto pending = _host->videoEncoderSetWriter(dorv::SetWriterRequest{_handle, writer ? writer->_handle : 0});
    co_await pending;
}

QCoro::Task<> VideoEncoder::flush() {
    auto pending = _host->videoEncoderFlush(_handle);
    co_await pending;
}

QCoro::Task<> VideoEncoder::destroy() {
    _attached = false;
    if (_handle == 0) co_return;
    const int64_t handle = _handle;
    // Zeroed before the wait, so a second destroy() made meanwhile returns at once instead of
    // sending the same handle again.
    _handle = 0;
    auto pending = _host->destroyVideoEncoder(handle);
    co_await pending;
}

} // namespace tressel
