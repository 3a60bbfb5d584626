#version 330 core
// Shared vertex stage: one unit quad per item, placed by the engine through uTransform.
// vUV runs from (0, 0) at the item's top-left corner to (1, 1) at its bottom-right corner.
uniform mat3 uTransform;
out vec2 vUV;
const vec2 kCorners[4] = vec2[4](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, 0.5));
void main() {
    vec2 c = kCorners[gl_VertexID];
    vUV = c + 0.5;
    gl_Position = vec4((uTransform * vec3(c, 1.0)).xy, 0.0, 1.0);
}
