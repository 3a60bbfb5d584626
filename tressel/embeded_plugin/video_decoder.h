#pragma once
// VideoDecoder: a host video decoder of one media file, held by its handle, and VideoFrame, the
// frame it hands over. A frame's textures belong to the caller: attach them, then destroy().
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/frame_texture.h"
#include "tressel/embeded_plugin/media_info.h"

namespace tressel {

struct VideoFrame {
    int pixelFormat = 1; // 1: one RGBA texture; otherwise planar YUV 4:2:0 in slots 0 to 2
    FrameTextures textures;
    // Where the file's picture data stops short of its declared length, in ms; see the host's answer.
    std::optional<int64_t> dataEndsAtMs;
    // Releases the frame's textures in slot order.
    void destroy();
};

class VideoDecoder {
public:
    // Every failure gives a decoder with handle 0, never an error.
    static QCoro::Task<std::shared_ptr<VideoDecoder>> create(MediaInfo info);

    VideoDecoder(HostConnection host, int64_t handle);
    ~VideoDecoder(); // the finaliser: sends "destroyDecoder" without waiting
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool valid() const { return _handle != 0; }
    // The frame at `pts` milliseconds; `format` 1 for RGBA media, else 2. Every failure: nothing.
    QCoro::Task<std::optional<VideoFrame>> readPixel(int64_t pts, int format);
    QCoro::Task<> destroy();

    int64_t _handle = 0;

private:
    HostConnection _host;
    bool _attached = true;
};

// A frame built from a host answer; nothing when slot 0 cannot be made.
std::optional<VideoFrame> frameFromAnswer(const dorv::FrameAnswer& answer);

} // namespace tressel
