#pragma once
// Raw frame output functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsOutputRawFFI {
    QUELM_FFI_TABLE(GsOutputRawFFI)
    QUELM_FFI_SYMBOL(GsOutputRawFFI, createGsOutputRaw, EngineObject, EngineObject, std::uint32_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsOutputRawFFI, destroyGsOutputRaw, void, EngineObject)
    QUELM_FFI_SYMBOL(GsOutputRawFFI, gsOutputRawStart, void, EngineObject, NV12FrameCallback)
    QUELM_FFI_SYMBOL(GsOutputRawFFI, gsOutputRawStop, void, EngineObject)
};

} // namespace quelm
