#pragma once
// Engine device functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct GsDeviceFFI {
    QUELM_FFI_TABLE(GsDeviceFFI)
    QUELM_FFI_SYMBOL(GsDeviceFFI, createGsDevice, bool)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceAddShader, void, const char*, const char*, const char*)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceEnter, void)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceLeave, void)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceTryEnter, bool)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceInitThreadContext, void)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceUninitThreadContext, void)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceDrawDisplay, void)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceOutputFrame, void, std::uint64_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDeviceHandleFilter, void)
    QUELM_FFI_SYMBOL(GsDeviceFFI, gsDevicePrepareRender, void)
};

} // namespace quelm
