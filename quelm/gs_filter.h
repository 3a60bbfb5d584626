#pragma once
// GsFilter: handle of one engine filter, which renders one source item into a texture of its own
// (the inputs of a transition).
//
// Attached filters run in every GsDevice::handleFiler pass, whether or not the source item is
// taken out of its scene's drawing. The program keeps the source item's handle alive while it is
// set. destroy() detaches first and releases once; dropping an undestroyed filter does the same.
// Move-only.
#include <cstdint>
#include <optional>
#include <utility>

#include "quelm/gs_texture.h"

namespace quelm {

class GsItem;

class GsFilter {
public:
    // A new, detached filter whose output is width x height pixels.
    static GsFilter create(std::uint32_t width, std::uint32_t height);

    // A handle that holds nothing (as after destroy).
    GsFilter() = default;
    explicit GsFilter(std::uintptr_t address) : _address(address) {}
    GsFilter(GsFilter&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    GsFilter& operator=(GsFilter&& other) noexcept;
    GsFilter(const GsFilter&) = delete;
    GsFilter& operator=(const GsFilter&) = delete;
    ~GsFilter();

    std::uintptr_t address() const { return _address; }
    void destroy();

    // The source item, or none.
    void setGsItem(const GsItem* item) const;
    void setGsItem(const GsItem& item) const { setGsItem(&item); }
    void attach() const;
    void detach() const;
    // A new handle of the output texture; nothing when the engine has none.
    std::optional<GsTexture> outputTexture() const;

private:
    std::uintptr_t _address = 0;
};

} // namespace quelm
