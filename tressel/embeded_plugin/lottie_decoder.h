#pragma once
// LottieDecoder: a host Lottie decoder of one animation file, and LottieFrame, its 32-bit BGRA
// frame (drawn with the shader "bgra_crop").
#include <QCoro/QCoroTask>
#include <QSizeF>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/frame_texture.h"

namespace tressel {

struct LottieFrame {
    FrameTextures textures;
    void destroy();
};

class LottieDecoder {
public:
    // A null answer gives handle 0; a failed call throws.
    static QCoro::Task<std::shared_ptr<LottieDecoder>> create(QString path);

    LottieDecoder(HostConnection host, int64_t handle);
    ~LottieDecoder(); // the finaliser: sends "destroyLottieDecoder"
    LottieDecoder(const LottieDecoder&) = delete;
    LottieDecoder& operator=(const LottieDecoder&) = delete;

    bool valid() const { return _handle != 0; }
    // The animation's size; 0 x 0 with handle 0 or on any failure.
    QCoro::Task<QSizeF> size();
    // Milliseconds; 0 with handle 0 or a null answer; a failed call throws.
    QCoro::Task<int64_t> duration();
    // The frame at `pos` (0 to below 1); every failure gives nothing.
    QCoro::Task<std::optional<LottieFrame>> readPixel(double pos);
    QCoro::Task<> destroy();

    int64_t _handle = 0;

private:
    HostConnection _host;
    bool _attached = true;
};

} // namespace tressel
