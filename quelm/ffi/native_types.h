#pragma once
// Native types shared by the binding tables: engine objects are opaque addresses, and the two
// callbacks the engine makes into the program are plain C functions.
#include <cstdint>

namespace quelm {

using EngineObject = void*;

// View draw callback: the address of the view being drawn, carrying one reference.
using ViewDrawCallback = void (*)(void* view);

// Frame callback of a raw output: Y plane, Y stride, interleaved UV plane, UV stride, width,
// height and the time stamp in microseconds given to the frame output call.
using NV12FrameCallback = void (*)(const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv,
                                   std::int32_t uvStride, std::uint32_t width, std::uint32_t height,
                                   std::int64_t pts);

// The plugin's texture hand-over function; the program only passes its address to the engine.
using SetTextureFunction = void (*)(void*, void*);

inline EngineObject toEngine(std::uintptr_t address) { return reinterpret_cast<EngineObject>(address); }
inline std::uintptr_t fromEngine(EngineObject object) { return reinterpret_cast<std::uintptr_t>(object); }

} // namespace quelm
