#version 330 core
// RGBA pictures: crop, source rotation, colour adjustments and opacity.
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
// The item's constant block: origin size (w, h), crop (left, top, width, height) in picture
// pixels, transparency, contrast, brightness, highlight, hue, temperature, saturation, rotation
// of the source picture in radians.
uniform vec4 constants[4];

// Picture coordinates of this fragment: the crop rectangle spread over the item, turned back by
// the source rotation into the stored picture of size texSize.
vec2 sourceCoord(vec2 texSize) {
    vec2 origin = constants[0].xy;
    vec2 cropSize = constants[1].xy;
    if (origin.x <= 0.0 || origin.y <= 0.0 || cropSize.x <= 0.0 || cropSize.y <= 0.0) return vUV;
    // Stay half a pixel inside the crop so filtering never pulls in pixels outside it.
    vec2 inset = min(vec2(0.5), cropSize * 0.5);
    vec2 p = clamp(constants[0].zw + vUV * cropSize, constants[0].zw + inset, constants[0].zw + cropSize - inset);
    p -= origin * 0.5;
    float r = constants[3].y;
    vec2 q = (r == 0.0) ? p : vec2(p.x * cos(r) + p.y * sin(r), -p.x * sin(r) + p.y * cos(r));
    vec2 t = q + texSize * 0.5;
    // Near a texel centre, land on it exactly so an unscaled picture keeps its exact values.
    vec2 f = fract(t) - 0.5;
    t = mix(t, floor(t) + 0.5, step(abs(f), vec2(1.0 / 64.0)));
    return t / texSize;
}

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

vec3 adjust(vec3 c) {
    float contrast = constants[1].w;
    float brightness = constants[2].x;
    float highlight = constants[2].y;
    float hue = constants[2].z;
    float temperature = constants[2].w;
    float saturation = constants[3].x;
    if (brightness != 0.0) c += brightness * 0.5;
    if (contrast != 0.0) c = (c - 0.5) * max(1.0 + contrast, 0.0) + 0.5;
    if (highlight != 0.0) c += highlight * 0.6 * smoothstep(0.2, 0.9, luma(clamp(c, 0.0, 1.0)));
    if (temperature != 0.0) c += vec3(0.15, 0.03, -0.15) * temperature;
    if (hue != 0.0) {
        float a = hue * 3.14159265;
        vec3 k = vec3(0.57735027);
        c = c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
    }
    if (saturation != 0.0) c = mix(vec3(luma(c)), c, max(1.0 + saturation, 0.0));
    return clamp(c, 0.0, 1.0);
}

vec4 finish(vec4 c) { return vec4(adjust(c.rgb), c.a * clamp(1.0 - constants[1].z, 0.0, 1.0)); }

void main() {
    vec2 size = vec2(textureSize(tex0, 0));
    fragColor = finish(texture(tex0, sourceCoord(size)));
}
