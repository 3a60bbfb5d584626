#pragma once
// The constant blocks that the item shaders read, laid out float by float as the shaders
// expect them, in the engine's native byte order. Graphics items get the 56-byte ConstantData,
// transition items the 8-byte TransitionConstantData; both live in constant buffers of
// kConstantDataSize bytes and are always written from offset 0. Values are computed in double
// precision and stored as 32-bit floats.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace tressel {

inline constexpr std::size_t kConstantDataSize = 64;

// A crop rectangle in source pixels (left, top, right, bottom).
struct CropRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const CropRect&) const = default;
};

struct ConstantData {
    float originWidth = 0;   // 0
    float originHeight = 0;  // 4
    float cropLeft = 0;      // 8
    float cropTop = 0;       // 12
    float cropWidth = 0;     // 16
    float cropHeight = 0;    // 20
    float transparency = 0;  // 24: (255 - translucent) / 255
    float contrast = 0;      // 28: contrast / 50
    float brightness = 0;    // 32: brightness / 100
    float highlight = 0;     // 36: highlight / 50
    float hue = 0;           // 40: hue / 50
    float temperature = 0;   // 44: temperature / 50
    float saturation = 0;    // 48: saturation / 50
    float sourceRotation = 0; // 52: radians

    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(this), sizeof(*this)); }
};
static_assert(sizeof(ConstantData) == 56, "the shaders read 14 packed floats");
static_assert(offsetof(ConstantData, sourceRotation) == 52);

struct TransitionConstantData {
    float progress = 0; // 0: (t - start) / duration
    float aspect = 0;   // 4: canvas width / canvas height

    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(this), sizeof(*this)); }
};
static_assert(sizeof(TransitionConstantData) == 8, "the transition shaders read two packed floats");

} // namespace tressel
