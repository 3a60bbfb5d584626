#pragma once
// The engine textures of a decoded frame.
//
// The host hands a frame over as picture planes; makeFrameTextures turns them into engine
// textures (one RGBA texture, or three one-byte planes of a YUV 4:2:0 frame) that the slices set
// on their items. The calling thread must have bound the engine; without it no texture is made.
#include <array>
#include <optional>

#include "platform/dorv_host/dorv_host.h"
#include "quelm/gs_texture.h"

namespace tressel {

using FrameTexture = quelm::GsTexture;

// Four texture slots: 0 always filled, 1 and 2 for planar frames, 3 always empty.
using FrameTextures = std::array<std::optional<FrameTexture>, 4>;

// One plane as an engine texture: 4 bytes per pixel, or 1 byte per pixel when `singleChannel`.
// Nothing when the plane's bytes do not fill its rows or the engine refuses.
std::optional<FrameTexture> makeFrameTexture(const dorv::FramePlane& plane, bool singleChannel);
// Every plane of a host frame; slot 0 empty when the first plane could not be made.
FrameTextures makeFrameTextures(const dorv::FrameAnswer& answer);
void destroyFrameTexture(std::optional<FrameTexture>& texture);

} // namespace tressel
