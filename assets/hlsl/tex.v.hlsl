#version 330 core
// Shared vertex stage of every registered shader: one unit quad per item, placed by the engine
// through uTransform. vUV runs from (0, 0) at the item's top-left corner to (1, 1) at its
// bottom-right corner; transitions use only that.
//
// For the picture shaders it also turns the item's constant block into per-item values, once per
// vertex instead of once per pixel: the crop rectangle in picture pixels (vDisp, clamped by
// vClamp half a pixel inside the crop so filtering never pulls in pixels outside it), the map from
// there through the source rotation into the stored texture (vToTexX, vToTexY), and the colour
// adjustments as a tone curve (vTone) and one affine colour map (vColor).
uniform mat3 uTransform;
// origin size (w, h), crop (left, top, width, height) in picture pixels, transparency, contrast,
// brightness, highlight, hue, temperature, saturation, rotation of the source picture in radians.
uniform vec4 constants[4];
out vec2 vUV;
out vec2 vDisp;
flat out vec4 vClamp;
flat out vec3 vToTexX;
flat out vec3 vToTexY;
flat out vec4 vTone;  // contrast gain, offset, highlight strength, opacity
flat out mat4 vColor; // temperature, hue and saturation
const vec2 kCorners[4] = vec2[4](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, 0.5));
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);

void main() {
    vec2 c = kCorners[gl_VertexID];
    vUV = c + 0.5;
    gl_Position = vec4((uTransform * vec3(c, 1.0)).xy, 0.0, 1.0);

    vec2 origin = constants[0].xy;
    vec2 crop = constants[0].zw;
    vec2 cropSize = constants[1].xy;
    if (origin.x <= 0.0 || origin.y <= 0.0 || cropSize.x <= 0.0 || cropSize.y <= 0.0) {
        vDisp = vUV;
        vClamp = vec4(0.0, 0.0, 1.0, 1.0);
        vToTexX = vec3(1.0, 0.0, 0.0);
        vToTexY = vec3(0.0, 1.0, 0.0);
    } else {
        vec2 inset = min(vec2(0.5), cropSize * 0.5);
        vDisp = crop + vUV * cropSize;
        vClamp = vec4(crop + inset, crop + cropSize - inset);
        float r = constants[3].y;
        float cr = cos(r), sr = sin(r);
        // The picture unturned: the stored texture spans it whatever the texture's own size, so a
        // texture drawn larger or smaller than its picture (text drawn again at another size) is
        // stretched over it; usually the two sizes are the same.
        vec2 stored = vec2(abs(cr) * origin.x + abs(sr) * origin.y, abs(sr) * origin.x + abs(cr) * origin.y);
        // Picture point p -> stored texture: turn p - origin / 2 back by r, then about the centre.
        vToTexX = vec3(cr, sr, -(origin.x * cr + origin.y * sr) * 0.5 + stored.x * 0.5) / stored.x;
        vToTexY = vec3(-sr, cr, (origin.x * sr - origin.y * cr) * 0.5 + stored.y * 0.5) / stored.y;
    }

    float transparency = constants[1].z;
    float contrast = constants[1].w;
    float brightness = constants[2].x;
    float highlight = constants[2].y;
    float hue = constants[2].z;
    float temperature = constants[2].w;
    float saturation = constants[3].x;
    // Brightness lifts, contrast spreads about mid-grey: c' = (c + brightness / 2 - 0.5) * gain + 0.5.
    float gain = max(1.0 + contrast, 0.0);
    vTone = vec4(gain, (brightness * 0.5 - 0.5) * gain + 0.5, highlight * 0.6, clamp(1.0 - transparency, 0.0, 1.0));
    // Saturation about the luma, after a hue turn about the grey axis, after the temperature shift.
    float a = hue * 3.14159265;
    float ca = cos(a), sa = sin(a);
    vec3 k = vec3(0.57735027);
    mat3 turn = mat3(ca) + sa * mat3(0.0, k.z, -k.y, -k.z, 0.0, k.x, k.y, -k.x, 0.0) + (1.0 - ca) * outerProduct(k, k);
    float s = max(1.0 + saturation, 0.0);
    mat3 sat = mat3(s) + (1.0 - s) * outerProduct(vec3(1.0), kLuma);
    mat3 m = sat * turn;
    vec3 shift = m * (vec3(0.15, 0.03, -0.15) * temperature);
    vColor = mat4(vec4(m[0], 0.0), vec4(m[1], 0.0), vec4(m[2], 0.0), vec4(shift, 1.0));
}
