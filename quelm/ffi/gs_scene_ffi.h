#pragma once
// Scene functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsSceneFFI {
    QUELM_FFI_TABLE(GsSceneFFI)
    QUELM_FFI_SYMBOL(GsSceneFFI, createGsScene, EngineObject, std::uint32_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsSceneFFI, destroyGsScene, void, EngineObject)
    QUELM_FFI_SYMBOL(GsSceneFFI, gsSceneAddItem, void, EngineObject, EngineObject)
    QUELM_FFI_SYMBOL(GsSceneFFI, gsSceneRemoveItem, void, EngineObject, EngineObject)
    QUELM_FFI_SYMBOL(GsSceneFFI, gsSceneSortItem, void, EngineObject)
    QUELM_FFI_SYMBOL(GsSceneFFI, gsSceneItemCount, std::uint32_t, EngineObject)
    QUELM_FFI_SYMBOL(GsSceneFFI, gsSceneGetItems, std::uint32_t, EngineObject, EngineObject*, std::uint32_t)
    QUELM_FFI_SYMBOL(GsSceneFFI, gsSceneGetSize, void, EngineObject, std::uint32_t*, std::uint32_t*)
};

} // namespace quelm
