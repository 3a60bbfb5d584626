#pragma once
// GsItem: handle of one engine item, a textured, shaded quad on a scene's canvas.
//
// Canvas coordinates: one unit is one canvas pixel, (0, 0) is the canvas centre, y grows
// downwards; the position is the item's centre and the rotation is in radians about it. A larger
// z is drawn over a smaller one. Every getter asks the engine; nothing is cached here.
//
// Property calls are safe from any thread without the device lock (the engine applies them at
// its next render pass). Owns one engine reference: destroy() releases it once, dropping an
// undestroyed handle releases it too. Move-only.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace quelm {

class GsConstantBuffer;
class GsTexture;

class GsItem {
public:
    // A new item of that size, standing at (0, 0); wrapped whatever the engine returns.
    static GsItem create(double width, double height);

    // A handle that holds nothing (as after destroy).
    GsItem() = default;
    // Takes over the reference that comes with the address (the items of a scene).
    explicit GsItem(std::uintptr_t address) : _address(address) {}
    GsItem(GsItem&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    GsItem& operator=(GsItem&& other) noexcept;
    GsItem(const GsItem&) = delete;
    GsItem& operator=(const GsItem&) = delete;
    ~GsItem();

    std::uintptr_t address() const { return _address; }
    void destroy();

    QPointF pos() const;
    void setPos(QPointF pos) const { setPos(pos.x(), pos.y()); }
    void setPos(double x, double y) const;
    QSizeF size() const;
    void setSize(QSizeF size) const { setSize(size.width(), size.height()); }
    void setSize(double width, double height) const;
    double rotation() const;
    void setRotation(double radians) const;
    std::int32_t z() const;
    void setZ(std::int32_t z) const;

    // Sets all four texture slots at once; a null texture leaves its slot empty. The engine
    // takes its own references, so the texture handles may be destroyed right after.
    void setTexture(const GsTexture* texture, const GsTexture* texture1 = nullptr, const GsTexture* texture2 = nullptr,
                    const GsTexture* texture3 = nullptr) const;
    void setTexture(const std::optional<GsTexture>& texture) const;
    void setShader(const QString& name) const;
    // The caller keeps the buffer's handle alive while the item uses it.
    void setConstantBuffer(const GsConstantBuffer& buffer) const;
    void setCropSize(QSizeF size) const { setCropSize(size.width(), size.height()); }
    void setCropSize(double width, double height) const;

    bool isKeepAspect() const;
    void setKeepAspect(bool keep) const;
    bool isVisible() const;
    void setVisible(bool visible) const;
    bool isSelected() const;
    void setSelected(bool selected) const;
    void setHovered(bool hovered) const;
    bool isHoverable() const;
    void setHoverable(bool hoverable) const;
    bool isSelectable() const;
    void setSelectable(bool selectable) const;

    // Takes the item out of (or back into) its scene's own drawing; filters still render it.
    void enableDraw() const;
    void disableDraw() const;

private:
    std::uintptr_t _address = 0;
};

} // namespace quelm
