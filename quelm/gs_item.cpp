/*
 * Wraps one engine item behind an address: create() takes over the reference the engine returns,
 * the property methods forward to GsItemFFI, and destroy() gives the reference back. The address
 * is the handle's whole state, so setters can be const: they change the engine's item, not the
 * handle. Only destroy() tests for a zero address; the property calls pass it on unchecked, so use
 * them on a live handle.
 */
#include "quelm/gs_item.h"

#include "quelm/ffi/gs_item_ffi.h"
#include "quelm/gs_constant_buffer.h"
#include "quelm/gs_texture.h"
#include "quelm/handle_detail.h"

namespace quelm {

GsItem GsItem::create(double width, double height) {
    return GsItem(fromEngine(GsItemFFI::createGsItem(float(width), float(height))));
}

// Releases the item held so far before taking the other's address, which would otherwise overwrite
// the only record of it. The self test matters: without it, assigning a handle to itself would
// destroy its own item. A failing release is only reported, and the new address is still taken.
GsItem& GsItem::operator=(GsItem&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("an item", [this] { destroy(); });
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

GsItem::~GsItem() {
    detail::releaseInDestructor("an item", [this] { destroy(); });
}

// Zeroing the address after the release makes a second call, or the destructor that follows, a
// no-op. If the engine call throws, the address is kept.
void GsItem::destroy() {
    if (_address == 0) return;
    GsItemFFI::destroyGsItem(toEngine(_address));
    _address = 0;
}

// The engine writes floats through the two pointers; they start at zero so that the result is
// defined even if nothing is written.
QPointF GsItem::pos() const {
    float pair[2] = {0, 0};
    GsItemFFI::gsItemGetPos(toEngine(_address), &pair[0], &pair[1]);
    return {pair[0], pair[1]};
}

// The engine takes single precision, so a value can come back slightly changed: 16777217 is stored
// as 16777216.
void GsItem::setPos(double x, double y) const { GsItemFFI::gsItemSetPos(toEngine(_address), float(x), float(y)); }

QSizeF GsItem::size() const {
    float pair[2] = {0, 0};
    GsItemFFI::gsItemGetSize(toEngine(_address), &pair[0], &pair[1]);
    return {pair[0], pair[1]};
}

void GsItem::setSize(double width, double height) const {
    GsItemFFI::gsItemSetSize(toEngine(_address), float(width), float(height));
}

double GsItem::rotation() const { return GsItemFFI::gsItemGetRotation(toEngine(_address)); }

void GsItem::setRotation(double radians) const { GsItemFFI::gsItemSetRotation(toEngine(_address), float(radians)); }

std::int32_t GsItem::z() const { return GsItemFFI::gsItemGetZValue(toEngine(_address)); }

void GsItem::setZ(std::int32_t z) const { GsItemFFI::gsItemSetZValue(toEngine(_address), z); }

void GsItem::setTexture(const GsTexture* texture, const GsTexture* texture1, const GsTexture* texture2,
                        const GsTexture* texture3) const {
    EngineObject slotBlock[4];
    const GsTexture* given[4] = {texture, texture1, texture2, texture3};
    // Slot order follows argument order, and a gap stays a gap: (a, null, b) gives slots a, null,
    // b, null.
    for (int i = 0; i < 4; ++i) slotBlock[i] = given[i] ? toEngine(given[i]->address()) : nullptr;
    GsItemFFI::gsItemSetTexture(toEngine(_address), slotBlock);
}

// Forwards only the first slot, so the other three take their null defaults and are emptied too.
void GsItem::setTexture(const std::optional<GsTexture>& texture) const { setTexture(texture ? &*texture : nullptr); }

void GsItem::setShader(const QString& name) const {
    // The named array keeps the UTF-8 bytes alive, and null-terminated, until the engine call
    // returns; a pointer into a temporary of an earlier statement would dangle.
    QByteArray utf8 = name.toUtf8();
    GsItemFFI::gsItemSetShader(toEngine(_address), utf8.constData());
}

void GsItem::setConstantBuffer(const GsConstantBuffer& buffer) const {
    GsItemFFI::gsItemSetConstantBuffer(toEngine(_address), toEngine(buffer.address()));
}

void GsItem::setCropSize(double width, double height) const {
    GsItemFFI::gsItemSetCropSize(toEngine(_address), float(width), float(height));
}

bool GsItem::isKeepAspect() const { return GsItemFFI::gsItemIsKeepAspect(toEngine(_address)); }
void GsItem::setKeepAspect(bool keep) const { GsItemFFI::gsItemSetKeepAspect(toEngine(_address), keep); }
bool GsItem::isVisible() const { return GsItemFFI::gsItemIsVisible(toEngine(_address)); }
void GsItem::setVisible(bool visible) const { GsItemFFI::gsItemSetVisible(toEngine(_address), visible); }
bool GsItem::isSelected() const { return GsItemFFI::gsItemIsSelected(toEngine(_address)); }
void GsItem::setSelected(bool selected) const { GsItemFFI::gsItemSetSelected(toEngine(_address), selected); }
void GsItem::setHovered(bool hovered) const { GsItemFFI::gsItemSetHovered(toEngine(_address), hovered); }
bool GsItem::isHoverable() const { return GsItemFFI::gsItemIsHoverable(toEngine(_address)); }
void GsItem::setHoverable(bool hoverable) const { GsItemFFI::gsItemSetHoverable(toEngine(_address), hoverable); }
bool GsItem::isSelectable() const { return GsItemFFI::gsItemIsSelectable(toEngine(_address)); }
void GsItem::setSelectable(bool selectable) const { GsItemFFI::gsItemSetSelectable(toEngine(_address), selectable); }
void GsItem::enableDraw() const { GsItemFFI::gsItemEnableDraw(toEngine(_address)); }
void GsItem::disableDraw() const { GsItemFFI::gsItemDisableDraw(toEngine(_address)); }

} // namespace quelm
