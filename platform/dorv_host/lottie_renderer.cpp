#include "platform/dorv_host/lottie_renderer.h"

#include <QFileInfo>
#include <cmath>
#include <rlottie.h>

#include "platform/dorv_host/picture_bound.h"

namespace dorv {

LottieRenderer::LottieRenderer(const QString& path) {
    if (!QFileInfo(path).isFile()) throw HostError(QStringLiteral("no such file: %1").arg(path));
    _animation = rlottie::Animation::loadFromFile(path.toStdString(), false);
    if (!_animation) throw HostError(QStringLiteral("not a Lottie animation: %1").arg(path));
    size_t w = 0, h = 0;
    _animation->size(w, h);
    // The declared size is untrusted: beyond the bound the animation is never drawn.
    if (!pictureSizeWithinBound(std::int64_t(w), std::int64_t(h))) {
        _oversized = true;
        return;
    }
    _width = int(w);
    _height = int(h);
}

LottieRenderer::~LottieRenderer() = default;

int64_t LottieRenderer::durationMs() const {
    // totalFrame() is op - ip, the number of pictures (rlottie's own duration() is one short).
    const double rate = _animation->frameRate();
    if (!std::isfinite(rate) || rate <= 0) return 0;
    return int64_t(std::llround(double(_animation->totalFrame()) / rate * 1000.0));
}

std::optional<FrameAnswer> LottieRenderer::frameAt(double pos) {
    std::lock_guard lock(_mutex);
    if (_width <= 0 || _height <= 0 || _animation->totalFrame() == 0) return std::nullopt;
    if (!std::isfinite(pos)) pos = 0;
    pos = std::clamp(pos, 0.0, 1.0);
    // Pictures are 0 to totalFrame() - 1; the end of the loop shows the last one.
    size_t frame = _animation->frameAtPos(pos);
    if (frame >= _animation->totalFrame()) frame = _animation->totalFrame() - 1;
    FrameAnswer answer;
    answer.width = _width;
    answer.height = _height;
    answer.pixelFormat = kPixelBgra;
    answer.planeCount = 1;
    FramePlane& plane = answer.planes[0];
    plane.width = _width;
    plane.height = _height;
    plane.stride = _width * 4; // within the bound, so no overflow
    plane.data = QByteArray(qsizetype(plane.stride) * _height, '\0');
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(plane.data.data()), size_t(_width), size_t(_height),
                             size_t(plane.stride));
    _animation->renderSync(frame, surface);
    answer.ptsMs = int64_t(std::llround(double(frame) / std::max(1.0, _animation->frameRate()) * 1000.0));
    return answer;
}

} // namespace dorv
