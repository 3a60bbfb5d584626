#pragma once
// The textures of a decoded frame.
//
// The host hands a frame over as picture planes; the slices attach them to their engine items.
// makeFrameTexture is the one place where a plane becomes something an item can draw.
#include <array>
#include <optional>

#include "platform/dorv_host/dorv_host.h"

namespace tressel {

using FrameTexture = dorv::FramePlane;

// Four texture slots: 0 always filled, 1 and 2 for planar frames, 3 always empty.
using FrameTextures = std::array<std::optional<FrameTexture>, 4>;

std::optional<FrameTexture> makeFrameTexture(const dorv::FramePlane& plane);
FrameTextures makeFrameTextures(const dorv::FrameAnswer& answer);
void destroyFrameTexture(std::optional<FrameTexture>& texture);

} // namespace tressel
