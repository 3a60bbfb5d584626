#include "renderer.h"

#include "builtin_shaders.h"
#include "cpu_compositor.h"
#include "nv12.h"
#include "scale.h"
#include "quelm_engine.h"
#include "quelm_plugin/quelm_texture_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace quelm::render {
namespace {

// What one item draws with, copied under the item's lock so the pass never holds it while drawing.
struct Draw {
    float x, y, w, h, rotation;
    int32_t z;
    bool visible, drawEnabled;
    std::array<Ref<Texture>, 4> textures;
    std::string shader;
    Ref<ConstantBuffer> constantBuffer;
    uint64_t version;
    Item* item; // held by the pass's snapshot or the filter while the draw is used
};

struct ThreadState {
    std::vector<Ref<Item>> items;
    std::vector<Draw> draws;
    std::vector<Draw*> order;
    std::vector<Ref<View>> views;
    std::vector<Ref<Filter>> filters;
    std::vector<std::pair<Ref<OutputRaw>, QuelmFrameFunction>> outputs;
    // Inside the view draw callback.
    View* view = nullptr;
    View::State viewState{};
    uint32_t viewportW = 0, viewportH = 0;
    Shader* bound = nullptr;
    int passDepth = 0;
    // Views drawn under the device lock whose pictures are read back once it is released.
    struct PendingView {
        Ref<View> view;
        uint32_t width, height;
        GLsync drawn;
    };
    std::vector<PendingView> pendingViews;
    bool holdsDeviceLock = false;
};
thread_local ThreadState t;

// Items this thread's passes drew or composed (see drawnItemCount).
thread_local uint64_t tDrawnItems = 0;
// Raw-output frames this thread had the rasterizer draw (see rasterizedFrameCount).
thread_local uint64_t tRasterizedFrames = 0;

void capture(Item& item, Draw& d) {
    d.item = &item;
    item.with([&](ItemState& s) {
        d.x = s.x, d.y = s.y, d.w = s.width, d.h = s.height, d.rotation = s.rotation, d.z = s.z;
        d.visible = s.visible, d.drawEnabled = s.drawEnabled;
        d.textures = s.textures;
        d.shader = s.shader;
        d.constantBuffer = s.constants;
        d.version = s.version;
    });
}

// Unit quad corner -> clip space, for a quad of size (w, h) centred at canvas point (x, y)
// turned by `rotation`, through the placement. Row 0 of every target is the top row.
void transform(const Placement& p, float x, float y, float w, float h, float rotation, float out[9]) {
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float kx = 2.0f / static_cast<float>(p.targetWidth), ky = 2.0f / static_cast<float>(p.targetHeight);
    out[0] = kx * p.scaleX * c * w;
    out[1] = ky * p.scaleY * s * w;
    out[2] = 0;
    out[3] = kx * p.scaleX * -s * h;
    out[4] = ky * p.scaleY * c * h;
    out[5] = 0;
    out[6] = kx * (p.originX + p.scaleX * x) - 1.0f;
    out[7] = ky * (p.originY + p.scaleY * y) - 1.0f;
    out[8] = 1;
}

// `converted`, when not 0, stands in for slot 0 (a planar picture converted on the processor).
void bindSlots(const std::array<Ref<Texture>, 4>& textures, const Shader& sh, GLuint converted = 0) {
    // Uploads bind on the active unit, so resolve every name before binding any unit. Slots the
    // program does not read are not uploaded.
    GLuint names[4];
    for (size_t i = 0; i < 4; ++i) {
        names[i] = i == 0 && converted ? converted : textures[i] && sh.samples[i] ? textures[i]->glName() : 0;
        if (!names[i]) names[i] = device().emptyTexture();
    }
    GLuint chroma = 0;
    if (sh.chroma && textures[1] && textures[2]) chroma = textures[1]->pairName(*textures[2]);
    for (size_t i = 0; i < 4; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, names[i]);
    }
    if (sh.chroma) {
        glActiveTexture(GL_TEXTURE0 + Shader::kChromaUnit);
        glBindTexture(GL_TEXTURE_2D, chroma ? chroma : device().emptyTexture());
    }
    glActiveTexture(GL_TEXTURE0);
}

// Slots of the picture block (see tex.v.hlsl).
constexpr int kTransparencySlot = 6, kFirstAdjustmentSlot = 7, kAdjustmentSlots = 6, kRotationSlot = 13;

// The picture block's placement of the picture: origin size and crop in picture pixels, and the
// source rotation. Without a block (origin or crop empty) the item shows its texture as it is.
struct PictureBlock {
    float originW, originH, cropX, cropY, cropW, cropH, rotation;
    bool described() const { return originW > 0 && originH > 0 && cropW > 0 && cropH > 0; }
    // Upright and of the texture's own size, so crop pixels are texture pixels.
    bool uprightOver(const Texture& t) const {
        return rotation == 0 && originW == static_cast<float>(t.width) && originH == static_cast<float>(t.height);
    }
};

PictureBlock pictureBlock(const float constants[16]) {
    return {constants[0], constants[1], constants[2], constants[3], constants[4], constants[5], constants[kRotationSlot]};
}

} // namespace

PlanarConversion planarConversion(unsigned features, const float constants[16], const Texture& y) {
    PlanarConversion p;
    p.conversion.part = {0, 0, y.width, y.height};
    if (features & kPlainTone)
        std::copy(constants + kFirstAdjustmentSlot, constants + kFirstAdjustmentSlot + kAdjustmentSlots,
                  p.conversion.adjustments.begin());
    const PictureBlock b = pictureBlock(constants);
    if (!b.described()) {
        p.sampledAtUv = true;
        return p;
    }
    auto whole = [](float v) { return v >= 0 && v == std::floor(v); };
    if (b.uprightOver(y) && whole(b.cropX) && whole(b.cropY) && whole(b.cropW) && whole(b.cropH) &&
        b.cropX + b.cropW <= b.originW && b.cropY + b.cropH <= b.originH) {
        p.conversion.part = {static_cast<uint32_t>(b.cropX), static_cast<uint32_t>(b.cropY),
                             static_cast<uint32_t>(b.cropW), static_cast<uint32_t>(b.cropH)};
        p.sampledAtUv = true;
    }
    return p;
}

namespace {

// The parts of a picture program this item can do without (see ShaderFeature).
unsigned featuresFor(const Draw& d, const float constants[16]) {
    unsigned features = 0;
    if (std::all_of(constants + kFirstAdjustmentSlot, constants + kFirstAdjustmentSlot + kAdjustmentSlots,
                    [](float v) { return v == 0.0f; }))
        features |= kPlainTone;
    const PictureBlock b = pictureBlock(constants);
    if (!b.described() || (d.textures[0] && b.uprightOver(*d.textures[0]) && b.cropX == 0 && b.cropY == 0 &&
                           b.cropW == b.originW && b.cropH == b.originH))
        features |= kWholePicture;
    return features;
}

// The build of `full` for an item of `features` whose planar picture is converted on the
// processor: the conversion carries its adjustments, and a cropped one is all the item shows.
unsigned convertedBuild(unsigned features, const Shader& full, const PlanarConversion& plan) {
    return features | kConvertedPlanes | (full.features & kPlainTone) | (plan.sampledAtUv ? kWholePicture : 0u);
}

// A pass is about to convert the item's planar picture to colour: later pictures of the item are
// best converted ahead again.
void convertsToColour(const Draw& d) {
    if (d.item) d.item->framesFromPlanes.store(false, std::memory_order_relaxed);
}

// Draws one item into the bound target. With `blend`, over what is there; an item that is
// opaque everywhere (planar YUV carries no alpha, so only its transparency can lower it) is
// written without reading the target, which gives the same pixels for less work.
void drawOne(const Draw& d, const Placement& p, bool blend) {
    if (!d.textures[0] && !d.textures[1] && !d.textures[2] && !d.textures[3]) return;
    ++tDrawnItems;
    float constants[16] = {};
    if (d.constantBuffer) d.constantBuffer->read(constants);
    const std::string& name = d.shader.empty() ? kRgbaShaderName : d.shader;
    const Shader* full = device().program(name);
    if (!full) return;
    unsigned features = featuresFor(d, constants);
    GLuint converted = 0;
    if (full->chroma && (full->features & kConvertedPlanes) && d.textures[0] && d.textures[1] && d.textures[2]) {
        const PlanarConversion plan = planarConversion(full->features, constants, *d.textures[0]);
        converted = d.textures[0]->convertedName(*d.textures[1], *d.textures[2], plan.conversion);
        if (converted) features = convertedBuild(features, *full, plan);
        convertsToColour(d);
    }
    Shader* sh = device().program(name, features);
    if (!sh) return;
    if ((features & kConvertedPlanes) && sh == full) converted = 0; // that build failed: the full program draws
    if (blend) {
        if (full->chroma && constants[kTransparencySlot] <= 0.0f)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }
    glUseProgram(sh->program);
    float m[9];
    transform(p, d.x, d.y, d.w, d.h, d.rotation, m);
    glUniformMatrix3fv(sh->transform, 1, GL_FALSE, m);
    if (sh->constants >= 0) glUniform4fv(sh->constants, 4, constants);
    bindSlots(d.textures, *sh, converted);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void useBlending() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The scene's visible, draw-enabled items in ascending z, into t.order.
void collect(Scene& scene) {
    scene.snapshot(t.items);
    if (t.draws.size() < t.items.size()) t.draws.resize(t.items.size());
    t.order.clear();
    for (size_t i = 0; i < t.items.size(); ++i) {
        capture(*t.items[i], t.draws[i]);
        if (t.draws[i].visible && t.draws[i].drawEnabled) t.order.push_back(&t.draws[i]);
    }
    std::stable_sort(t.order.begin(), t.order.end(), [](const Draw* a, const Draw* b) { return a->z < b->z; });
}

// Lets go of the collected items. Done at once, so that released objects do not linger until
// the next pass.
void releaseCollected() {
    for (size_t i = 0; i < t.items.size(); ++i) {
        t.draws[i].textures = {};
        t.draws[i].constantBuffer = nullptr;
    }
    t.items.clear();
    t.order.clear();
}

// Draws the collected items from `first` on into the bound target, each over what is there.
void drawFrom(const Placement& p, size_t first) {
    useBlending();
    for (size_t i = first; i < t.order.size(); ++i) drawOne(*t.order[i], p, true);
}

// The same, then lets go of them all.
void drawCollected(const Placement& p, size_t first) {
    drawFrom(p, first);
    releaseCollected();
}

// The conversion of an opaque planar item that fills the whole target of `p` upright, with a
// program whose converted build samples that conversion across the item (it shows it whole): the
// target then ends up holding exactly that picture, stretched over it where the sizes differ.
// Nothing for any other item.
// Whether the item covers the whole target of `p` exactly, upright, with three planes.
bool fillsTarget(const Draw& d, const Placement& p) {
    if (d.rotation != 0 || !d.textures[0] || !d.textures[1] || !d.textures[2]) return false;
    constexpr float kEpsilon = 1e-3f;
    const float left = p.originX + p.scaleX * (d.x - d.w / 2), top = p.originY + p.scaleY * (d.y - d.h / 2);
    return std::abs(left) <= kEpsilon && std::abs(top) <= kEpsilon &&
           std::abs(p.scaleX * d.w - static_cast<float>(p.targetWidth)) <= kEpsilon &&
           std::abs(p.scaleY * d.h - static_cast<float>(p.targetHeight)) <= kEpsilon;
}

std::optional<Texture::Conversion> fillingConversion(const Draw& d, const Placement& p) {
    if (!fillsTarget(d, p)) return std::nullopt;
    float constants[16] = {};
    if (d.constantBuffer) d.constantBuffer->read(constants);
    if (constants[kTransparencySlot] > 0.0f) return std::nullopt;
    const std::string& name = d.shader.empty() ? kRgbaShaderName : d.shader;
    const Shader* full = device().program(name);
    if (!full || !full->chroma || !(full->features & kConvertedPlanes)) return std::nullopt;
    const PlanarConversion plan = planarConversion(full->features, constants, *d.textures[0]);
    if (!plan.sampledAtUv) return std::nullopt;
    if (device().program(name, convertedBuild(featuresFor(d, constants), *full, plan)) == full) return std::nullopt;
    return plan.conversion;
}

// Whether the item is a planar picture that fills the target of `p` upright and untouched (no
// crop, no source rotation, no colour adjustment, no transparency), drawn by a planar program
// whose colours are those of the planes (see kConvertedPlanes): the frame then is those planes,
// scaled where the sizes differ, and never needs to pass through colour.
bool untouchedFilling(const Draw& d, const Placement& p) {
    if (!fillsTarget(d, p)) return false;
    const Texture &y = *d.textures[0], &u = *d.textures[1], &v = *d.textures[2];
    if (y.format != QUELM_FORMAT_R8 || u.format != QUELM_FORMAT_R8 || v.format != QUELM_FORMAT_R8 ||
        !y.fixedPixels || !u.fixedPixels || !v.fixedPixels || u.width != (y.width + 1) / 2 ||
        u.height != (y.height + 1) / 2 || v.width != u.width || v.height != u.height)
        return false;
    const Shader* full = device().program(d.shader.empty() ? kRgbaShaderName : d.shader);
    if (!full || !full->chroma || !(full->features & kConvertedPlanes)) return false;
    float constants[16] = {};
    if (d.constantBuffer) d.constantBuffer->read(constants);
    if (constants[kTransparencySlot] > 0.0f ||
        std::any_of(constants + kFirstAdjustmentSlot, constants + kFirstAdjustmentSlot + kAdjustmentSlots,
                    [](float value) { return value != 0.0f; }))
        return false;
    const PictureBlock b = pictureBlock(constants);
    return !b.described() ||
           (b.uprightOver(y) && b.cropX == 0 && b.cropY == 0 && b.cropW == b.originW && b.cropH == b.originH);
}

// Hands `use` the picture of such an item as it fills a target of w x h (blue first, w pixels a
// row), while it cannot change. False, calling nothing, when the conversion's pixels cannot be
// had (see Texture::readConverted).
bool withFillingPicture(const Draw& d, const Texture::Conversion& c, uint32_t w, uint32_t h,
                        const std::function<void(const uint8_t*)>& use) {
    convertsToColour(d);
    return d.textures[0]->readConverted(*d.textures[1], *d.textures[2], c, [&](const uint8_t* pixels) {
        if (c.part.width == w && c.part.height == h) {
            use(pixels);
            return;
        }
        std::vector<uint8_t> stretched = device().takeBuffer(static_cast<size_t>(w) * h * 4);
        stretchPicture(pixels, c.part.width, c.part.height, stretched.data(), w, h);
        use(stretched.data());
        device().giveBuffer(std::move(stretched));
    });
}

// Writes such an item's picture into `target` (the bound target's colour texture, of the
// placement's size) in place of clearing the target and drawing the item. False, changing
// nothing, for any other item.
bool copyFilling(const Draw& d, const Placement& p, Texture& target) {
    if (target.width != p.targetWidth || target.height != p.targetHeight) return false;
    const std::optional<Texture::Conversion> conversion = fillingConversion(d, p);
    if (!conversion) return false;
    const GLuint storage = target.glName();
    return storage && withFillingPicture(d, *conversion, p.targetWidth, p.targetHeight, [&](const uint8_t* pixels) {
               glBindTexture(GL_TEXTURE_2D, storage);
               glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(p.targetWidth),
                               static_cast<GLsizei>(p.targetHeight), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
               glBindTexture(GL_TEXTURE_2D, 0); // the target is drawn into next, never sampled
           });
}

// Has `target` show such an item's converted picture, at its own size, in place of drawing the
// item into it: sampled across the target, it is the picture stretched over it. False, changing
// nothing, for any other item.
bool showFilling(const Draw& d, const Placement& p, Texture& target) {
    const std::optional<Texture::Conversion> c = fillingConversion(d, p);
    if (c) convertsToColour(d);
    const bool shown = c && d.textures[0]->readConverted(*d.textures[1], *d.textures[2], *c, [&](const uint8_t* pixels) {
        target.showInstead(pixels, c->part.width, c->part.height);
    });
    if (shown) target.shownConversion = {d.textures[0], d.textures[1], d.textures[2], *c};
    return shown;
}

// A filter draws its item at one canvas pixel per target pixel, centred.
Placement filterPlacement(const Filter& f) { return {f.width, f.height, f.width / 2.0f, f.height / 2.0f, 1, 1}; }

void clear(float r, float g, float b, float a) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Limits drawing to that rectangle, rounded to whole pixels; gives the box (x, y, w, h).
std::array<GLint, 4> scissorTo(float x0, float y0, float w, float h) {
    glEnable(GL_SCISSOR_TEST);
    const GLint ix = static_cast<GLint>(std::lround(x0)), iy = static_cast<GLint>(std::lround(y0));
    const std::array<GLint, 4> box{ix, iy, std::max(0, static_cast<GLint>(std::lround(x0 + w)) - ix),
                                   std::max(0, static_cast<GLint>(std::lround(y0 + h)) - iy)};
    glScissor(box[0], box[1], box[2], box[3]);
    return box;
}

// --- The processor compositor ------------------------------------------------------------------

// A picture a processor-composed layer samples: the CPU copy of a four-channel texture, or the
// planar conversion of three planes (an item's own, or the one a filter's output shows).
struct WantedPicture {
    Texture* colour = nullptr;
    Texture *y = nullptr, *u = nullptr, *v = nullptr;
    Texture::Conversion conversion;
    SourcePicture picture;
};

// A layer with the pictures it samples (indices into the wanted pictures; -1: transparent).
struct PendingLayer {
    ComposedLayer layer;
    Item* item = nullptr;
    int left = -1, right = -1;
    bool leftSwapped = false; // the program swaps red and blue of what it samples
    ColourTone tone;
    bool toned = false;
};

struct ProcessorFrame {
    std::vector<WantedPicture> wanted;
    std::vector<PendingLayer> pending;
    std::vector<ComposedLayer> layers;
    std::vector<uint8_t> pixels;
};
thread_local ProcessorFrame tFrame;

// What the processor compositor does for a program (see kProcessorProgramMacro).
enum class ProcessorKind { none, plain, picture, pictureBgra, planar, transition };

ProcessorKind processorKind(const Shader& sh, LayerProgram* transition = nullptr) {
    if (sh.pixelSource == kRgbaPixelShader) return ProcessorKind::plain;
    const std::string& name = sh.processorProgram;
    if (name.empty()) return ProcessorKind::none;
    static const std::pair<const char*, LayerProgram> transitions[] = {
        {"over_cross", LayerProgram::cross}, {"over_black", LayerProgram::fadeBlack},
        {"over_white", LayerProgram::fadeWhite}, {"clip_box", LayerProgram::box},
        {"clip_herase", LayerProgram::wipe}, {"trans_move", LayerProgram::push},
        {"scale_in", LayerProgram::grow}};
    for (const auto& [n, program] : transitions)
        if (name == n) {
            if (transition) *transition = program;
            return ProcessorKind::transition;
        }
    if (name == "picture") return ProcessorKind::picture;
    if (name == "picture_bgra") return ProcessorKind::pictureBgra;
    if (name == "planar_bt709") return ProcessorKind::planar;
    return ProcessorKind::none;
}

// The wanted picture of a conversion; -2 when it cannot be had together with the others (its
// planes are part of another wanted picture: their locks would be taken twice).
int wantConversion(Texture& y, Texture& u, Texture& v, const Texture::Conversion& c) {
    auto& wanted = tFrame.wanted;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const WantedPicture& w = wanted[i];
        if (w.y == &y && w.u == &u && w.v == &v && w.conversion == c) return static_cast<int>(i);
        for (const Texture* t : {w.colour, w.y, w.u, w.v})
            if (t && (t == &y || t == &u || t == &v)) return -2;
    }
    WantedPicture w;
    w.y = &y, w.u = &u, w.v = &v, w.conversion = c;
    wanted.push_back(w);
    return static_cast<int>(wanted.size() - 1);
}

// The wanted picture a program samples in a texture slot: -1 for an empty slot (transparent),
// -2 when the processor cannot sample it (a plane, or a target that shows what was drawn into it).
int wantSlot(const Ref<Texture>& texture) {
    if (!texture) return -1;
    Texture& t = *texture;
    if (!t.fixedPixels) {
        const Texture::ShownConversion& s = t.shownConversion;
        if (!s.y || !s.u || !s.v) return -2;
        return wantConversion(*s.y, *s.u, *s.v, s.conversion);
    }
    if (t.format != QUELM_FORMAT_RGBA8) return -2;
    auto& wanted = tFrame.wanted;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const WantedPicture& w = wanted[i];
        if (w.colour == &t) return static_cast<int>(i);
    }
    WantedPicture w;
    w.colour = &t;
    wanted.push_back(w);
    return static_cast<int>(wanted.size() - 1);
}

// The quad of an item placed by `p`, as the layer's map from target pixels to quad points.
bool placeLayer(const Draw& d, const Placement& p, ComposedLayer& l) {
    if (d.w == 0 || d.h == 0 || p.scaleX == 0 || p.scaleY == 0) return false;
    const float c = std::cos(d.rotation), s = std::sin(d.rotation);
    const float ox = p.originX / p.scaleX + d.x, oy = p.originY / p.scaleY + d.y;
    l.ux = c / (d.w * p.scaleX), l.uy = s / (d.w * p.scaleY), l.u0 = 0.5f - (c * ox + s * oy) / d.w;
    l.vx = -s / (d.h * p.scaleX), l.vy = c / (d.h * p.scaleY), l.v0 = 0.5f - (-s * ox + c * oy) / d.h;
    return true;
}

// The picture block's crop, clamp and source rotation as the vertex stage derives them.
void mapBlock(const float constants[16], bool whole, ComposedLayer& l) {
    const PictureBlock b = pictureBlock(constants);
    if (whole) return; // samples at the quad point
    if (!b.described()) {
        std::copy_n(std::array<float, 4>{0, 0, 1, 1}.data(), 4, l.clampBox);
        return;
    }
    const float insetX = std::min(0.5f, b.cropW * 0.5f), insetY = std::min(0.5f, b.cropH * 0.5f);
    const float crop[4] = {b.cropX, b.cropY, b.cropW, b.cropH};
    std::copy_n(crop, 4, l.crop);
    const float box[4] = {b.cropX + insetX, b.cropY + insetY, b.cropX + b.cropW - insetX, b.cropY + b.cropH - insetY};
    std::copy_n(box, 4, l.clampBox);
    const float cr = std::cos(b.rotation), sr = std::sin(b.rotation);
    const float storedX = std::abs(cr) * b.originW + std::abs(sr) * b.originH;
    const float storedY = std::abs(sr) * b.originW + std::abs(cr) * b.originH;
    const float tx[3] = {cr / storedX, sr / storedX, (-(b.originW * cr + b.originH * sr) * 0.5f + storedX * 0.5f) / storedX};
    const float ty[3] = {-sr / storedY, cr / storedY, ((b.originW * sr - b.originH * cr) * 0.5f + storedY * 0.5f) / storedY};
    std::copy_n(tx, 3, l.toTexX);
    std::copy_n(ty, 3, l.toTexY);
}

bool adjusted(const float constants[16]) {
    return std::any_of(constants + kFirstAdjustmentSlot, constants + kFirstAdjustmentSlot + kAdjustmentSlots,
                       [](float v) { return v != 0.0f; });
}

// The layer of one item as drawOne would draw it over the target; false when the processor
// cannot draw it. Items that draw nothing add no layer.
bool pendLayer(const Draw& d, const Placement& p) {
    if (!d.textures[0] && !d.textures[1] && !d.textures[2] && !d.textures[3]) return true;
    const std::string& name = d.shader.empty() ? kRgbaShaderName : d.shader;
    const Shader* full = device().program(name);
    if (!full) return true;
    LayerProgram transition = LayerProgram::cross;
    const ProcessorKind kind = processorKind(*full, &transition);
    if (kind == ProcessorKind::none) return false;
    PendingLayer pl;
    ComposedLayer& l = pl.layer;
    if (!placeLayer(d, p, l)) return true;
    float constants[16] = {};
    if (d.constantBuffer) d.constantBuffer->read(constants);
    const float opacity = std::clamp(1.0f - constants[kTransparencySlot], 0.0f, 1.0f);
    unsigned features = featuresFor(d, constants);
    switch (kind) {
    case ProcessorKind::none: return false;
    case ProcessorKind::plain:
        pl.left = wantSlot(d.textures[0]);
        break;
    case ProcessorKind::picture:
    case ProcessorKind::pictureBgra:
        pl.left = wantSlot(d.textures[0]);
        pl.leftSwapped = kind == ProcessorKind::pictureBgra;
        mapBlock(constants, (features & full->features & kWholePicture) != 0, l);
        l.opacity = opacity;
        pl.toned = adjusted(constants);
        break;
    case ProcessorKind::planar: {
        if (!full->chroma || !(full->features & kConvertedPlanes) || !d.textures[0] || !d.textures[1] ||
            !d.textures[2])
            return false;
        const PlanarConversion plan = planarConversion(full->features, constants, *d.textures[0]);
        features = convertedBuild(features, *full, plan);
        if (device().program(name, features) == full) return false; // the full program draws it
        pl.left = wantConversion(*d.textures[0], *d.textures[1], *d.textures[2], plan.conversion);
        mapBlock(constants, (features & kWholePicture) != 0, l);
        l.opacity = opacity;
        // The conversion carries the adjustments when the program has a plain-tone build.
        pl.toned = !(features & kPlainTone) && adjusted(constants);
        l.blend = constants[kTransparencySlot] > 0.0f;
        convertsToColour(d);
        break;
    }
    case ProcessorKind::transition:
        l.program = transition;
        l.progress = std::clamp(constants[0], 0.0f, 1.0f);
        pl.left = wantSlot(d.textures[0]);
        pl.right = wantSlot(d.textures[1]);
        break;
    }
    if (pl.left == -2 || pl.right == -2) return false;
    if (pl.toned) pl.tone = colourTone(constants + kFirstAdjustmentSlot);
    pl.item = d.item;
    tFrame.pending.push_back(pl);
    return true;
}

// Hands `compose` the pictures from `next` on, each held while it runs.
bool holdPictures(size_t next, const std::function<void()>& compose) {
    if (next == tFrame.wanted.size()) {
        compose();
        return true;
    }
    WantedPicture& w = tFrame.wanted[next];
    bool done = false;
    if (w.colour) {
        w.colour->withColourPixels([&](const uint8_t* pixels) {
            w.picture = {pixels, w.colour->width, w.colour->height, true};
            done = holdPictures(next + 1, compose);
        });
    } else {
        w.y->readConverted(*w.u, *w.v, w.conversion, [&](const uint8_t* pixels) {
            w.picture = {pixels, w.conversion.part.width, w.conversion.part.height, false};
            done = holdPictures(next + 1, compose);
        });
    }
    return done;
}

// Whether every fragment of the layer is opaque: pictures converted from planes are, the CPU
// copies of four-channel textures may not be.
bool opaqueLayer(const PendingLayer& pl) {
    const auto opaque = [](int wanted) { return wanted >= 0 && !tFrame.wanted[static_cast<size_t>(wanted)].colour; };
    const ComposedLayer& l = pl.layer;
    if (l.program == LayerProgram::fadeBlack || l.program == LayerProgram::fadeWhite)
        return opaque(l.progress < 0.5f ? pl.left : pl.right);
    return opaque(pl.left) && l.opacity >= 1.0f && (l.program == LayerProgram::picture || opaque(pl.right));
}

// Whether the layer's quad covers the centre of every pixel of the box [x0, x1) x [y0, y1): the
// map to quad points is affine and the covered square convex, so the four corner pixels decide.
// With `margin`, they lie that far inside, so that the compositor's own rounding of the quad
// points cannot leave a pixel uncovered.
bool coversBox(const ComposedLayer& l, GLint x0, GLint y0, GLint x1, GLint y1, float margin = 0) {
    const float xs[2] = {static_cast<float>(x0) + 0.5f, static_cast<float>(x1) - 0.5f};
    const float ys[2] = {static_cast<float>(y0) + 0.5f, static_cast<float>(y1) - 0.5f};
    const auto in = [margin](float c) { return c >= margin && c < 1.0f - margin; };
    for (float px : xs)
        for (float py : ys)
            if (!in(l.u0 + l.ux * px + l.uy * py) || !in(l.v0 + l.vx * px + l.vy * py)) return false;
    return true;
}

// Leaves out the layers under the top opaque one that covers the whole box, and the pictures
// only they sample: nothing of them would show, so they are neither converted nor composed.
// Their items are marked hidden (see Item::hiddenInView), the others shown.
void cullHidden(GLint x0, GLint y0, GLint x1, GLint y1) {
    ProcessorFrame& f = tFrame;
    size_t bottom = 0;
    for (size_t i = f.pending.size(); i-- > 0;)
        if (opaqueLayer(f.pending[i]) && coversBox(f.pending[i].layer, x0, y0, x1, y1)) {
            bottom = i;
            break;
        }
    for (size_t i = 0; i < f.pending.size(); ++i)
        if (Item* item = f.pending[i].item) item->hiddenInView.store(i < bottom, std::memory_order_relaxed);
    if (bottom == 0) return;
    f.pending.erase(f.pending.begin(), f.pending.begin() + static_cast<std::ptrdiff_t>(bottom));
    std::vector<int> index(f.wanted.size(), -1);
    std::vector<WantedPicture> kept;
    for (PendingLayer& pl : f.pending)
        for (int* side : {&pl.left, &pl.right}) {
            if (*side < 0) continue;
            int& to = index[static_cast<size_t>(*side)];
            if (to < 0) {
                to = static_cast<int>(kept.size());
                kept.push_back(f.wanted[static_cast<size_t>(*side)]);
            }
            *side = to;
        }
    f.wanted.swap(kept);
}

// Composes the collected items on the processor over a black box, as drawCollected would draw
// them into it, and hands `use` the box's pixels (blue first, tightly packed), its target pixel
// at the top left and its size; false, calling nothing, when an item is not drawn by a program
// the processor compositor knows or a picture of one cannot be had. A box outside the target
// composes nothing and is true.
using ComposedBox = std::function<void(const uint8_t* pixels, GLint x0, GLint y0, uint32_t w, uint32_t h)>;
bool composeCollectedPixels(const Placement& p, const std::array<GLint, 4>& box, const ComposedBox& use) {
    ProcessorFrame& f = tFrame;
    f.wanted.clear();
    f.pending.clear();
    for (const Draw* d : t.order)
        if (!pendLayer(*d, p)) return false;
    // The scissor box of a zoomed-in view reaches past the target: only the target is composed.
    const GLint x0 = std::max(box[0], 0), y0 = std::max(box[1], 0);
    const GLint x1 = std::min(box[0] + box[2], static_cast<GLint>(p.targetWidth));
    const GLint y1 = std::min(box[1] + box[3], static_cast<GLint>(p.targetHeight));
    if (x1 <= x0 || y1 <= y0) return true;
    cullHidden(x0, y0, x1, y1);
    // An opaque bottom layer writes every pixel of the box whatever was there: nothing to clear.
    const bool covered = !f.pending.empty() && opaqueLayer(f.pending.front()) &&
                         coversBox(f.pending.front().layer, x0, y0, x1, y1, 1e-5f);
    tDrawnItems += f.pending.size();
    const uint32_t bw = static_cast<uint32_t>(x1 - x0), bh = static_cast<uint32_t>(y1 - y0);
    static const uint32_t transparent = 0;
    const SourcePicture none{reinterpret_cast<const uint8_t*>(&transparent), 1, 1, false};
    return holdPictures(0, [&] {
        f.layers.clear();
        for (PendingLayer& pl : f.pending) {
            ComposedLayer l = pl.layer;
            l.left = pl.left >= 0 ? f.wanted[static_cast<size_t>(pl.left)].picture : none;
            if (pl.leftSwapped) l.left.redFirst = !l.left.redFirst;
            l.right = pl.right >= 0 ? f.wanted[static_cast<size_t>(pl.right)].picture : none;
            l.tone = pl.toned ? &pl.tone : nullptr;
            // Planar conversions are opaque; other pictures may not be.
            const auto opaque = [&](int wanted) { return wanted >= 0 && !f.wanted[static_cast<size_t>(wanted)].colour; };
            l.opaque = opaque(pl.left) && l.opacity >= 1.0f &&
                       (l.program == LayerProgram::picture || l.program == LayerProgram::fadeBlack ||
                        l.program == LayerProgram::fadeWhite || opaque(pl.right));
            if (l.program == LayerProgram::fadeBlack || l.program == LayerProgram::fadeWhite)
                l.opaque = opaque(l.progress < 0.5f ? pl.left : pl.right);
            f.layers.push_back(l);
        }
        f.pixels.resize(static_cast<size_t>(bw) * bh * 4);
        uint32_t* px = reinterpret_cast<uint32_t*>(f.pixels.data());
        if (!covered) std::fill(px, px + static_cast<size_t>(bw) * bh, 0xff000000u);
        composeLayers(f.layers.data(), f.layers.size(), f.pixels.data(), static_cast<size_t>(bw) * 4, x0, y0, bw, bh);
        use(f.pixels.data(), x0, y0, bw, bh);
    });
}

// composeCollectedPixels into the box of the bound target, which is `target`'s storage.
bool composeCollected(const Placement& p, const std::array<GLint, 4>& box, Texture& target) {
    return composeCollectedPixels(p, box, [&](const uint8_t* pixels, GLint x0, GLint y0, uint32_t w, uint32_t h) {
        glBindTexture(GL_TEXTURE_2D, target.glName());
        glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA,
                        GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

// Draws `scene` letterboxed into the bound target (black canvas), scaled by (sx, sy) about its
// centre at (cx, cy). `target`, when given, is the bound target's colour texture; with
// `onProcessor`, scenes the processor compositor can draw are composed there instead.
void drawSceneAt(Scene& scene, uint32_t targetW, uint32_t targetH, float cx, float cy, float sx, float sy,
                 Texture* target = nullptr, bool onProcessor = false) {
    const float w = static_cast<float>(scene.width) * sx, h = static_cast<float>(scene.height) * sy;
    const std::array<GLint, 4> box = scissorTo(cx - w / 2, cy - h / 2, w, h);
    const Placement p{targetW, targetH, cx, cy, sx, sy};
    collect(scene);
    if (onProcessor && target && composeCollected(p, box, *target)) {
        releaseCollected();
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const bool wholeTarget = box[0] == 0 && box[1] == 0 && box[2] == static_cast<GLint>(targetW) &&
                             box[3] == static_cast<GLint>(targetH);
    const size_t first = target && wholeTarget && !t.order.empty() && copyFilling(*t.order.front(), p, *target) ? 1 : 0;
    if (first == 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    drawCollected(p, first);
    glDisable(GL_SCISSOR_TEST);
}

// Draws the whole bound target with a built-in program reading `source` over `rect`.
void fullScreenPass(const char* shaderName, GLuint source, const float rect[4]) {
    Shader* sh = device().program(shaderName);
    if (!sh) return;
    glDisable(GL_BLEND);
    glUseProgram(sh->program);
    const float m[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    glUniformMatrix3fv(sh->transform, 1, GL_FALSE, m);
    float constants[16] = {rect[0], rect[1], rect[2], rect[3]};
    glUniform4fv(sh->constants, 4, constants);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// What the collected items from the second on draw, as far as it can change from frame to
// frame; empty when one of them shows a picture that changes without the item changing (a
// render target).
std::vector<uint64_t> overlayOf(uint32_t w, uint32_t h) {
    std::vector<uint64_t> shows{device().shaderGeneration(), w, h};
    for (size_t i = 1; i < t.order.size(); ++i) {
        const Draw& d = *t.order[i];
        for (const Ref<Texture>& texture : d.textures)
            if (texture && !texture->fixedPixels) return {};
        shows.push_back(d.version);
        shows.push_back(d.constantBuffer ? d.constantBuffer->version() : 0);
    }
    return shows;
}

// Draws the collected items from the second on into the overlay's target (transparent, so it
// ends up premultiplied) and reads it back with the span each row covers.
bool drawOverlay(OutputRaw::Overlay& overlay, const Placement& p) {
    const uint32_t w = p.targetWidth, h = p.targetHeight;
    if (!overlay.target.bind(w, h, kPictureStorage)) return false;
    clear(0, 0, 0, 0);
    drawFrom(p, 1);
    overlay.pixels.resize(static_cast<size_t>(w) * h * 4);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE,
                 overlay.pixels.data());
    overlay.spans.assign(h, RowSpan{});
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = overlay.pixels.data() + static_cast<size_t>(y) * w * 4;
        uint32_t from = 0, to = w;
        while (from < w && row[4 * static_cast<size_t>(from) + 3] == 0) ++from;
        while (to > from && row[4 * static_cast<size_t>(to - 1) + 3] == 0) --to;
        overlay.spans[y] = {from, to};
    }
    return true;
}

// Whether the collected items from the second on are ready in the overlay, drawn once while they
// stay as they are from frame to frame. Items that have just changed are left to the usual
// drawing for one frame, so that pictures that change every frame never cost an extra drawing;
// items showing a picture that changes by itself (a render target) always are.
bool overlayReady(OutputRaw::Overlay& overlay, const Placement& p) {
    std::vector<uint64_t> shows = overlayOf(p.targetWidth, p.targetHeight);
    if (!shows.empty() && shows != overlay.shows) {
        const bool steady = shows == overlay.lastSeen;
        overlay.shows.clear();
        if (steady && drawOverlay(overlay, p)) overlay.shows = shows;
    }
    const bool ready = !shows.empty() && shows == overlay.shows;
    overlay.lastSeen = std::move(shows);
    return ready;
}

// The frame of an untouched planar picture filling it (see untouchedFilling): its own planes,
// scaled plane by plane to the frame's size where that differs, with the overlay laid over them
// in the planes when `over`. No colour step: the frame keeps the source's own colours. A picture
// of the frame's own size with nothing over it hands its own luma plane to `fn`, which is called
// while the plane cannot change; every other frame goes out of `o`'s planes.
bool framePlanes(OutputRaw& o, const Draw& d, uint32_t w, uint32_t h, bool over, QuelmFrameFunction fn,
                 uint64_t pts) {
    Texture &ty = *d.textures[0], &tu = *d.textures[1], &tv = *d.textures[2];
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    const bool ownSize = ty.width == w && ty.height == h;
    if (!ownSize || over) o.y.resize(static_cast<size_t>(w) * h);
    o.uv.resize(static_cast<size_t>(cw) * 2 * ch);
    bool sent = false;
    const bool delivered = Texture::withPlanes(ty, tu, tv, [&](const uint8_t* y, const uint8_t* u, const uint8_t* v) {
        if (ownSize) {
            interleaveChroma(u, tu.width, v, tv.width, cw, ch, o.uv.data(), static_cast<size_t>(cw) * 2);
            if (!over) {
                fn(y, static_cast<int32_t>(w), o.uv.data(), static_cast<int32_t>(cw * 2), w, h,
                   static_cast<int64_t>(pts));
                sent = true;
                return;
            }
            std::memcpy(o.y.data(), y, o.y.size());
            return;
        }
        o.scaledU.resize(static_cast<size_t>(cw) * ch);
        o.scaledV.resize(o.scaledU.size());
        stretchPlane(y, ty.width, ty.height, ty.width, o.y.data(), w, h);
        stretchPlane(u, tu.width, tu.height, tu.width, o.scaledU.data(), cw, ch);
        stretchPlane(v, tv.width, tv.height, tv.width, o.scaledV.data(), cw, ch);
        interleaveChroma(o.scaledU.data(), cw, o.scaledV.data(), cw, cw, ch, o.uv.data(), static_cast<size_t>(cw) * 2);
    });
    if (!delivered) return false;
    if (over) {
        OutputRaw::Overlay& overlay = o.overlay;
        if (overlay.planesShow != overlay.shows) {
            layerToPlanes({overlay.pixels.data(), static_cast<size_t>(w) * 4, overlay.spans.data()}, w, h,
                          overlay.planes);
            overlay.planesShow = overlay.shows;
        }
        layPlanarLayer(overlay.planes, o.y.data(), w, o.uv.data(), static_cast<size_t>(cw) * 2);
    }
    if (d.item) d.item->framesFromPlanes.store(true, std::memory_order_relaxed);
    if (!sent)
        fn(o.y.data(), static_cast<int32_t>(w), o.uv.data(), static_cast<int32_t>(cw * 2), w, h,
           static_cast<int64_t>(pts));
    return true;
}

// A frame whose bottom item is an opaque planar picture filling it (see fillingConversion) under
// items that stay as they are (see overlayReady), which is the usual export of a video under a
// still picture and a text, goes into the NV12 frame straight on the processor, without a pass
// over the target: from the picture's own planes when it is untouched, else from its conversion
// with the overlay laid over it. False, delivering nothing, for other frames.
bool composeOnProcessor(OutputRaw& o, const Placement& p, QuelmFrameFunction fn, uint64_t pts) {
    collect(*o.scene);
    const uint32_t w = p.targetWidth, h = p.targetHeight;
    const Draw* bottom = t.order.empty() ? nullptr : t.order.front();
    const bool planes = bottom && untouchedFilling(*bottom, p);
    std::optional<Texture::Conversion> conversion;
    if (bottom && !planes) conversion = fillingConversion(*bottom, p);
    const bool over = t.order.size() > 1;
    bool delivered = false;
    const bool candidate = planes || conversion;
    if (!candidate || !over) o.overlay.lastSeen.clear();
    if (candidate && (!over || overlayReady(o.overlay, p))) {
        const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        if (planes) {
            delivered = framePlanes(o, *bottom, w, h, over, fn, pts);
        } else {
            o.y.resize(static_cast<size_t>(w) * h);
            o.uv.resize(static_cast<size_t>(cw) * 2 * ch);
            const OutputRaw::Overlay& overlay = o.overlay;
            delivered = withFillingPicture(*bottom, *conversion, w, h, [&](const uint8_t* pixels) {
                const size_t stride = static_cast<size_t>(w) * 4;
                if (over)
                    layerToNv12Shared(pixels, stride, {overlay.pixels.data(), stride, overlay.spans.data()}, w, h,
                                      o.y.data(), o.uv.data());
                else
                    pictureToNv12Shared(pixels, PixelOrder::Bgra, stride, w, h, o.y.data(), o.uv.data());
            });
            if (delivered)
                fn(o.y.data(), static_cast<int32_t>(w), o.uv.data(), static_cast<int32_t>(cw * 2), w, h,
                   static_cast<int64_t>(pts));
        }
    }
    releaseCollected();
    return delivered;
}

// Any other frame of the canvas's own size whose items the processor compositor can draw (a
// transition between two clips, a title over a picture that changes every frame) is composed
// there as the rasterizer would compose it and converted into the NV12 frame straight from
// those pixels: no rasterizer pass over the frame and no read-back. False, delivering nothing,
// for frames it cannot compose.
bool composeSceneOnProcessor(OutputRaw& o, const Placement& p, QuelmFrameFunction fn, uint64_t pts) {
    collect(*o.scene);
    const uint32_t w = p.targetWidth, h = p.targetHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const std::array<GLint, 4> box{0, 0, static_cast<GLint>(w), static_cast<GLint>(h)};
    bool delivered = false;
    composeCollectedPixels(p, box, [&](const uint8_t* pixels, GLint, GLint, uint32_t bw, uint32_t bh) {
        if (bw != w || bh != h) return;
        o.y.resize(static_cast<size_t>(w) * h);
        o.uv.resize(static_cast<size_t>(cw) * 2 * ch);
        pictureToNv12Shared(pixels, PixelOrder::Bgra, static_cast<size_t>(w) * 4, w, h, o.y.data(), o.uv.data());
        delivered = true;
    });
    releaseCollected();
    if (delivered)
        fn(o.y.data(), static_cast<int32_t>(w), o.uv.data(), static_cast<int32_t>(cw * 2), w, h,
           static_cast<int64_t>(pts));
    return delivered;
}

} // namespace

uint64_t drawnItemCount() { return tDrawnItems; }
uint64_t rasterizedFrameCount() { return tRasterizedFrames; }

bool composedOnProcessor(const std::string& shader) {
    const Shader* sh = device().program(shader.empty() ? kRgbaShaderName : shader);
    return sh && processorKind(*sh) != ProcessorKind::none;
}

bool beginPass() {
    gl::ThreadContext* ctx = gl::currentContext();
    if (!ctx) return false;
    if (t.passDepth++ == 0) {
        glBindVertexArray(ctx->vao);
        device().collectGarbage(ctx->serial);
    }
    return true;
}

void endPass() {
    if (--t.passDepth == 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFlush();
    }
}

void handleFilters() {
    {
        std::lock_guard lock(device().registry);
        for (Filter* f : device().filters)
            if (f->tryRetain()) t.filters.push_back(Ref<Filter>::adopt(f));
    }
    for (auto& f : t.filters) {
        Ref<Item> item = f->item();
        Draw& d = t.draws.empty() ? t.draws.emplace_back() : t.draws[0];
        if (item) capture(*item, d);
        const uint64_t constantsVersion = item && d.constantBuffer ? d.constantBuffer->version() : 0;
        // An unchanged item (same state, same constants) is already in the output.
        const bool unchanged = f->shows && f->shownItem == item.get() &&
                               (!item || (f->shownItemVersion == d.version && f->shownConstantsVersion == constantsVersion));
        if (!unchanged) {
            // The filter shows its item whatever the item's own visibility and scene drawing.
            const Placement p = filterPlacement(*f);
            // The output texture exists from the filter's creation on.
            bool shown = item && showFilling(d, p, *f->target.color);
            if (!shown) {
                f->target.color->showDrawn();
                if (f->target.bind(f->width, f->height, kPictureStorage)) {
                    clear(0, 0, 0, 0);
                    if (item) {
                        glDisable(GL_BLEND); // keep straight alpha in the output
                        drawOne(d, p, false);
                    }
                    shown = true;
                }
            }
            if (shown) {
                f->shows = true;
                f->shownItem = item.get();
                f->shownItemVersion = item ? d.version : 0;
                f->shownConstantsVersion = constantsVersion;
            }
        }
        d.textures = {};
        d.constantBuffer = nullptr;
    }
    t.filters.clear();
}

bool copiesIntoFilter(Item& item, const Filter& filter) {
    Draw d{};
    capture(item, d);
    return fillingConversion(d, filterPlacement(filter)).has_value();
}

void outputFrames(uint64_t pts) {
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(device().registry);
        for (OutputRaw* o : device().outputs) {
            if (o->frameFn && o->startedOn == self && o->tryRetain()) {
                t.outputs.emplace_back(Ref<OutputRaw>::adopt(o), reinterpret_cast<QuelmFrameFunction>(o->frameFn));
            }
        }
    }
    for (auto& [o, fn] : t.outputs) {
        const uint32_t w = o->width, h = o->height;
        const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        Scene& scene = *o->scene;
        // The scene fits the frame, letterboxed. It is composed at the frame's scale when that is
        // smaller than the canvas and at the canvas size otherwise. A picture of the frame's size
        // is converted on this thread; otherwise the conversion passes scale it into the frame,
        // so a larger frame costs no extra composition.
        float fit = 0, rect[4] = {0, 0, 1, 1};
        uint32_t pw = 1, ph = 1;
        if (scene.width && scene.height) {
            fit = std::min(static_cast<float>(w) / static_cast<float>(scene.width),
                           static_cast<float>(h) / static_cast<float>(scene.height));
            const float compose = std::min(fit, 1.0f);
            pw = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(scene.width * compose)));
            ph = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(scene.height * compose)));
            const float fw = scene.width * fit / static_cast<float>(w), fh = scene.height * fit / static_cast<float>(h);
            rect[0] = (1 - fw) / 2, rect[1] = (1 - fh) / 2, rect[2] = fw, rect[3] = fh;
        }
        if (fit <= 0) { // nothing to show: all black
            o->y.assign(static_cast<size_t>(w) * h, 16);
            o->uv.assign(static_cast<size_t>(cw) * 2 * ch, 128);
            fn(o->y.data(), static_cast<int32_t>(w), o->uv.data(), static_cast<int32_t>(cw * 2), w, h,
               static_cast<int64_t>(pts));
            continue;
        }
        const Placement placement{pw, ph, pw / 2.0f, ph / 2.0f, static_cast<float>(pw) / static_cast<float>(scene.width),
                                  static_cast<float>(ph) / static_cast<float>(scene.height)};
        if (pw == w && ph == h &&
            (composeOnProcessor(*o, placement, fn, pts) || composeSceneOnProcessor(*o, placement, fn, pts)))
            continue;
        if (!o->picture.bind(pw, ph, kPictureStorage)) continue;
        ++tRasterizedFrames;
        // The picture is the scene's own shape, so drawSceneAt clears all of it.
        drawSceneAt(scene, pw, ph, placement.originX, placement.originY, placement.scaleX, placement.scaleY,
                    o->picture.color.get());
        if (pw == w && ph == h) {
            // Composed at the frame's own size: one read-back and the conversion on this thread
            // cost far less than two more passes over every pixel.
            o->composed.resize(static_cast<size_t>(w) * h * 4);
            glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE,
                         o->composed.data());
            o->y.resize(static_cast<size_t>(w) * h);
            o->uv.resize(static_cast<size_t>(cw) * 2 * ch);
            pictureToNv12Shared(o->composed.data(), PixelOrder::Bgra, static_cast<size_t>(w) * 4, w, h, o->y.data(),
                                o->uv.data());
            fn(o->y.data(), static_cast<int32_t>(w), o->uv.data(), static_cast<int32_t>(cw * 2), w, h,
               static_cast<int64_t>(pts));
            continue;
        }
        const GLuint picture = o->picture.color->glName();
        if (!o->luma.bind(w, h, GL_R8)) continue;
        fullScreenPass(kLumaShaderName, picture, rect);
        o->y.resize(static_cast<size_t>(w) * h);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RED, GL_UNSIGNED_BYTE, o->y.data());
        if (!o->chroma.bind(cw, ch, GL_RG8)) continue;
        fullScreenPass(kChromaShaderName, picture, rect);
        o->uv.resize(static_cast<size_t>(cw) * 2 * ch);
        glReadPixels(0, 0, static_cast<GLsizei>(cw), static_cast<GLsizei>(ch), GL_RG, GL_UNSIGNED_BYTE,
                     o->uv.data());
        fn(o->y.data(), static_cast<int32_t>(w), o->uv.data(), static_cast<int32_t>(cw * 2), w, h,
           static_cast<int64_t>(pts));
    }
    t.outputs.clear();
}

namespace {
thread_local QuelmViewDrawFunction tDrawFunction = nullptr;
}

void setDrawFunction(void* fn) { tDrawFunction = reinterpret_cast<QuelmViewDrawFunction>(fn); }

void drawDisplay() {
    // Pictures still waiting from an earlier pass of this thread go out first: their targets are
    // drawn again below.
    finishViews();
    {
        std::lock_guard lock(device().registry);
        for (View* v : device().views)
            if (v->tryRetain()) t.views.push_back(Ref<View>::adopt(v));
    }
    for (auto& v : t.views) {
        const View::State s = v->state();
        if (!v->target.bind(s.width, s.height, kPictureStorage)) continue;
        clear(s.background[0], s.background[1], s.background[2], s.background[3]);
        t.view = v.get();
        t.viewState = s;
        t.viewportW = s.width, t.viewportH = s.height;
        if (tDrawFunction) {
            v->retain(); // the callback's reference, released by the program
            tDrawFunction(v.get());
        } else if (s.scene) {
            const float scale = View::previewScale(s);
            drawViewScene(v.get(), static_cast<uint32_t>(s.scene->width * scale),
                          static_cast<uint32_t>(s.scene->height * scale));
        }
        unbindShader();
        t.view = nullptr;
        t.viewState = {};
        // Reading the picture back waits for the rasterizer to finish it. Under the device lock
        // that wait would hold up every other user of the lock, so the picture is only fenced
        // here (after whatever the callback drew into other targets) and read once the lock is
        // released.
        GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        t.pendingViews.push_back({std::move(v), s.width, s.height, drawn});
    }
    t.views.clear();
    glFlush(); // the rasterizer starts on the pictures now
    if (!t.holdsDeviceLock) finishViews();
}

void setHoldsDeviceLock(bool held) { t.holdsDeviceLock = held; }

bool hasPendingViews() { return !t.pendingViews.empty(); }

void finishViews() {
    if (t.pendingViews.empty()) return;
    std::vector<ThreadState::PendingView> pending;
    pending.swap(t.pendingViews);
    for (auto& p : pending) {
        if (p.drawn) {
            // Flushed already; a failed wait leaves it to glReadPixels, which waits on its own.
            while (glClientWaitSync(p.drawn, 0, 100'000'000) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(p.drawn);
        }
        // A view detached or dropped since it was drawn gets no picture: its output may be gone.
        bool attached = false;
        {
            std::lock_guard lock(device().registry);
            attached = std::find(device().views.begin(), device().views.end(), p.view.get()) != device().views.end();
        }
        if (!attached || p.view->isLastReference()) continue;
        View& v = *p.view;
        // Only drawDisplay on this thread binds the target, so it is still the picture drawn above.
        if (!v.target.bind(p.width, p.height, kPictureStorage)) continue;
        v.readback.resize(static_cast<size_t>(p.width) * p.height * 4);
        glReadPixels(0, 0, static_cast<GLsizei>(p.width), static_cast<GLsizei>(p.height), GL_BGRA, GL_UNSIGNED_BYTE,
                     v.readback.data());
        swapRedBlue(v.readback.data(), static_cast<size_t>(p.width) * p.height); // views hand over red first
        if (v.setTextureFn) {
            QuelmTextureFrame frame{p.width, p.height, p.width * 4, v.readback.data()};
            reinterpret_cast<QuelmSetTextureFunction>(v.setTextureFn)(v.output, &frame);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The references go here, on this thread, like those of a pass.
    pending.clear();
}

void drawViewScene(View* view, uint32_t width, uint32_t height) {
    if (!view || view != t.view) return; // only inside this view's draw callback
    const View::State& s = t.viewState;
    Ref<Scene> scene = view->scene();
    if (!scene || scene->width == 0 || scene->height == 0) return;
    const float sx = static_cast<float>(width) / static_cast<float>(scene->width);
    const float sy = static_cast<float>(height) / static_cast<float>(scene->height);
    glViewport(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
    drawSceneAt(*scene, s.width, s.height, s.width / 2.0f, s.height / 2.0f, sx, sy, view->target.color.get(), true);
    glViewport(0, 0, static_cast<GLsizei>(t.viewportW), static_cast<GLsizei>(t.viewportH));
    t.bound = nullptr;
}

bool bindShader(const char* name) {
    if (!t.view || !name) return false;
    Shader* sh = device().program(name);
    if (!sh) return false;
    glUseProgram(sh->program);
    const float zero[16] = {};
    if (sh->constants >= 0) glUniform4fv(sh->constants, 4, zero);
    useBlending();
    t.bound = sh;
    return true;
}

void unbindShader() {
    if (t.bound) glUseProgram(0);
    t.bound = nullptr;
}

void setViewport(uint32_t width, uint32_t height) {
    if (!t.view) return;
    t.viewportW = width, t.viewportH = height;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

bool bindTexture(Texture* texture, int32_t slot) {
    if (!t.view || slot < 0 || slot > 3) return false;
    const GLuint name = texture ? texture->glName() : 0;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    glBindTexture(GL_TEXTURE_2D, name ? name : device().emptyTexture());
    glActiveTexture(GL_TEXTURE0);
    return name != 0;
}

void unbindTexture() {
    if (!t.view) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void drawRect(float x, float y, float w, float h, float rotation, float viewportW, float viewportH) {
    if (!t.view || !t.bound) return;
    if (viewportW <= 0) viewportW = static_cast<float>(t.viewportW);
    if (viewportH <= 0) viewportH = static_cast<float>(t.viewportH);
    if (viewportW <= 0 || viewportH <= 0) return;
    // Scaled-scene space to view pixels: v = p - previewOffset, previewOffset = -(size / 2).
    const float ox = static_cast<float>(t.viewState.width) / 2.0f, oy = static_cast<float>(t.viewState.height) / 2.0f;
    Placement p{static_cast<uint32_t>(viewportW), static_cast<uint32_t>(viewportH), ox, oy, 1, 1};
    float m[9];
    transform(p, x, y, w, h, rotation, m);
    glUseProgram(t.bound->program);
    glUniformMatrix3fv(t.bound->transform, 1, GL_FALSE, m);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace quelm::render
