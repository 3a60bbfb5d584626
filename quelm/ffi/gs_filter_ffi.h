#pragma once
// Filter functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsFilterFFI {
    QUELM_FFI_TABLE(GsFilterFFI)
    QUELM_FFI_SYMBOL(GsFilterFFI, createGsFilter, EngineObject, std::uint32_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsFilterFFI, destroyGsFilter, void, EngineObject)
    QUELM_FFI_SYMBOL(GsFilterFFI, gsFilterAttach, void, EngineObject)
    QUELM_FFI_SYMBOL(GsFilterFFI, gsFilterDetach, void, EngineObject)
    QUELM_FFI_SYMBOL(GsFilterFFI, gsFilterSetGsItem, void, EngineObject, EngineObject)
    QUELM_FFI_SYMBOL(GsFilterFFI, gsFilterGetOutputTexture, EngineObject, EngineObject)
};

} // namespace quelm
