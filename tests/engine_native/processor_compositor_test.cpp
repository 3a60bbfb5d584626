// Views composed on the processor against the same scenes rasterized: each scene is drawn once
// with programs the processor compositor knows but whose rasterized pixels would be flat magenta
// (so a picture that looks right was composed on the processor), and once with the same programs
// under other names that it does not know (so they are rasterized).
#include "engine_fixture.h"
#include "quelm_engine/builtin_shaders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

using namespace engine_test;

namespace {

// A program of the assets drawn on the processor (`probe.` name) or rasterized (`gl.` name).
enum class Path { processor, rasterizer };

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

void registerPaths() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string vertex = readAsset("assets/hlsl/tex.v.hlsl");
    for (const char* name : {"i420_bt709", "rgba_crop", "bgra_crop", "over_cross", "over_black", "over_white",
                             "clip_box", "clip_herase", "trans_move", "scale_in"}) {
        const std::string source = readAsset(std::string("assets/hlsl/") + name + ".p.hlsl");
        ASSERT_NE(source.find("#define QUELM_PROCESSOR_PROGRAM"), std::string::npos) << name;
        // The program's own work stays (the engine looks at the samplers it uses), but a
        // constant it cannot know to be zero paints over it.
        const std::string magenta = replaceAll(source, "void main()", "void original()") +
                                    "void main() {\n    original();\n"
                                    "    if (constants[3].w < 1e30) fragColor = vec4(1.0, 0.0, 1.0, 1.0);\n}\n";
        gsDeviceAddShader((std::string("probe.") + name).c_str(), vertex.c_str(), magenta.c_str());
        const std::string rasterized = replaceAll(source, "#define QUELM_PROCESSOR_PROGRAM", "// was processor program");
        gsDeviceAddShader((std::string("gl.") + name).c_str(), vertex.c_str(), rasterized.c_str());
    }
    // The engine's own program is known by its source alone.
    const std::string plain = std::string(quelm::kRgbaPixelShader) + "// rasterized\n";
    gsDeviceAddShader("gl.rgba", quelm::kQuadVertexShader, plain.c_str());
}

std::string program(const char* asset, Path path) {
    if (std::string(asset) == "rgba") return path == Path::processor ? "rgba" : "gl.rgba";
    return std::string(path == Path::processor ? "probe." : "gl.") + asset;
}

int triangle(int v) {
    v = ((v % 512) + 512) % 512;
    return v < 256 ? v : 511 - v;
}

// Steep ramps without jumps (about 8 levels a pixel), so that a sampling half a pixel off shows
// everywhere while only the edges of items are sharp.
void* rampTexture(uint32_t w, uint32_t h, int alpha = 255, int shift = 0) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            const int ix = static_cast<int>(x) + shift, iy = static_cast<int>(y);
            p[0] = static_cast<uint8_t>(triangle(ix * 16));
            p[1] = static_cast<uint8_t>(triangle(iy * 12 + 40));
            p[2] = static_cast<uint8_t>(triangle((ix + iy) * 10 + 90));
            p[3] = static_cast<uint8_t>(alpha);
        }
    return texture(w, h, px);
}

// Planes of a w x h 4:2:0 picture with steep ramps in luma and chroma, inside the colours' range.
std::vector<void*> rampPlanes(uint32_t w, uint32_t h, int shift = 0) {
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(w / 2) * (h / 2)), v(u.size());
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c)
            y[r * w + c] = static_cast<uint8_t>(40 + triangle((static_cast<int>(c) + shift) * 12 + static_cast<int>(r) * 4) * 150 / 255);
    for (uint32_t r = 0; r < h / 2; ++r)
        for (uint32_t c = 0; c < w / 2; ++c) {
            u[r * (w / 2) + c] = static_cast<uint8_t>(90 + triangle(static_cast<int>(c) * 14 + shift) * 80 / 255);
            v[r * (w / 2) + c] = static_cast<uint8_t>(90 + triangle(static_cast<int>(r) * 14 + 60) * 80 / 255);
        }
    return {createGsTexture(y.data(), w, QUELM_FORMAT_R8, w, h), createGsTexture(u.data(), w / 2, QUELM_FORMAT_R8, w / 2, h / 2),
            createGsTexture(v.data(), w / 2, QUELM_FORMAT_R8, w / 2, h / 2)};
}

void setBlock(void* item, const std::array<float, 14>& block) {
    void* cb = constantBuffer(block.data(), 14);
    gsItemSetConstantBuffer(item, cb);
    destroyGsConstantBuffer(cb);
}

// One scene built for either path: items, filters and the textures they hold.
class Built {
public:
    Built(uint32_t w, uint32_t h) : scene(createGsScene(w, h)) {}
    ~Built() {
        for (void* f : filters) destroyGsFilter(f);
        for (void* i : items) destroyGsItem(i);
        destroyGsScene(scene);
    }
    void* add(float w, float h, const std::string& shader, float x = 0, float y = 0, int32_t z = 0) {
        void* i = createGsItem(w, h);
        gsItemSetPos(i, x, y);
        gsItemSetShader(i, shader.c_str());
        gsItemSetZValue(i, z);
        gsSceneAddItem(scene, i);
        items.push_back(i);
        return i;
    }
    // Textures are handed over and released here.
    static void give(void* item, std::vector<void*> textures) {
        textures.resize(4, nullptr);
        setTextures(item, textures[0], textures[1], textures[2], textures[3]);
        for (void* t : textures)
            if (t) destroyGsTexture(t);
    }
    // A filter of a planar item of the filter's size, as a transition's side: its output texture.
    void* side(uint32_t w, uint32_t h, Path path, int shift, float contrast) {
        void* source = add(static_cast<float>(w), static_cast<float>(h), program("i420_bt709", path));
        auto block = neutralBlock(static_cast<float>(w), static_cast<float>(h));
        block[7] = contrast;
        setBlock(source, block);
        give(source, rampPlanes(w, h, shift));
        gsItemDisableDraw(source);
        void* filter = createGsFilter(w, h);
        gsFilterSetGsItem(filter, source);
        gsFilterAttach(filter);
        filters.push_back(filter);
        return gsFilterGetOutputTexture(filter);
    }
    void* scene;
    std::vector<void*> items, filters;
};

using Recipe = std::function<void(Built&, Path)>;

struct Case {
    const char* name;
    uint32_t w, h;
    Recipe build;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Pixels of the two pictures that differ by more than 2 in a channel: at most `edges` of them,
// and only where the composed one shows what the rasterized one shows right next to it (an
// edge of an item, or of what a transition shows, falling a pixel the other way) or where the
// rasterized one has an edge (a neighbour more than 48 levels away).
::testing::AssertionResult samePicture(const Picture& composed, const Picture& rasterized, size_t edges) {
    if (composed.width != rasterized.width || composed.height != rasterized.height || composed.empty())
        return ::testing::AssertionFailure() << "no picture or another size";
    size_t atEdges = 0;
    int worst = 0;
    const auto diff = [](Rgba a, Rgba b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    };
    for (uint32_t y = 0; y < composed.height; ++y)
        for (uint32_t x = 0; x < composed.width; ++x) {
            const int d = diff(composed.at(x, y), rasterized.at(x, y));
            if (d <= 2) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = static_cast<int>(x) + dx, ny = static_cast<int>(y) + dy;
                    if (nx < 0 || ny < 0 || nx >= static_cast<int>(composed.width) || ny >= static_cast<int>(composed.height))
                        continue;
                    const Rgba next = rasterized.at(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
                    edge = edge || diff(rasterized.at(x, y), next) > 48 || diff(composed.at(x, y), next) <= 24;
                }
            if (!edge) {
                const Rgba c = composed.at(x, y), r = rasterized.at(x, y);
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << c.r << " " << c.g << " "
                                                     << c.b << " " << c.a << ", rasterized " << r.r << " " << r.g << " "
                                                     << r.b << " " << r.a;
            }
            ++atEdges;
            worst = std::max(worst, d);
        }
    if (atEdges > edges) return ::testing::AssertionFailure() << atEdges << " edge pixels differ (worst " << worst << ")";
    return ::testing::AssertionSuccess();
}

// Drawn with a margin round the scene, or zoomed in when `margin` is 0 and `zoom` is not 1.
Picture drawn(const Case& c, Path path, uint32_t margin, float zoom = 1) {
    Built b(c.w, c.h);
    c.build(b, path);
    return zoom != 1 ? drawZoomed(b.scene, c.w, c.h, zoom) : drawInMargin(b.scene, c.w, c.h, margin);
}

class ProcessorCompositor : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        setUpDevice();
        registerPaths();
    }
};

// A planar picture over the canvas with the picture block's crop, adjustments and opacity.
Recipe planar(std::array<float, 14> block, float rotation = 0, float scale = 1) {
    return [=](Built& b, Path path) {
        void* i = b.add(160 * scale, 90 * scale, program("i420_bt709", path), 3, -2);
        gsItemSetRotation(i, rotation);
        setBlock(i, block);
        Built::give(i, rampPlanes(160, 90));
    };
}

std::array<float, 14> planarBlock(int adjustment = -1, float value = 0, float transparency = 0) {
    auto block = neutralBlock(160, 90);
    if (adjustment >= 0) block[7 + static_cast<size_t>(adjustment)] = value;
    block[6] = transparency;
    return block;
}

// An RGBA picture by one of the picture programs, over a planar background.
Recipe picture(const char* asset, std::array<float, 14> block, float w, float h, float x, float y, float rotation,
               int alpha = 255) {
    return [=](Built& b, Path path) {
        planar(planarBlock())(b, path);
        void* i = b.add(w, h, program(asset, path), x, y, 1);
        gsItemSetRotation(i, rotation);
        setBlock(i, block);
        Built::give(i, {rampTexture(static_cast<uint32_t>(block[0]), static_cast<uint32_t>(block[1]), alpha, 5)});
    };
}

std::array<float, 14> rgbaBlock(float w, float h, float cx = 0, float cy = 0, float cw = 0, float ch = 0,
                                float rotation = 0) {
    auto block = neutralBlock(w, h);
    if (cw > 0) block[2] = cx, block[3] = cy, block[4] = cw, block[5] = ch;
    block[13] = rotation;
    return block;
}

// A transition over a planar background between two sides: filters of planar items, or RGBA
// pictures of other sizes.
Recipe transition(const char* asset, float progress, bool filters, float rotation = 0) {
    return [=](Built& b, Path path) {
        planar(planarBlock(1, 0.2f))(b, path);
        std::vector<void*> sides;
        if (filters)
            sides = {b.side(160, 90, path, 0, 0.2f), b.side(160, 90, path, 30, -0.3f)};
        else
            sides = {rampTexture(50, 40, 255, 0), rampTexture(70, 30, 200, 11)};
        void* t = b.add(150, 84, program(asset, path), -2, 1, 2);
        gsItemSetRotation(t, rotation);
        const float block[2] = {progress, 16.0f / 9.0f};
        void* cb = constantBuffer(block, 2);
        gsItemSetConstantBuffer(t, cb);
        destroyGsConstantBuffer(cb);
        Built::give(t, sides);
    };
}

TEST_P(ProcessorCompositor, GivesTheRasterizersPicture) {
    const Case& c = GetParam();
    for (uint32_t margin : {0u, 7u}) {
        const Picture composed = drawn(c, Path::processor, margin);
        const Picture rasterized = drawn(c, Path::rasterizer, margin);
        // Edges may fall either way on a pixel whose centre is on them.
        EXPECT_TRUE(samePicture(composed, rasterized, c.w + c.h)) << c.name << ", margin " << margin;
    }
    const Picture composed = drawn(c, Path::processor, 0, 1.7f), rasterized = drawn(c, Path::rasterizer, 0, 1.7f);
    EXPECT_TRUE(samePicture(composed, rasterized, 2 * (c.w + c.h))) << c.name << ", zoomed in";
}

std::vector<Case> cases() {
    std::vector<Case> all;
    const char* adjustments[] = {"contrast", "brightness", "highlight", "hue", "temperature", "saturation"};
    const float values[] = {0.4f, -0.3f, 0.6f, 0.3f, 0.5f, -0.6f};
    for (int a = 0; a < 6; ++a)
        all.push_back({adjustments[a], 160, 90, planar(planarBlock(a, values[a]))});
    auto cropped = planarBlock();
    cropped[2] = 20, cropped[3] = 10, cropped[4] = 100, cropped[5] = 60;
    all.push_back({"planar whole-pixel crop", 160, 90, planar(cropped)});
    auto fractional = cropped;
    fractional[2] = 20.5f, fractional[4] = 99.25f;
    all.push_back({"planar crop between pixels", 160, 90, planar(fractional)});
    all.push_back({"planar opacity over black", 160, 90, planar(planarBlock(-1, 0, 0.35f))});
    all.push_back({"planar turned and smaller", 160, 90, planar(planarBlock(0, 0.2f, 0.2f), 0.3f, 0.7f)});
    all.push_back({"planar partly off the canvas", 160, 90, planar(planarBlock(), 0, 1.2f)});
    all.push_back({"picture upright", 160, 90, picture("rgba_crop", rgbaBlock(40, 30), 40, 30, -20.5f, 10.25f, 0)});
    all.push_back({"picture stretched", 160, 90, picture("rgba_crop", rgbaBlock(40, 30), 97, 51, 10, -5, 0)});
    all.push_back({"picture turned", 160, 90, picture("rgba_crop", rgbaBlock(40, 30), 60, 36, 5, 3, -0.6f)});
    all.push_back({"picture translucent", 160, 90, picture("rgba_crop", rgbaBlock(40, 30), 60, 36, 5, 3, 0.2f, 130)});
    auto faded = rgbaBlock(40, 30);
    faded[6] = 0.4f;
    all.push_back({"picture with opacity", 160, 90, picture("rgba_crop", faded, 60, 36, 5, 3, 0)});
    auto toned = rgbaBlock(40, 30);
    std::copy_n(std::array<float, 6>{0.3f, 0.1f, 0.4f, 0.15f, 0.3f, -0.35f}.data(), 6, toned.begin() + 7);
    all.push_back({"picture with every adjustment", 160, 90, picture("rgba_crop", toned, 60, 36, 5, 3, 0.1f)});
    all.push_back({"picture cropped", 160, 90, picture("rgba_crop", rgbaBlock(40, 30, 5, 4, 25.5f, 20), 51, 40, 0, 0, 0)});
    all.push_back({"picture source turned", 160, 90,
                   picture("rgba_crop", rgbaBlock(30, 40, 0, 0, 0, 0, static_cast<float>(M_PI / 2)), 40, 30, 0, 0, 0)});
    all.push_back({"picture blue first", 160, 90, picture("bgra_crop", rgbaBlock(40, 30), 50, 40, 30, -10, 0.4f)});
    all.push_back({"picture off the canvas", 160, 90, picture("rgba_crop", rgbaBlock(40, 30), 80, 60, 70, 40, 0)});
    all.push_back({"odd sizes", 97, 61, picture("rgba_crop", rgbaBlock(37, 23), 37, 23, 0.3f, -0.6f, 0.05f)});
    all.push_back({"z order and overlap", 160, 90, [](Built& b, Path path) {
                       // Added top first: the order is z's alone.
                       for (int k = 0; k < 3; ++k) {
                           void* i = b.add(60, 40, program(k == 1 ? "rgba" : "rgba_crop", path), -20.0f + 15 * k,
                                           -8.0f + 6 * k, 3 - k);
                           setBlock(i, rgbaBlock(40, 30));
                           Built::give(i, {rampTexture(40, 30, k == 0 ? 255 : 160, 9 * k)});
                       }
                       void* under = b.add(160, 90, program("i420_bt709", path));
                       setBlock(under, planarBlock());
                       Built::give(under, rampPlanes(160, 90, 4));
                   }});
    all.push_back({"opaque band over others", 160, 90, [](Built& b, Path path) {
                       // Rows it crosses whole hide what is under them; the others do not.
                       picture("rgba_crop", rgbaBlock(40, 30), 90, 70, 10, 0, 0.2f, 180)(b, path);
                       void* band = b.add(320, 30, program("i420_bt709", path), 0, 4, 3);
                       gsItemSetRotation(band, 0.12f);
                       auto block = neutralBlock(160, 90);
                       block[8] = 0.2f;
                       setBlock(band, block);
                       Built::give(band, rampPlanes(160, 90, 9));
                   }});
    const char* transitions[] = {"over_cross", "over_black", "over_white", "clip_box",
                                 "clip_herase", "trans_move", "scale_in"};
    static std::vector<std::string> names;
    names.reserve(64);
    for (const char* t : transitions)
        for (float p : {0.0f, 0.3f, 0.5f, 0.85f}) {
            names.push_back(std::string(t) + " at " + std::to_string(p) + " between filters");
            all.push_back({names.back().c_str(), 160, 90, transition(t, p, true)});
            names.push_back(std::string(t) + " at " + std::to_string(p) + " between pictures, turned");
            all.push_back({names.back().c_str(), 160, 90, transition(t, p, false, 0.15f)});
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ProcessorCompositor, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n;
    for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
});

// A scene with one item that the processor does not know is rasterized whole: the probes draw
// magenta, and with the real programs the picture is the rasterized one.
TEST(ProcessorCompositorFallback, AnUnknownProgramKeepsTheWholeViewOnTheRasterizer) {
    setUpDevice();
    registerPaths();
    const auto build = [](Built& b, const std::string& planarProgram) {
        // Not filling the canvas: a filling one is copied, not drawn by its program.
        void* i = b.add(150, 84, planarProgram);
        setBlock(i, planarBlock(0, 0.3f));
        Built::give(i, rampPlanes(160, 90));
        // The circle wipe has no processor counterpart.
        void* t = b.add(80, 60, "clip_circle", 10, 5, 1);
        const float block[2] = {0.5f, 16.0f / 9.0f};
        void* cb = constantBuffer(block, 2);
        gsItemSetConstantBuffer(t, cb);
        destroyGsConstantBuffer(cb);
        Built::give(t, {rampTexture(40, 30), rampTexture(30, 40, 255, 7)});
    };
    Built probe(160, 90);
    build(probe, "probe.i420_bt709");
    const Picture p = draw(probe.scene, 160, 90);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(near(p.at(10, 10), {255, 0, 255, 255}, 0)) << "composed on the processor although one item is unknown";
    Built real(160, 90), rasterized(160, 90);
    build(real, "i420_bt709");
    build(rasterized, "gl.i420_bt709");
    EXPECT_TRUE(samePicture(draw(real.scene, 160, 90), draw(rasterized.scene, 160, 90), 0));
}

} // namespace
