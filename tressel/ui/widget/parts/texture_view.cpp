/*
 * Takes a texture from its id to a drawn view and back. An id is registered first, its output
 * handle is then looked up at each layout, and the view made on that handle lives in the caller's
 * optional, which also decides between making and resizing. Caught exceptions end here as a
 * console line and an empty or false result.
 */
#include "tressel/ui/widget/parts/texture_view.h"

#include <QDebug>
#include <cmath>

#include "quelm/quelm_error.h"

namespace tressel {

std::optional<std::int64_t> registerViewTexture(quelm::MediaCore& core) {
    try {
        return core.registerTexture();
    } catch (const quelm::PlatformError& e) {
        qWarning().noquote() << "platform exception" << e.what();
        return std::nullopt;
    }
}

void unregisterViewTexture(quelm::MediaCore& core, const std::optional<std::int64_t>& id) {
    if (!id || *id == 0) return;
    try {
        core.unregisterTexture(*id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "platform exception" << e.what();
    }
}

bool resetTextureView(quelm::MediaCore& core, std::int64_t id, std::optional<quelm::GsView>& view, double width,
                      double height, const TextureViewLook& look) {
    try {
        const auto handle = core.output(id);
        // Without a handle nothing is touched, so a view that already exists keeps its old size.
        if (!handle) return false;
        if (view) {
            view->setSize(width, height);
            return false;
        }
        // Creation takes whole pixels, so 640.5 becomes 641, while a later resize passes the
        // doubles on unrounded.
        view = quelm::GsView::create(std::uint32_t(std::lround(width)), std::uint32_t(std::lround(height)), *handle);
        view->setBackgroundColor(look.red, look.green, look.blue);
        if (look.padding) view->setPreviewPadding(*look.padding);
        view->present();
        view->attach();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "engine view failed:" << e.what();
        return false;
    }
}

void releaseTextureView(std::optional<quelm::GsView>& view) {
    if (!view) return;
    try {
        view->detach();
        view->destroy();
    } catch (const std::exception& e) {
        qWarning().noquote() << "engine view release failed:" << e.what();
    }
    // Stands outside the try, so the optional is empty even after a failed release and the next
    // layout makes a new view.
    view.reset();
}

} // namespace tressel
