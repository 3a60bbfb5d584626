#include "tressel/embeded_plugin/frame_texture.h"

namespace tressel {

std::optional<FrameTexture> makeFrameTexture(const dorv::FramePlane& plane) {
    // A plane shorter than its rows is refused, as the engine refuses such a texture.
    if (plane.width <= 0 || plane.height <= 0 || plane.stride <= 0 ||
        plane.data.size() < qsizetype(plane.stride) * plane.height)
        return std::nullopt;
    return plane;
}

FrameTextures makeFrameTextures(const dorv::FrameAnswer& answer) {
    FrameTextures textures;
    const int count = std::clamp(answer.planeCount, 1, 3);
    for (int i = 0; i < count; ++i) textures[i] = makeFrameTexture(answer.planes[i]);
    return textures;
}

void destroyFrameTexture(std::optional<FrameTexture>& texture) { texture.reset(); }

} // namespace tressel
