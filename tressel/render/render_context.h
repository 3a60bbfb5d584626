#pragma once
// RenderContext: the editing overlay that the preview render thread draws over every view.
//
// While the engine draws an attached view it calls the render thread's view draw handler,
// which hands the view here. drawView has the engine draw the view's scene at the view's
// preview scale and then, with the engine's immediate draw context, draws for every selected
// item a red frame, eight square handles and the rotate handle, and the green snap guides that
// the preview canvas sets while the user drags.
//
// Overlay coordinates are view pixels measured from the canvas centre, y downward: scene
// coordinates times the preview scale. The sizes of bars, handles and the rotate handle are in
// view pixels and do not follow the zoom.
//
// One per thread (instance()); only the preview render thread uses one, always inside a render
// pass and so under the device lock. It only reads the item flags and geometry, which the
// user-interface thread writes without the lock; a drawing between two updates shows the final
// state at the next pass. Errors raised here end the pass; the render thread goes on.
#include <QSizeF>
#include <optional>

#include "quelm/gs_item.h"
#include "quelm/gs_texture.h"
#include "quelm/gs_view.h"

namespace tressel {

class RenderContext {
public:
    // Distance of the rotate handle's centre beyond the item's top edge, and the sizes drawn.
    static constexpr double kRotateHandleOffset = 20;
    static constexpr double kRotateHandleSize = 16;
    static constexpr double kHandleSize = 8;
    static constexpr double kFrameWidth = 2;
    static constexpr double kGuideWidth = 2;

    // The calling thread's context, created on first use (the thread must have bound the engine).
    static RenderContext& instance();

    // Makes the two 2 x 2 colour textures; a texture the engine refuses stays absent and the
    // drawing that needs it is skipped.
    RenderContext();

    // Draws the view's scene and the overlay; called for every attached view during a pass.
    void drawView(const quelm::GsView& view);

    // Opaque red: frames and square handles.
    std::optional<quelm::GsTexture> red;
    // Opaque green: snap guides.
    std::optional<quelm::GsTexture> green;
    // The rotate-handle image; absent when the engine did not make it (the square is then drawn
    // with no texture bound).
    std::optional<quelm::GsTexture> rotateTexture;

    // The frame, the handles and the rotate handle of one selected item at the view's scale.
    void _drawEditingItem(const quelm::GsItem& item, QSizeF viewSize, double scale);
    // The snap guides: a vertical line at x and a horizontal line at y, NaN for none.
    void _drawClampLine(QSizeF viewSize, double x, double y);
};

} // namespace tressel
