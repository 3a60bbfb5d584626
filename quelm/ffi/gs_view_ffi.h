/*
 * Declares the typed calls that create a view, give it a scene, size and preview settings, draw it
 * and destroy it. Size and preview offset are read through two pointers; the scene, preview scale
 * and clamp values are returned.
 */
#pragma once
// View functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

// Views and scenes are both EngineObject, so swapping the two arguments of gsViewSetScene still
// compiles. In gsViewGetScene the first EngineObject is the return type and the second the
// parameter.
struct GsViewFFI {
    // gsViewSetDrawFunction, last below, takes no view: the callback is not set per view and
    // learns which one is being drawn from its own argument.
    QUELM_FFI_TABLE(GsViewFFI)
    QUELM_FFI_SYMBOL(GsViewFFI, createGsView, EngineObject, std::uint32_t, std::uint32_t, void*, std::int64_t)
    QUELM_FFI_SYMBOL(GsViewFFI, destroyGsView, void, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewAttach, void, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewDetach, void, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewPresent, void, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetScene, void, EngineObject, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewGetScene, EngineObject, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetSize, void, EngineObject, std::uint32_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewGetSize, void, EngineObject, std::uint32_t*, std::uint32_t*)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetBackground, void, EngineObject, float, float, float, float)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetPreviewPadding, void, EngineObject, float)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewGetPreviewScale, float, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewGetPreviewOffset, void, EngineObject, float*, float*)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetUserScale, void, EngineObject, float)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewGetClampX, float, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewGetClampY, float, EngineObject)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetClampX, void, EngineObject, float)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetClampY, void, EngineObject, float)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewDrawScene, void, EngineObject, std::uint32_t, std::uint32_t)
    QUELM_FFI_SYMBOL(GsViewFFI, gsViewSetDrawFunction, void, ViewDrawCallback)
};

} // namespace quelm
