#pragma once
// Immediate drawing into the view being drawn.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsContextFFI {
    QUELM_FFI_TABLE(GsContextFFI)
    QUELM_FFI_SYMBOL(GsContextFFI, gsContextBindShader, bool, const char*)
    QUELM_FFI_SYMBOL(GsContextFFI, gsContextUnbindShader, void)
    QUELM_FFI_SYMBOL(GsContextFFI, gsContextSetViewport, void, std::uint32_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsContextFFI, gsContextDrawRect, void, float, float, float, float, float, float, float)
};

} // namespace quelm
