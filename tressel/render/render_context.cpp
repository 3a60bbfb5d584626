/*
 * Draws one view per call: first the scene at preview scale, then the editing overlay on top of
 * it, with the shader bound around the overlay drawing. Item geometry is scaled to view pixels,
 * and corner offsets are turned by the item's rotation, so every rectangle is passed as a centre,
 * a size and an angle. The colour textures are created with the per-thread context and bound
 * around the rectangles that use them.
 */
#include "tressel/render/render_context.h"

#include <QByteArray>
#include <cmath>

#include "quelm/gs_context.h"
#include "quelm/gs_scene.h"

namespace tressel {

namespace {

std::optional<quelm::GsTexture> solidTexture(char r, char g, char b) {
    QByteArray pixels;
    for (int i = 0; i < 4; ++i) pixels.append(r).append(g).append(b).append(char(0xFF));
    // Four RGBA pixels make 16 bytes, so a row of two pixels has a stride of 8.
    return quelm::GsTexture::create(pixels, 2, 2, 8);
}

// An offset from an item's centre turned with the item.
QPointF turned(QPointF offset, double theta) {
    if (theta == 0) return offset;
    // The angle is in radians. With y downward a positive angle turns clockwise: (1, 0) at a
    // quarter turn becomes (0, 1), which is below the centre.
    const double c = std::cos(theta), s = std::sin(theta);
    return {offset.x() * c - offset.y() * s, offset.x() * s + offset.y() * c};
}

QPointF mean(QPointF a, QPointF b) { return (a + b) / 2; }

} // namespace

RenderContext& RenderContext::instance() {
    thread_local RenderContext context;
    return context;
}

RenderContext::RenderContext() : red(solidTexture(char(0xFF), 0, 0)), green(solidTexture(0, char(0xFF), 0)) {}

void RenderContext::drawView(const quelm::GsView& view) {
    std::optional<quelm::GsScene> scene = view.scene();
    if (!scene) return;

    const QSizeF viewSize = view.size();
    const double scale = view.previewScale();
    const QSizeF sceneSize = scene->size();
    view.drawScene(static_cast<std::uint32_t>(sceneSize.width() * scale),
                   static_cast<std::uint32_t>(sceneSize.height() * scale));

    quelm::GsContext::setViewport(static_cast<std::uint32_t>(std::lround(viewSize.width())),
                                  static_cast<std::uint32_t>(std::lround(viewSize.height())));
    if (!quelm::GsContext::bindShader()) return; // the scene stays, without overlay

    for (quelm::GsItem& item : scene->items()) {
        if (item.isSelected()) _drawEditingItem(item, viewSize, scale);
        // After every item, so the guides lie over every frame (and an empty scene has none).
        _drawClampLine(viewSize, view.clampX(), view.clampY());
        item.destroy();
    }
    quelm::GsContext::unbindShader();
    scene->destroy();
}

void RenderContext::_drawEditingItem(const quelm::GsItem& item, QSizeF viewSize, double scale) {
    // Without the red texture the rotate handle is skipped too, although it is drawn with another
    // texture.
    if (!red) return;
    red->bindShaderResource();

    // The position is the item's centre, not a corner. An unrotated 200 x 100 item at (50, 0) with
    // scale 0.5 gets centre (25, 0), size 100 x 50 and top left corner (-25, -25).
    const QPointF centre = item.pos() * scale;
    const QSizeF size = item.size() * scale;
    const double w = size.width(), h = size.height();
    const double theta = item.rotation();

    const QPointF topLeft = centre + turned({-w / 2, -h / 2}, theta);
    const QPointF topRight = centre + turned({w / 2, -h / 2}, theta);
    const QPointF bottomLeft = centre + turned({-w / 2, h / 2}, theta);
    const QPointF bottomRight = centre + turned({w / 2, h / 2}, theta);
    // The corners are already turned, so their midpoints need no further rotation.
    const QPointF left = mean(topLeft, bottomLeft);
    const QPointF top = mean(topLeft, topRight);
    const QPointF right = mean(topRight, bottomRight);
    const QPointF bottom = mean(bottomLeft, bottomRight);
    const QPointF rotateCentre = top + turned({0, -kRotateHandleOffset}, theta);

    using quelm::GsContext;
    // Each bar is centred on its edge and reaches one pixel past it; the extra 2 in length fills
    // the corners and must follow kFrameWidth if that changes.
    GsContext::drawRect(left, {kFrameWidth, h + 2}, viewSize, theta);
    GsContext::drawRect(top, {w + 2, kFrameWidth}, viewSize, theta);
    GsContext::drawRect(right, {kFrameWidth, h + 2}, viewSize, theta);
    GsContext::drawRect(bottom, {w + 2, kFrameWidth}, viewSize, theta);
    for (QPointF handle : {topLeft, topRight, bottomLeft, bottomRight, left, top, right, bottom})
        GsContext::drawRect(handle, {kHandleSize, kHandleSize}, viewSize, theta);
    red->unbindShaderResource();

    // The flag is read again: the user-interface thread may have cleared it meanwhile.
    if (!item.isSelected()) return;
    if (rotateTexture) rotateTexture->bindShaderResource();
    GsContext::drawRect(rotateCentre, {kRotateHandleSize, kRotateHandleSize}, viewSize, theta);
    if (rotateTexture) rotateTexture->unbindShaderResource();
}

void RenderContext::_drawClampLine(QSizeF viewSize, double x, double y) {
    if (!green) return;
    green->bindShaderResource();
    // Zero is a valid guide through the canvas centre, so only NaN can mean none.
    if (!std::isnan(x)) quelm::GsContext::drawRect({x, 0}, {kGuideWidth, viewSize.height()}, viewSize, 0);
    if (!std::isnan(y)) quelm::GsContext::drawRect({0, y}, {viewSize.width(), kGuideWidth}, viewSize, 0);
    green->unbindShaderResource();
}

} // namespace tressel
