#version 330 core
// Transition "trans_move": the second picture pushes the first one out to the left.
#define QUELM_PROCESSOR_PROGRAM trans_move
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D tex0; // the picture before the cut
uniform sampler2D tex1; // the picture after the cut
uniform vec4 constants[4]; // x: progress (past 1 across a gap), y: width / height of the canvas

float progress() { return clamp(constants[0].x, 0.0, 1.0); }
float aspect() { return constants[0].y > 0.0 ? constants[0].y : 1.0; }
vec4 left() { return texture(tex0, vUV); }
vec4 right() { return texture(tex1, vUV); }

void main() {
    float x = vUV.x + progress();
    fragColor = x < 1.0 ? texture(tex0, vec2(x, vUV.y)) : texture(tex1, vec2(x - 1.0, vUV.y));
}
