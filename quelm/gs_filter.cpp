/*
 * Manages an engine filter through its handle: create it, give it an item, attach it, and fetch
 * the texture it renders to. Only destroy() accepts an empty handle.
 */
#include "quelm/gs_filter.h"

#include "quelm/ffi/gs_filter_ffi.h"
#include "quelm/gs_item.h"
#include "quelm/handle_detail.h"

namespace quelm {

GsFilter GsFilter::create(std::uint32_t width, std::uint32_t height) {
    return GsFilter(fromEngine(GsFilterFFI::createGsFilter(width, height)));
}

GsFilter& GsFilter::operator=(GsFilter&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a filter", [this] { destroy(); });
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

GsFilter::~GsFilter() {
    detail::releaseInDestructor("a filter", [this] { destroy(); });
}

void GsFilter::destroy() {
    if (_address == 0) return;
    // Detaching comes first, while the object still exists; it is done whether or not attach() was
    // called.
    GsFilterFFI::gsFilterDetach(toEngine(_address));
    GsFilterFFI::destroyGsFilter(toEngine(_address));
    _address = 0;
}

void GsFilter::setGsItem(const GsItem* item) const {
    // A null item is passed on as a null object, so the pointer is not dereferenced.
    GsFilterFFI::gsFilterSetGsItem(toEngine(_address), item ? toEngine(item->address()) : nullptr);
}

void GsFilter::attach() const { GsFilterFFI::gsFilterAttach(toEngine(_address)); }
void GsFilter::detach() const { GsFilterFFI::gsFilterDetach(toEngine(_address)); }

std::optional<GsTexture> GsFilter::outputTexture() const {
    EngineObject texture = GsFilterFFI::gsFilterGetOutputTexture(toEngine(_address));
    // No texture from the engine becomes nullopt, so callers never get a GsTexture wrapping
    // address 0.
    if (!texture) return std::nullopt;
    return GsTexture(fromEngine(texture));
}

} // namespace quelm
