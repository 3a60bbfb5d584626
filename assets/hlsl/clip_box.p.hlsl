#version 330 core
// Transition "clip_box": iris box: a growing rectangle from the centre shows the second picture.
#define QUELM_PROCESSOR_PROGRAM clip_box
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
    vec2 d = abs(vUV - 0.5);
    fragColor = max(d.x, d.y) < progress() * 0.5 ? right() : left();
}
