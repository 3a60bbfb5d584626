#pragma once
// VideoEncoder: the host's video encoder of an export. The NV12 planes of a frame are read
// during sendNV12Frame; the caller's buffers may go once it has been called.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

class MediaWriter;

class VideoEncoder {
public:
    // `keyFrameInterval` as the export settings give it.
    static QCoro::Task<std::shared_ptr<VideoEncoder>> create(int width, int height, int fps, int64_t bitrate,
                                                             int keyFrameInterval);

    VideoEncoder(HostConnection host, int64_t handle);
    ~VideoEncoder(); // the finaliser: sends "destroyVideoEncoder" without waiting
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    QCoro::Task<std::optional<QByteArray>> sps();
    QCoro::Task<std::optional<QByteArray>> pps();
    // `pts` in microseconds, as the raw frame output reports it.
    QCoro::Task<int64_t> sendNV12Frame(const uint8_t* dataY, int linesizeY, const uint8_t* dataUV, int linesizeUV,
                                       int width, int height, int64_t pts);
    QCoro::Task<> setWriter(std::shared_ptr<MediaWriter> writer);
    QCoro::Task<> flush();
    QCoro::Task<> destroy();

    int64_t _handle = 0;

private:
    HostConnection _host;
    bool _attached = true;
};

} // namespace tressel
