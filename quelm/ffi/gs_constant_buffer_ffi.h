#pragma once
// Constant buffer functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsConstantBufferFFI {
    QUELM_FFI_TABLE(GsConstantBufferFFI)
    QUELM_FFI_SYMBOL(GsConstantBufferFFI, createGsConstantBuffer, EngineObject, std::uint32_t)
    QUELM_FFI_SYMBOL(GsConstantBufferFFI, destroyGsConstantBuffer, void, EngineObject)
    QUELM_FFI_SYMBOL(GsConstantBufferFFI, gsConstantBufferUpdate, void, EngineObject, const void*, std::uint32_t)
};

} // namespace quelm
