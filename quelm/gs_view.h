#pragma once
// GsView: handle of one engine view, which shows a scene in a host texture.
//
// Views are made, resized and destroyed on the user-interface thread and drawn by the preview
// render thread inside GsDevice::drawDisplay: for every attached view the engine calls the draw
// function registered on the drawing thread with the view's address, which carries one
// reference (wrap it in a GsView and drop that handle before returning).
//
// activeViews is per thread: every view handle made on the thread and not yet destroyed, in
// creation order; destroyAll releases them at exit. A handle leaves its thread's list when it is
// destroyed, on whichever thread that happens. Owns one engine reference. Move-only.
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "quelm/gs_scene.h"

namespace quelm {

class GsView {
public:
    using DrawFunction = std::function<void(std::uintptr_t view)>;

    // A view of width x height pixels on the host output handle from the "quelm" channel.
    // Throws UninitializedFieldError("setTexturePtr") where the plugin library was not loaded.
    static GsView create(std::uint32_t width, std::uint32_t height, std::int64_t output);

    // A handle that holds nothing and is in no list (as after destroy).
    GsView() = default;
    // Takes over the reference that comes with the address and joins this thread's activeViews.
    explicit GsView(std::uintptr_t address);
    GsView(GsView&& other) noexcept;
    GsView& operator=(GsView&& other) noexcept;
    GsView(const GsView&) = delete;
    GsView& operator=(const GsView&) = delete;
    ~GsView();

    std::uintptr_t address() const { return _address; }
    void destroy();
    // Releases every view of this thread's activeViews once and empties the list.
    static void destroyAll();
    // This thread's activeViews (for inspection).
    static std::vector<const GsView*> activeViews();

    void attach() const;
    void detach() const;
    // Prepares the view for showing: once, after creation and before attach.
    void present() const;

    // Shows the scene, or none; nothing happens on a destroyed view.
    void setScene(const GsScene* scene) const;
    void setScene(const GsScene& scene) const { setScene(&scene); }
    // A new handle of the shown scene, which the caller destroys; nothing when none is shown.
    std::optional<GsScene> scene() const;

    // Pixel size; the values are rounded to whole pixels.
    void setSize(double width, double height) const;
    void setSize(QSizeF size) const { setSize(size.width(), size.height()); }
    QSizeF size() const;
    void setBackgroundColor(double red, double green, double blue) const;
    void setPreviewPadding(double padding) const;
    // View pixels per scene unit, the user scale included.
    double previewScale() const;
    // A view point v (pixels from the top-left) is the scene point (v + previewOffset) / previewScale.
    QPointF previewOffset() const;
    void setUserScale(double scale) const;
    // Guide lines in the preview's scaled-scene space; NaN is no line.
    double clampX() const;
    void setClampX(double x) const;
    double clampY() const;
    void setClampY(double y) const;
    void drawScene(std::uint32_t width, std::uint32_t height) const;

    // Registers this thread's draw function, or removes it when given none (the engine then gets
    // address 0). The native entry handed to the engine is the same for every registration.
    static void setDrawFunction(DrawFunction function);
    // Entry of the engine's draw callback: calls this thread's draw function with the address.
    static void onDraw(std::uintptr_t view);
    // The native entry's address handed to the engine.
    static std::uintptr_t drawCallbackAddress();

    struct ActiveList;

private:
    void leaveList() noexcept;
    void joinList();

    std::uintptr_t _address = 0;
    std::shared_ptr<ActiveList> _list;
};

} // namespace quelm
