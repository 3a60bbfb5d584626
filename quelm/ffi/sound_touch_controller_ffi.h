#pragma once
// Tempo controller functions (the creation symbol is spelt as the engine exports it).
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct SoundTouchControllerFFI {
    QUELM_FFI_TABLE(SoundTouchControllerFFI)
    QUELM_FFI_SYMBOL(SoundTouchControllerFFI, createSoundTouchContoller, EngineObject, std::uint32_t, std::uint32_t,
                     std::uint32_t)
    QUELM_FFI_SYMBOL(SoundTouchControllerFFI, destroySoundTouchController, void, EngineObject)
    QUELM_FFI_SYMBOL(SoundTouchControllerFFI, soundTouchControllerPushSamples, void, EngineObject, const void*,
                     std::uint32_t)
    QUELM_FFI_SYMBOL(SoundTouchControllerFFI, soundTouchControllerReadSamples, std::uint32_t, EngineObject, void*,
                     std::uint32_t)
};

} // namespace quelm
