#pragma once
// The picture of an engine view inside a widget: a texture of the "quelm" channel and the view
// the preview render thread draws into it. The preview canvas and the crop editor each hold
// one; these are the steps both take. A failure of the channel or the engine is printed and
// leaves nothing made, so the widget shows an empty area. UI thread only.
#include <cstdint>
#include <optional>

#include "quelm/gs_view.h"
#include "quelm/media_core.h"

namespace tressel {

// A new texture id; none when the channel failed ("platform exception" on the console).
std::optional<std::int64_t> registerViewTexture(quelm::MediaCore& core);
// Gives the texture back; none or 0 is nothing to give.
void unregisterViewTexture(quelm::MediaCore& core, const std::optional<std::int64_t>& id);

// How a new view looks: its background (red, green, blue from 0 to 1) and, when given, the
// padding the engine keeps around the scene.
struct TextureViewLook {
    double red = 0, green = 0, blue = 0;
    std::optional<double> padding;
};

// At every layout of the widget: asks for the texture's output handle; without a view makes
// one of `width` x `height` (rounded) drawing into it, with `look`, shown and attached (drawn
// from the next render pass on); with one, resizes it. True when it made the view now.
bool resetTextureView(quelm::MediaCore& core, std::int64_t id, std::optional<quelm::GsView>& view, double width,
                      double height, const TextureViewLook& look);
// Detaches and destroys the view, if there is one, and forgets it.
void releaseTextureView(std::optional<quelm::GsView>& view);

} // namespace tressel
