/*
 * Builds synthetic pixel data, wraps it in engine textures and items, renders a scene once and
 * hands the pixels back for comparison. Each draw function goes through drawView, which registers
 * Capture::setTexture as the view's output and runs one frame by hand, so the picture is complete
 * when the call returns. The engine objects are raw handles: the caller destroys what a helper
 * returns, while textures and views made for a helper's own use are destroyed inside it. The
 * device must be set up first with setUpDevice.
 */
#include "engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine_test {

::testing::AssertionResult near(Rgba a, Rgba e, int tolerance, bool alpha) {
    // Channels are ints, so a difference can go negative before abs instead of wrapping as bytes
    // would.
    const bool ok = std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance &&
                    std::abs(a.b - e.b) <= tolerance && (!alpha || std::abs(a.a - e.a) <= tolerance);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                                         << ") expected (" << e.r << ", " << e.g << ", " << e.b << ", " << e.a
                                         << ") within " << tolerance;
}

// A file that can't be opened gives an empty string rather than an error, which is why setUpDevice
// asserts that each text is non-empty.
std::string readAsset(const std::string& relative) {
    std::ifstream in(std::string(TRESSEL_RUNTIME_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns void because the ASSERT macros leave the function with a plain return. The flag is set
// before the work starts, so later calls return at once even when the first one failed.
void setUpDevice() {
    static bool done = false;
    if (done) return;
    done = true;
    ASSERT_TRUE(createGsDevice());
    const std::string vertex = readAsset("assets/hlsl/tex.v.hlsl");
    ASSERT_FALSE(vertex.empty());
    for (const char* name : {"i420_bt709", "rgba_crop", "bgra_crop", "clip_banding", "clip_box", "clip_circle",
                             "clip_cross", "clip_herase", "clip_open", "clip_radial", "clip_winshades", "over_black",
                             "over_cross", "over_white", "scale_boxes", "scale_in", "trans_move"}) {
        const std::string pixel = readAsset(std::string("assets/hlsl/") + name + ".p.hlsl");
        ASSERT_FALSE(pixel.empty()) << name;
        gsDeviceAddShader(name, vertex.c_str(), pixel.c_str());
    }
}

std::vector<uint8_t> solid(uint32_t w, uint32_t h, Rgba c) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(c.r), px[i + 1] = static_cast<uint8_t>(c.g);
        px[i + 2] = static_cast<uint8_t>(c.b), px[i + 3] = static_cast<uint8_t>(c.a);
    }
    return px;
}

void* texture(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    return createGsTexture(rgba.data(), w * 4, 0, w, h);
}

void* solidTexture(Rgba c) { return texture(2, 2, solid(2, 2, c)); }

// Slots without a texture are passed as null, so each call replaces all four and leaves nothing
// from an earlier picture.
void setTextures(void* item, void* t0, void* t1, void* t2, void* t3) {
    void* slots[4] = {t0, t1, t2, t3};
    gsItemSetTexture(item, slots);
}

// The item is not in any scene yet. A null `tex` is allowed for items whose planes are set later
// with setTextures.
void* item(float w, float h, void* tex, const char* shader, float x, float y) {
    void* i = createGsItem(w, h);
    gsItemSetPos(i, x, y);
    gsItemSetVisible(i, true);
    setTextures(i, tex);
    gsItemSetShader(i, shader);
    return i;
}

void setFlatPlanes(void* item, uint8_t yValue, uint8_t uValue, uint8_t vValue) {
    std::vector<uint8_t> y(16 * 8, yValue), u(8 * 4, uValue), v(8 * 4, vValue);
    void* ty = createGsTexture(y.data(), 16, QUELM_FORMAT_R8, 16, 8);
    void* tu = createGsTexture(u.data(), 8, QUELM_FORMAT_R8, 8, 4);
    void* tv = createGsTexture(v.data(), 8, QUELM_FORMAT_R8, 8, 4);
    ASSERT_TRUE(ty && tu && tv);
    setTextures(item, ty, tu, tv);
    // The item holds its own references by now, so these calls drop only the ones made here.
    destroyGsTexture(ty);
    destroyGsTexture(tu);
    destroyGsTexture(tv);
}

// Chroma sizes round down, so `w` and `h` should be even; smoothPlanes handles odd sizes. The
// caller owns the returned textures, ordered Y, U, V.
std::vector<void*> planarPlanes(uint32_t w, uint32_t h, bool sharp, uint32_t shift) {
    std::vector<uint8_t> y(w * h), u((w / 2) * (h / 2)), v(u.size());
    // Sharp luma stays within 16 to 235: at c = 31, r = 1, shift = 0 the sum is 220, which wraps
    // to 0 and gives 16.
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c)
            y[r * w + c] = static_cast<uint8_t>(sharp ? 16 + (c * 7 + r * 3 + shift * 13) % 220 : 70 + c + r);
    for (uint32_t r = 0; r < h / 2; ++r)
        for (uint32_t c = 0; c < w / 2; ++c) {
            // Sharp U alternates 40 and 220 in blocks three samples wide and two high, and an odd
            // `shift` swaps them. Sharp V is a ramp that wraps past 255, which adds further hard
            // edges.
            u[r * (w / 2) + c] = sharp ? (((c / 3 + r / 2 + shift) % 2) ? 40 : 220) : static_cast<uint8_t>(100 + c + r);
            v[r * (w / 2) + c] = static_cast<uint8_t>(sharp ? 60 + 5 * c + 2 * r + 9 * shift : 160 - c - r);
        }
    return {createGsTexture(y.data(), w, QUELM_FORMAT_R8, w, h),
            createGsTexture(u.data(), w / 2, QUELM_FORMAT_R8, w / 2, h / 2),
            createGsTexture(v.data(), w / 2, QUELM_FORMAT_R8, w / 2, h / 2)};
}

std::vector<void*> smoothPlanes(uint32_t w, uint32_t h, uint32_t shift) {
    // Rounding up gives a 161 x 97 picture chroma planes of 81 x 49.
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(cw) * ch), v(u.size());
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) y[r * w + c] = static_cast<uint8_t>(60 + 100 * c / w + 20 * r / h + shift % 20);
    for (uint32_t r = 0; r < ch; ++r)
        for (uint32_t c = 0; c < cw; ++c) {
            // The divisions keep U within 110 to 144 and V within 108 to 146 at any size, so the
            // unsigned subtraction for V can't go below zero.
            u[r * cw + c] = static_cast<uint8_t>(110 + 24 * c / cw + 12 * r / ch);
            v[r * cw + c] = static_cast<uint8_t>(146 - 24 * r / ch - 12 * c / cw - shift % 5);
        }
    return {createGsTexture(y.data(), w, QUELM_FORMAT_R8, w, h), createGsTexture(u.data(), cw, QUELM_FORMAT_R8, cw, ch),
            createGsTexture(v.data(), cw, QUELM_FORMAT_R8, cw, ch)};
}

int worstNv12Difference(const Picture& picture, const uint8_t* y, int32_t yStride, const uint8_t* uv, int32_t uvStride) {
    const uint32_t w = picture.width, h = picture.height;
    int worst = 0;
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t x = 0; x < w; ++x) {
            const Rgba c = picture.at(x, r);
            // Black gives 16 and white 16 + 219 = 235.
            const double luma = 16 + 219.0 * (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0;
            worst = std::max(worst, std::abs(y[r * static_cast<uint32_t>(yStride) + x] - int(std::lround(luma))));
        }
    }
    for (uint32_t cy = 0; cy < (h + 1) / 2; ++cy) {
        for (uint32_t cx = 0; cx < (w + 1) / 2; ++cx) {
            double sr = 0, sg = 0, sb = 0;
            for (uint32_t dy = 0; dy < 2; ++dy) {
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    // Clamping repeats the last column or row at an odd edge: with w = 161, the
                    // pair cx = 80 reads column 160 twice.
                    const Rgba c = picture.at(std::min(2 * cx + dx, w - 1), std::min(2 * cy + dy, h - 1));
                    // 1020 is 4 x 255, so the four samples add up to a mean between 0 and 1.
                    sr += c.r / 1020.0, sg += c.g / 1020.0, sb += c.b / 1020.0;
                }
            }
            // The divisor is twice the blue weight, which limits the quotient to half either way:
            // pure blue gives 128 + 112 = 240.
            const double u = 128 + 224 * (-0.2126 * sr - 0.7152 * sg + 0.9278 * sb) / 1.8556;
            const double v = 128 + 224 * (0.7874 * sr - 0.7152 * sg - 0.0722 * sb) / 1.5748;
            const uint8_t* got = &uv[cy * static_cast<uint32_t>(uvStride) + 2 * cx];
            worst = std::max({worst, std::abs(got[0] - int(std::lround(u))), std::abs(got[1] - int(std::lround(v)))});
        }
    }
    return worst;
}

// Tests start from this block and change single entries, such as index 6 or 7, away from zero.
std::array<float, 14> neutralBlock(float w, float h) { return {w, h, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 0, 0}; }

void* constantBuffer(const float* values, uint32_t count) {
    // The buffer is always 64 bytes, so `count` may be at most 16 floats; neutralBlock fills 56
    // bytes.
    void* b = createGsConstantBuffer(64);
    gsConstantBufferUpdate(b, values, count * 4);
    return b;
}

void Capture::setTexture(void* output, void* frame) {
    auto* c = static_cast<Capture*>(output);
    const auto* f = static_cast<const QuelmTextureFrame*>(frame);
    c->last.width = f->width;
    c->last.height = f->height;
    c->last.pixels.resize(static_cast<size_t>(f->width) * f->height * 4);
    // Rows are copied one by one because the frame's stride may exceed width * 4, while Picture
    // stores its rows without gaps.
    for (uint32_t y = 0; y < f->height; ++y) {
        std::memcpy(&c->last.pixels[static_cast<size_t>(y) * f->width * 4], f->pixels + static_cast<size_t>(y) * f->stride,
                    static_cast<size_t>(f->width) * 4);
    }
    ++c->frames;
}

Picture draw(void* scene, uint32_t w, uint32_t h) { return drawInMargin(scene, w, h, 0); }

namespace {
// What one pass hands the plugin for a w x h view of `scene` with the given padding and zoom.
Picture drawView(void* scene, uint32_t w, uint32_t h, float padding, float zoom) {
    Capture capture;
    void* view = createGsView(w, h, reinterpret_cast<void*>(&Capture::setTexture), &capture);
    gsViewSetPreviewPadding(view, padding);
    if (zoom != 1) gsViewSetUserScale(view, zoom);
    gsViewSetBackground(view, 0, 0, 0, 1);
    gsViewPresent(view);
    gsViewAttach(view);
    gsViewSetScene(view, scene);
    gsDeviceEnter();
    gsDeviceHandleFilter();
    gsDeviceOutputFrame(0, 1);
    gsDeviceDrawDisplay();
    gsDeviceLeave();
    // The view holds the address of the local `capture`, so it is detached and destroyed before
    // this function returns.
    gsViewDetach(view);
    destroyGsView(view);
    return capture.last;
}
} // namespace

Picture drawZoomed(void* scene, uint32_t w, uint32_t h, float zoom) { return drawView(scene, w, h, 0, zoom); }

Picture drawInMargin(void* scene, uint32_t w, uint32_t h, uint32_t margin) {
    // For 160 x 90 and a margin of 10 the view is 180 x 110, and the inner picture starts at pixel
    // 10 * 180 + 10 = 1810.
    Picture last = drawView(scene, w + 2 * margin, h + 2 * margin, static_cast<float>(margin), 1);
    // An empty picture means no frame arrived; it is returned as it is, since the row copies below
    // would read outside it.
    if (margin == 0 || last.empty()) return last;
    Picture inner;
    inner.width = w, inner.height = h;
    inner.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&inner.pixels[static_cast<size_t>(y) * w * 4],
                    &last.pixels[(static_cast<size_t>(y + margin) * last.width + margin) * 4],
                    static_cast<size_t>(w) * 4);
    return inner;
}

} // namespace engine_test
