// GLSL of the engine's own programs: the quad vertex stage, "rgba" and the NV12 conversion.
// Every program the engine draws with gets `uniform mat3 uTransform` (unit quad corner to clip
// space), `uniform vec4 constants[4]` (the item's constant buffer) and samplers tex0..tex3.
#pragma once

#include <string>

namespace quelm {

inline constexpr const char* kQuadVertexShader = R"(#version 330 core
uniform mat3 uTransform;
out vec2 vUV;
const vec2 kCorners[4] = vec2[4](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, 0.5));
void main() {
    vec2 c = kCorners[gl_VertexID];
    vUV = c + 0.5;
    gl_Position = vec4((uTransform * vec3(c, 1.0)).xy, 0.0, 1.0);
}
)";

inline constexpr const char* kRgbaPixelShader = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D tex0;
void main() { fragColor = texture(tex0, vUV); }
)";

// BT.709, limited range. The chroma pass samples the centre of each 2 x 2 block, so linear
// filtering averages the four pixels.
// The composed picture covers constants[0] = (x, y, width, height) of the output, in output
// fractions; the rest is black. The chroma pass samples the centre of each 2 x 2 block, so
// linear filtering averages the four pixels.
inline constexpr const char* kLumaPixelShader = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D tex0;
uniform vec4 constants[4];
vec3 picture() {
    vec2 p = (vUV - constants[0].xy) / constants[0].zw;
    return (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) ? vec3(0.0) : texture(tex0, p).rgb;
}
void main() {
    float y = dot(picture(), vec3(0.2126, 0.7152, 0.0722));
    fragColor = vec4((16.0 + 219.0 * y) / 255.0, 0.0, 0.0, 1.0);
}
)";

inline constexpr const char* kChromaPixelShader = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D tex0;
uniform vec4 constants[4];
vec3 picture() {
    vec2 p = (vUV - constants[0].xy) / constants[0].zw;
    return (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) ? vec3(0.0) : texture(tex0, p).rgb;
}
void main() {
    vec3 c = picture();
    float u = dot(c, vec3(-0.2126, -0.7152, 0.9278)) / 1.8556;
    float v = dot(c, vec3(0.7874, -0.7152, -0.0722)) / 1.5748;
    fragColor = vec4((128.0 + 224.0 * u) / 255.0, (128.0 + 224.0 * v) / 255.0, 0.0, 1.0);
}
)";

inline const std::string kRgbaShaderName = "rgba";
inline constexpr const char* kLumaShaderName = "quelm.luma";
inline constexpr const char* kChromaShaderName = "quelm.chroma";

} // namespace quelm
