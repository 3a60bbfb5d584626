#pragma once
// Texture functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsTextureFFI {
    QUELM_FFI_TABLE(GsTextureFFI)
    QUELM_FFI_SYMBOL(GsTextureFFI, createGsTexture, EngineObject, const void*, std::uint32_t, int, std::uint32_t,
                     std::uint32_t)
    QUELM_FFI_SYMBOL(GsTextureFFI, destroyGsTexture, void, EngineObject)
    QUELM_FFI_SYMBOL(GsTextureFFI, gsTextureBindShaderResource, bool, EngineObject, std::int32_t)
    QUELM_FFI_SYMBOL(GsTextureFFI, gsTextureUnbindShaderResource, void, EngineObject)
};

} // namespace quelm
