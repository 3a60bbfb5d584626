/*
 * Declares the typed calls that create an engine item, change and read its state, and destroy it.
 * Apart from createGsItem, which returns the object, each call takes an EngineObject first, so
 * creation comes before the rest and destruction last. Position and size are read through two
 * float pointers, while the other getters return their value.
 */
#pragma once
// Item functions.
// Per-thread binding table: `_lookup` is set when the thread binds the engine, and each
// symbol is resolved on its first call on that thread.
#include <cstdint>
#include <optional>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

// Each entry gives the table, the engine symbol, the return type and then the parameter types.
// Names are looked up at run time, so a misspelt one still compiles and shows up only on its first
// call.
struct GsItemFFI {
    // Below, gsItemSetTexture takes a pointer to an EngineObject, while gsItemSetConstantBuffer
    // takes the object itself. EngineObject is void*, so a pointer to one passed where the object
    // belongs converts silently.
    QUELM_FFI_TABLE(GsItemFFI)
    QUELM_FFI_SYMBOL(GsItemFFI, createGsItem, EngineObject, float, float)
    QUELM_FFI_SYMBOL(GsItemFFI, destroyGsItem, void, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetPos, void, EngineObject, float, float)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemGetPos, void, EngineObject, float*, float*)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetSize, void, EngineObject, float, float)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemGetSize, void, EngineObject, float*, float*)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetRotation, void, EngineObject, float)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemGetRotation, float, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetZValue, void, EngineObject, std::int32_t)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemGetZValue, std::int32_t, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetTexture, void, EngineObject, EngineObject*)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetShader, void, EngineObject, const char*)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetConstantBuffer, void, EngineObject, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetCropSize, void, EngineObject, float, float)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetKeepAspect, void, EngineObject, bool)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemIsKeepAspect, bool, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetVisible, void, EngineObject, bool)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemIsVisible, bool, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetSelected, void, EngineObject, bool)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemIsSelected, bool, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetHovered, void, EngineObject, bool)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetHoverable, void, EngineObject, bool)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemIsHoverable, bool, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemSetSelectable, void, EngineObject, bool)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemIsSelectable, bool, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemEnableDraw, void, EngineObject)
    QUELM_FFI_SYMBOL(GsItemFFI, gsItemDisableDraw, void, EngineObject)
};

} // namespace quelm
