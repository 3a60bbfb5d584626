#pragma once
// The shaders the program registers with the engine device at start-up.
//
// "rgba" is the engine's own and is never registered. Every other shader shares the vertex
// shader asset and has its pixel shader in the asset named after it. Registration happens once,
// on the user-interface thread, right after the device is created.
#include <QString>
#include <array>

namespace quelm {

// In registration order.
inline constexpr std::array<const char*, 17> registeredShaderNames = {
    "i420_bt709",   "rgba_crop",  "bgra_crop",   "clip_banding", "clip_box",       "clip_circle",
    "clip_cross",   "clip_herase", "clip_open",  "clip_radial",  "clip_winshades", "over_black",
    "over_cross",   "over_white", "scale_boxes", "scale_in",     "trans_move",
};

inline const QString vertexShaderAsset = QStringLiteral("assets/hlsl/tex.v.hlsl");
// "assets/hlsl/<name>.p.hlsl"
QString pixelShaderAsset(const QString& name);

// Reads the shader sources below `programDir` (the folder holding "assets") and registers each
// shader with GsDevice::addShader, in order. A source that cannot be read is skipped with a
// warning naming the file; the shaders that read fine are still registered.
void registerShaders(const QString& programDir);

} // namespace quelm
