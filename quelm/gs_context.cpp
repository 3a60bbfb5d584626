/*
 * Passes immediate drawing calls to the engine, narrowing Qt's floating-point coordinates to
 * float.
 */
#include "quelm/gs_context.h"

#include "quelm/ffi/gs_context_ffi.h"

namespace quelm {

bool GsContext::bindShader() { return GsContextFFI::gsContextBindShader("rgba"); }

void GsContext::unbindShader() { GsContextFFI::gsContextUnbindShader(); }

void GsContext::setViewport(std::uint32_t width, std::uint32_t height) {
    GsContextFFI::gsContextSetViewport(width, height);
}

void GsContext::drawRect(QPointF position, QSizeF size, QSizeF viewportSize, double rotation) {
    // The engine takes the rotation before the viewport size, unlike this method; all seven are
    // floats, so a wrong order would still compile.
    GsContextFFI::gsContextDrawRect(float(position.x()), float(position.y()), float(size.width()),
                                    float(size.height()), float(rotation), float(viewportSize.width()),
                                    float(viewportSize.height()));
}

} // namespace quelm
