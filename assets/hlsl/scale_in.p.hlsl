#version 330 core
// Transition "scale_in": the second picture grows from the centre over the first one.
#define QUELM_PROCESSOR_PROGRAM scale_in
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
    float p = progress();
    vec2 d = vUV - 0.5;
    if (p > 0.0 && max(abs(d.x), abs(d.y)) < p * 0.5) {
        fragColor = texture(tex1, d / p + 0.5);
    } else {
        fragColor = left();
    }
}
