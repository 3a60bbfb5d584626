#pragma once
// GsScene: handle of one engine scene, a canvas of a fixed size holding items ordered by z.
//
// The scene holds its own references to its items, but the program keeps each item's handle for
// as long as the item is in the scene. Owns one engine reference: destroy() releases it once,
// dropping an undestroyed handle releases it too. Move-only.
#include <QSizeF>
#include <cstdint>
#include <utility>
#include <vector>

namespace quelm {

class GsItem;

class GsScene {
public:
    // A new scene of width x height canvas pixels; wrapped whatever the engine returns.
    static GsScene create(std::uint32_t width, std::uint32_t height);

    // A handle that holds nothing (as after destroy).
    GsScene() = default;
    // Takes over the reference that comes with the address (a view's scene).
    explicit GsScene(std::uintptr_t address) : _address(address) {}
    GsScene(GsScene&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    GsScene& operator=(GsScene&& other) noexcept;
    GsScene(const GsScene&) = delete;
    GsScene& operator=(const GsScene&) = delete;
    ~GsScene();

    std::uintptr_t address() const { return _address; }
    void destroy();

    void addItem(const GsItem& item) const;
    void removeItem(const GsItem& item) const;
    // Re-orders the items by z; called after adding items or changing a z.
    void sortItem() const;
    // New handles for the scene's items in drawing order (lowest z first), each with its own
    // reference; empty for a destroyed scene, without any engine call.
    std::vector<GsItem> items() const;
    QSizeF size() const;

private:
    std::uintptr_t _address = 0;
};

} // namespace quelm
