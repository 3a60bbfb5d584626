#version 330 core
// Planar YUV 4:2:0 frames (BT.709, limited range) in three one-byte planes: Y in slot 0, U and V
// in slots 1 and 2, which the engine hands over together as the red and green of texChroma.
#define QUELM_PROCESSOR_PROGRAM planar_bt709
in vec2 vUV;
in vec2 vDisp;
flat in vec4 vClamp;
flat in vec3 vToTexX;
flat in vec3 vToTexY;
flat in vec4 vTone;
flat in mat4 vColor;
out vec4 fragColor;
uniform sampler2D tex0;
uniform vec4 constants[4]; // the picture block (see tex.v.hlsl)
uniform sampler2D texChroma;

// Stored-texture coordinates of this fragment (crop, clamp, source rotation: see tex.v.hlsl). An
// item showing its whole picture upright samples at vUV, which is the same point: clamped to the
// edge, the texture gives there what the clamp half a pixel inside would.
vec2 sourceCoord() {
#ifdef QUELM_WHOLE_PICTURE
    return vUV;
#else
    vec3 p = vec3(clamp(vDisp, vClamp.xy, vClamp.zw), 1.0);
    return vec2(dot(vToTexX, p), dot(vToTexY, p));
#endif
}

// Contrast and brightness, highlight on the bright parts, then temperature, hue and saturation,
// and the opacity. Neutral values leave the colour exactly as it is, so the engine draws items
// whose adjustments are all zero with the build where QUELM_PLAIN_TONE is defined.
vec4 finish(vec4 c) {
#ifdef QUELM_PLAIN_TONE
    // The opacity of the block itself rather than vTone.w: llvmpipe's fast path for plain
    // rectangles misreads flat inputs (wrong colours, or nothing drawn, from the second pass on).
    return vec4(c.rgb, c.a * clamp(1.0 - constants[1].z, 0.0, 1.0));
#else
    vec3 rgb = c.rgb * vTone.x + vTone.y;
    rgb += vTone.z * smoothstep(0.2, 0.9, dot(clamp(rgb, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722)));
    rgb = (vColor * vec4(rgb, 1.0)).rgb;
    return vec4(clamp(rgb, 0.0, 1.0), c.a * vTone.w);
#endif
}

void main() {
#ifdef QUELM_CONVERTED_PLANES
    // The engine converted the planes on the processor into tex0, with this conversion.
    fragColor = finish(vec4(texture(tex0, sourceCoord()).rgb, 1.0));
#else
    vec2 uv = sourceCoord();
    vec3 yuv = vec3(texture(tex0, uv).r, texture(texChroma, uv).rg) * 255.0 - vec3(16.0, 128.0, 128.0);
    vec3 rgb = mat3(1.0 / 219.0, 1.0 / 219.0, 1.0 / 219.0,
                    0.0, -0.18732 / 224.0, 1.8556 / 224.0,
                    1.5748 / 224.0, -0.46812 / 224.0, 0.0) * yuv;
    fragColor = finish(vec4(clamp(rgb, 0.0, 1.0), 1.0));
#endif
}
