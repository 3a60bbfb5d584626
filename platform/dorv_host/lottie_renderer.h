#pragma once
// LottieRenderer: the host's Lottie decoder (rlottie), one animation file.
// Frames come out as 32-bit BGRA (premultiplied) at the animation's own size. Thread-safe.
#include <memory>
#include <mutex>

#include "platform/dorv_host/dorv_host.h"

namespace rlottie {
class Animation;
}

namespace dorv {

class LottieRenderer {
public:
    // Throws HostError when the file is missing or is no Lottie animation.
    explicit LottieRenderer(const QString& path);
    ~LottieRenderer();

    // True when the file declares a picture beyond the bound of picture_bound.h; such an
    // animation answers the zero size and no frames.
    bool oversized() const { return _oversized; }
    LottieSizeAnswer size() const { return {_width, _height}; }
    int64_t durationMs() const;
    // The frame at `pos` (0 to below 1; clamped); nothing for an empty animation.
    std::optional<FrameAnswer> frameAt(double pos);

private:
    std::unique_ptr<rlottie::Animation> _animation;
    std::mutex _mutex;
    int _width = 0;
    int _height = 0;
    bool _oversized = false;
};

} // namespace dorv
