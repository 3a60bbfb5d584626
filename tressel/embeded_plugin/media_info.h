#pragma once
// MediaInfo: what the host reports about one media file.
#include <cstdint>

namespace tressel {

class MediaInfo {
public:
    MediaInfo() = default;
    MediaInfo(int64_t handle, int64_t duration, int width, int height, int pixelFormat, int rotate)
        : handle(handle), duration(duration), _width(width), _height(height), pixelFormat(pixelFormat),
          rotate(rotate) {}

    int64_t handle = 0;   // the host's handle of the probed file; decoders are made from it
    int64_t duration = 0; // microseconds
    int _width = 0;       // as stored, before rotation
    int _height = 0;
    int pixelFormat = 0;  // 1: one RGBA texture; otherwise three planar YUV textures
    int rotate = 0;       // degrees

    // The displayed size: a quarter turn swaps the sides.
    int width() const { return quarterTurn() ? _height : _width; }
    int height() const { return quarterTurn() ? _width : _height; }

private:
    bool quarterTurn() const { return rotate == 90 || rotate == 270; }
};

} // namespace tressel
