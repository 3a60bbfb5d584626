/*
 * Checks the picture planes of a host frame, uploads each as an engine texture and releases such
 * textures again. Failure shows as an empty slot, not as an exception, so callers test the slots.
 */
#include "tressel/embeded_plugin/frame_texture.h"

#include <QDebug>

#include "quelm/ffi/gs_texture_ffi.h"

namespace tressel {

namespace {
constexpr int kFormatRgba8 = 0;
constexpr int kFormatR8 = 1;
} // namespace

std::optional<FrameTexture> makeFrameTexture(const dorv::FramePlane& plane, bool singleChannel) {
    // For a plane 1920 wide the stride must be at least 7680 with four bytes per pixel, but only
    // 1920 with one.
    const int bytesPerPixel = singleChannel ? 1 : 4;
    // A plane shorter than its rows is refused before the engine could read past it.
    if (plane.width <= 0 || plane.height <= 0 || plane.stride < plane.width * bytesPerPixel ||
        plane.data.size() < qsizetype(plane.stride) * plane.height)
        return std::nullopt;
    try {
        quelm::EngineObject texture = quelm::GsTextureFFI::createGsTexture(
            plane.data.constData(), std::uint32_t(plane.stride), singleChannel ? kFormatR8 : kFormatRgba8,
            std::uint32_t(plane.width), std::uint32_t(plane.height));
        // The engine can refuse in two ways, by a null object or by an exception; both end as
        // nothing.
        if (!texture) return std::nullopt;
        return FrameTexture(quelm::fromEngine(texture));
    } catch (const std::exception& e) {
        qWarning() << "frame texture:" << e.what();
        return std::nullopt;
    }
}

FrameTextures makeFrameTextures(const dorv::FrameAnswer& answer) {
    FrameTextures textures;
    const bool planar = answer.pixelFormat == dorv::kPixelI420;
    const int count = planar ? 3 : 1;
    // The smaller of the two counts wins: an I420 answer with planeCount 2 fills slots 0 and 1 and
    // leaves 2 empty. Slot 3 is never written.
    for (int i = 0; i < count && i < answer.planeCount; ++i) textures[i] = makeFrameTexture(answer.planes[i], planar);
    return textures;
}

void destroyFrameTexture(std::optional<FrameTexture>& texture) {
    if (texture) texture->destroy();
    // Emptying the slot makes a second call on it do nothing.
    texture.reset();
}

} // namespace tressel
