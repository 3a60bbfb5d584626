#pragma once
// GsContext: immediate drawing into the view being drawn, as static calls.
//
// Valid only inside the view draw function, on the thread that draws (it holds the device
// lock). drawRect fills a rectangle with the texture bound by GsTexture::bindShaderResource; its
// coordinates are the preview's scaled-scene space (scene coordinates times the preview scale,
// the scene's centre at (0, 0)), the position is the rectangle's centre and the rotation, in
// radians, turns it about that centre.
#include <QPointF>
#include <QSizeF>
#include <cstdint>

namespace quelm {

class GsContext {
public:
    // Binds the engine's own overlay shader "rgba"; false when that failed.
    static bool bindShader();
    static void unbindShader();
    static void setViewport(std::uint32_t width, std::uint32_t height);
    static void drawRect(QPointF position, QSizeF size, QSizeF viewportSize, double rotation);
};

} // namespace quelm
