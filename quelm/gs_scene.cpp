/*
 * Wraps one engine scene: items are added and removed by address, and items() reads them back as
 * fresh owning handles. Adding does not sort here, so call sortItem() once a batch of items or z
 * changes is complete.
 */
#include "quelm/gs_scene.h"

#include "quelm/ffi/gs_scene_ffi.h"
#include "quelm/gs_item.h"
#include "quelm/handle_detail.h"

namespace quelm {

GsScene GsScene::create(std::uint32_t width, std::uint32_t height) {
    return GsScene(fromEngine(GsSceneFFI::createGsScene(width, height)));
}

GsScene& GsScene::operator=(GsScene&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a scene", [this] { destroy(); });
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

GsScene::~GsScene() {
    detail::releaseInDestructor("a scene", [this] { destroy(); });
}

// The address is cleared only after the release returned, so a repeated call does nothing while a
// throwing one leaves the handle unchanged.
void GsScene::destroy() {
    if (_address == 0) return;
    GsSceneFFI::destroyGsScene(toEngine(_address));
    _address = 0;
}

void GsScene::addItem(const GsItem& item) const {
    GsSceneFFI::gsSceneAddItem(toEngine(_address), toEngine(item.address()));
}

void GsScene::removeItem(const GsItem& item) const {
    GsSceneFFI::gsSceneRemoveItem(toEngine(_address), toEngine(item.address()));
}

void GsScene::sortItem() const { GsSceneFFI::gsSceneSortItem(toEngine(_address)); }

std::vector<GsItem> GsScene::items() const {
    std::vector<GsItem> result;
    if (_address == 0) return result;
    // Two steps: ask for the count, then let the engine fill a block of that size. With a count of
    // 3 and an answer of 2, two handles result and the third slot is ignored.
    std::uint32_t capacity = GsSceneFFI::gsSceneItemCount(toEngine(_address));
    std::vector<EngineObject> slotBlock(capacity, nullptr);
    std::uint32_t written = GsSceneFFI::gsSceneGetItems(toEngine(_address), slotBlock.data(), capacity);
    // The engine never writes more than asked; a larger answer is not trusted past the block.
    if (written > capacity) written = capacity;
    result.reserve(written);
    // Each new handle takes over the reference behind its address and releases it when the vector
    // is dropped.
    for (std::uint32_t i = 0; i < written; ++i) result.emplace_back(fromEngine(slotBlock[i]));
    return result;
}

QSizeF GsScene::size() const {
    std::uint32_t pair[2] = {0, 0};
    GsSceneFFI::gsSceneGetSize(toEngine(_address), &pair[0], &pair[1]);
    return {double(pair[0]), double(pair[1])};
}

} // namespace quelm
