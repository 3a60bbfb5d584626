#pragma once
// Audio mixer functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

struct BlockingAudioMixerFFI {
    QUELM_FFI_TABLE(BlockingAudioMixerFFI)
    QUELM_FFI_SYMBOL(BlockingAudioMixerFFI, createBlockingAudioMixer, EngineObject)
    QUELM_FFI_SYMBOL(BlockingAudioMixerFFI, destroyBlockingAudioMixer, void, EngineObject)
    QUELM_FFI_SYMBOL(BlockingAudioMixerFFI, blockingAudioMixerAddChannel, std::int64_t, EngineObject)
    QUELM_FFI_SYMBOL(BlockingAudioMixerFFI, blockingAudioMixerPushSample, void, EngineObject, std::int64_t, const void*,
                     std::uint32_t, std::int32_t)
    QUELM_FFI_SYMBOL(BlockingAudioMixerFFI, blockingAudioMixerDoMix, void, EngineObject, void*, std::uint32_t)
};

} // namespace quelm
