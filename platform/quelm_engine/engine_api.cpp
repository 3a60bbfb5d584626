// The exported C functions: argument checks, reference handling and dispatch to the objects.
#include "quelm_engine.h"

#include "audio.h"
#include "builtin_shaders.h"
#include "engine_objects.h"
#include "prepare.h"
#include "renderer.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace quelm;

namespace {

// Every entry point that may need the built-in programs calls this first, so whichever comes first
// does the work and the callers need no agreed order.
void registerBuiltins() {
    static std::once_flag once;
    // A second thread arriving during the first registration waits here until all three programs
    // are added. The body must not reach registerBuiltins again, since a nested call on the same
    // flag would wait for itself.
    std::call_once(once, [] {
        device().addShader(kRgbaShaderName, kQuadVertexShader, kRgbaPixelShader);
        device().addShader(kLumaShaderName, kQuadVertexShader, kLumaPixelShader);
        device().addShader(kChromaShaderName, kQuadVertexShader, kChromaPixelShader);
    });
}

// Runs one render pass body under the engine's render lock on a thread with a context.
template <class F>
void pass(F&& body) {
    // Done before the render lock is taken, so the one-time registration does not run under a lock
    // taken here.
    registerBuiltins();
    std::lock_guard lock(device().render);
    // When the pass cannot begin, neither the body nor endPass runs; the guard still gives the
    // lock back.
    if (!render::beginPass()) return;
    body();
    render::endPass();
}

// Gives up one reference instead of deleting: an item holds its textures and constant buffer
// through Ref, so the caller's handle need not be the last one. An address that as turns into null
// is ignored.
template <class T>
void releaseAs(void* address) {
    if (T* o = as<T>(address)) o->release();
}

// For state that affects what is drawn: it goes through change, whereas setItemFlag and the
// readers below use with. Choosing the wrong one for a new setter decides whether filters notice
// the edit.
template <class F>
void withItem(void* address, F&& f) {
    if (Item* item = as<Item>(address)) item->change(f);
}

// Flags that never change what the item draws: no new version, so filters keep their output.
template <class F>
void setItemFlag(void* address, F&& f) {
    if (Item* item = as<Item>(address)) item->with(f);
}

// The callback stores into the caller's locals and does not run without an item, so those locals
// must be given their fallback values beforehand.
template <class F>
void readItemState(void* address, F&& f) {
    if (Item* item = as<Item>(address)) item->with(f);
}

// R is deduced from the fallback, which therefore also fixes the return type: 0.0f gives float, 0
// gives int and false gives bool.
template <class R, class F>
R readItem(void* address, R fallback, F&& f) {
    Item* item = as<Item>(address);
    return item ? item->with(f) : fallback;
}

// Either pointer may be null when the caller wants just one of the two values.
void writePair(uint32_t* a, uint32_t* b, uint32_t va, uint32_t vb) {
    if (a) *a = va;
    if (b) *b = vb;
}
void writePair(float* a, float* b, float va, float vb) {
    if (a) *a = va;
    if (b) *b = vb;
}

// Everything but R8 counts as four bytes, so an unknown format has to be refused before the result
// is used, as makeTexture does.
uint32_t bytesPerPixel(int format) { return format == QUELM_FORMAT_R8 ? 1 : 4; }

// Copies the caller's pixels into a tightly packed buffer, so they may be freed or reused once
// this returns. For RGBA8 at 100 x 10 with a stride of 512, row is 400, needed is 5120 and the
// packed buffer holds 4000 bytes. Bad arguments give null before anything is allocated.
void* makeTexture(const void* pixels, uint64_t available, uint32_t stride, int format, uint32_t width,
                  uint32_t height) {
    constexpr uint32_t kMaxSide = 16384; // the largest texture GL implementations take
    if (!pixels || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    if (format != QUELM_FORMAT_RGBA8 && format != QUELM_FORMAT_R8) return nullptr;
    const uint64_t row = static_cast<uint64_t>(width) * bytesPerPixel(format);
    // With a stride shorter than a row, the rows would overlap and the last one would be read past
    // the size computed below.
    if (stride < row) return nullptr;
    // The padding after the last row counts too: in the 100 x 10 example 5008 bytes would hold
    // every pixel, yet 5120 are required. The product is taken in 64 bits because stride can be
    // any 32-bit value; with height at most 16384 it stays below 2^46.
    const uint64_t needed = static_cast<uint64_t>(height) * stride;
    if (available < needed) return nullptr;
    // Sides within kMaxSide need at most 2^30 bytes when tightly packed, so this can only stop
    // rows with very large padding.
    if (needed > (uint64_t{1} << 32)) return nullptr; // beyond any texture GL would take
    std::vector<uint8_t> packed = device().takeBuffer(static_cast<size_t>(row * height));
    const auto* src = static_cast<const uint8_t*>(pixels);
    // Without padding the whole picture is one block. The copy takes its length from the buffer,
    // so takeBuffer has to return one of exactly the size asked for.
    if (stride == row) {
        std::memcpy(packed.data(), src, packed.size());
    } else {
        // The destination advances by row and the source by stride, which drops the padding.
        for (uint32_t y = 0; y < height; ++y) std::memcpy(packed.data() + y * row, src + uint64_t{y} * stride, row);
    }
    // The caller owns the new texture and gives it back through destroyGsTexture.
    return new Texture(width, height, format, std::move(packed));
}

} // namespace

extern "C" {

// --- Device ------------------------------------------------------------------------------------

bool createGsDevice(void) {
    registerBuiltins();
    // The result speaks for the display alone; the programs are registered whether or not it
    // succeeds.
    return gl::initDisplay();
}

void gsDeviceAddShader(const char* name, const char* vertexSource, const char* pixelSource) {
    if (!name || !*name) return;
    // The built-in programs go in before the caller's, so a later first use of the engine cannot
    // add a built-in on top of a program the caller gave the same name.
    registerBuiltins();
    device().addShader(name, vertexSource, pixelSource);
}

void gsDeviceEnter(void) {
    device().enter();
    // Set after the lock is held and cleared before it is given up, so the mark does not outlast
    // the lock it stands for.
    render::setHoldsDeviceLock(true);
}

bool gsDeviceTryEnter(void) {
    // On failure the mark stays as it was, and the caller must not call gsDeviceLeave for this
    // attempt.
    if (!device().tryEnter()) return false;
    render::setHoldsDeviceLock(true);
    return true;
}

void gsDeviceLeave(void) {
    render::setHoldsDeviceLock(false);
    device().leave();
    // The views this thread drew under the lock are read back now, outside it. A thread that
    // drew nothing (the user-interface thread setting visibility) takes no render lock here.
    if (render::hasPendingViews()) {
        // The device lock is already released here, so this function does not hold it while
        // waiting for the render lock.
        std::lock_guard lock(device().render);
        render::finishViews();
    }
}

void gsDeviceInitThreadContext(void) {
    registerBuiltins();
    gl::currentContext();
}

void gsDeviceUninitThreadContext(void) {
    std::lock_guard lock(device().render);
    // Views still pending are finished while the thread has its context, which the last step
    // releases.
    render::finishViews();
    render::setHoldsDeviceLock(false);
    gl::releaseThreadContext();
}

void gsDeviceDrawDisplay(void) {
    pass([] { render::drawDisplay(); });
}

void gsDevicePrepareRender(void) {
    pass([] { render::prepareNextPass(); });
}

// Both counters are read directly, without the render lock and without opening a pass.
uint64_t quelmDiagnosticsDrawnItems(void) { return render::drawnItemCount(); }
uint64_t quelmDiagnosticsRasterizedFrames(void) { return render::rasterizedFrameCount(); }

// The second argument is accepted but ignored; the timestamp alone goes to the outputs.
void gsDeviceOutputFrame(uint64_t pts, uint32_t) {
    pass([&] { render::outputFrames(pts); });
}

void gsDeviceHandleFilter(void) {
    pass([] { render::handleFilters(); });
}

// --- Immediate drawing -------------------------------------------------------------------------

bool gsContextBindShader(const char* name) { return render::bindShader(name); }
// Like the other immediate calls, this goes straight to the renderer: it takes no lock and begins
// no pass of its own.
void gsContextUnbindShader(void) { render::unbindShader(); }
void gsContextSetViewport(uint32_t width, uint32_t height) { render::setViewport(width, height); }
void gsContextDrawRect(float x, float y, float width, float height, float rotation, float viewportWidth,
                       float viewportHeight) {
    render::drawRect(x, y, width, height, rotation, viewportWidth, viewportHeight);
}

// --- Textures and constant buffers -------------------------------------------------------------

void* createGsTexture(const void* pixels, uint32_t stride, int format, uint32_t width, uint32_t height) {
    // No byte count is known here, so the largest value switches the length check off. The caller
    // must guarantee that height times stride bytes can be read, including the padding of the last
    // row.
    return makeTexture(pixels, std::numeric_limits<uint64_t>::max(), stride, format, width, height);
}

void* createGsTextureFromBuffer(const void* pixels, uint64_t byteCount, uint32_t stride, int format,
                                uint32_t width, uint32_t height) {
    return makeTexture(pixels, byteCount, stride, format, width, height);
}

void destroyGsTexture(void* texture) { releaseAs<Texture>(texture); }

bool gsTextureBindShaderResource(void* texture, int32_t slot) {
    Texture* t = as<Texture>(texture);
    // False means either that the address is no texture or that the renderer did not bind it.
    return t && render::bindTexture(t, slot);
}

void gsTextureUnbindShaderResource(void* texture) {
    // The handle only decides whether the call is made; the renderer is not told which texture is
    // meant.
    if (as<Texture>(texture)) render::unbindTexture();
}

void* createGsConstantBuffer(uint32_t size) {
    // Sizes from 1 to 65536 bytes are accepted; others give null.
    if (size == 0 || size > 65536) return nullptr;
    return new ConstantBuffer(size);
}

void destroyGsConstantBuffer(void* buffer) { releaseAs<ConstantBuffer>(buffer); }

void gsConstantBufferUpdate(void* buffer, const void* data, uint32_t count) {
    if (ConstantBuffer* b = as<ConstantBuffer>(buffer)) b->update(data, count);
}

// --- Scenes ------------------------------------------------------------------------------------

void* createGsScene(uint32_t width, uint32_t height) { return new Scene(width, height); }
void destroyGsScene(void* scene) { releaseAs<Scene>(scene); }

void gsSceneAddItem(void* scene, void* item) {
    if (Scene* s = as<Scene>(scene)) s->add(as<Item>(item));
}

void gsSceneRemoveItem(void* scene, void* item) {
    if (Scene* s = as<Scene>(scene)) s->remove(as<Item>(item));
}

void gsSceneSortItem(void* scene) {
    if (Scene* s = as<Scene>(scene)) s->sort();
}

uint32_t gsSceneItemCount(void* scene) {
    Scene* s = as<Scene>(scene);
    return s ? s->count() : 0;
}

uint32_t gsSceneGetItems(void* scene, void** items, uint32_t capacity) {
    Scene* s = as<Scene>(scene);
    return s ? s->copyItems(items, capacity) : 0;
}

void gsSceneGetSize(void* scene, uint32_t* width, uint32_t* height) {
    Scene* s = as<Scene>(scene);
    // A missing scene writes 0 x 0 instead of leaving the caller's variables as they were.
    writePair(width, height, s ? s->width : 0, s ? s->height : 0);
}

// --- Items -------------------------------------------------------------------------------------

void* createGsItem(float width, float height) { return new Item(width, height); }
void destroyGsItem(void* item) { releaseAs<Item>(item); }

void gsItemSetPos(void* item, float x, float y) {
    // Both coordinates go in one change, so a reader under the item's lock cannot see the new x
    // beside the old y.
    withItem(item, [&](ItemState& s) { s.x = x, s.y = y; });
}
void gsItemGetPos(void* item, float* x, float* y) {
    float vx = 0, vy = 0;
    readItemState(item, [&](ItemState& s) { vx = s.x, vy = s.y; });
    writePair(x, y, vx, vy);
}
void gsItemSetSize(void* item, float width, float height) {
    withItem(item, [&](ItemState& s) { s.width = width, s.height = height; });
}
void gsItemGetSize(void* item, float* width, float* height) {
    float w = 0, h = 0;
    readItemState(item, [&](ItemState& s) { w = s.width, h = s.height; });
    writePair(width, height, w, h);
}
void gsItemSetRotation(void* item, float radians) {
    withItem(item, [&](ItemState& s) { s.rotation = radians; });
}
float gsItemGetRotation(void* item) {
    return readItem(item, 0.0f, [](ItemState& s) { return s.rotation; });
}
void gsItemSetZValue(void* item, int32_t z) {
    withItem(item, [&](ItemState& s) { s.z = z; });
}
int32_t gsItemGetZValue(void* item) {
    return readItem(item, 0, [](ItemState& s) { return s.z; });
}

// Replaces all four texture slots at once. A null array clears them; otherwise exactly four
// entries are read, so the array must be that long, with null for unused slots. The first three
// are then tried as the planes of one picture, and their conversion may start here.
void gsItemSetTexture(void* item, void** textures) {
    Item* i = as<Item>(item);
    if (!i) return;
    std::array<Ref<Texture>, 4> next;
    if (textures) {
        // References are taken before the item's lock, so little more than a swap happens under
        // it.
        for (size_t k = 0; k < 4; ++k) next[k] = Ref<Texture>::share(as<Texture>(textures[k]));
    }
    std::string shader;
    Ref<ConstantBuffer> constants;
    // The old textures are released after the item's lock, by `next` going out of scope.
    i->change([&](ItemState& s) {
        std::swap(s.textures, next);
        // Copied under the same lock as the swap, so the choice below uses the program and
        // constants that were current when these textures went in. The Ref keeps the constant
        // buffer alive after the lock is gone.
        shader = s.shader;
        constants = s.constants;
    });
    // A planar picture for a program that takes it converted: convert it now, off the pass, as
    // the pass will ask for it (see drawOne).
    Texture* y = textures ? as<Texture>(textures[0]) : nullptr;
    // Read from the caller's array because after the swap `next` holds the item's previous
    // textures. The caller's own references must last until this function returns.
    Texture* u = textures ? as<Texture>(textures[1]) : nullptr;
    Texture* v = textures ? as<Texture>(textures[2]) : nullptr;
    const unsigned features = device().declaredFeatures(shader);
    // Starting early needs all three planes, a program that takes them converted, and an item
    // neither drawn straight from its planes nor hidden in its view. The two flags are read
    // relaxed and outside the item's lock: they only steer whether to begin now and protect no
    // other data.
    if (!y || !u || !v || !(features & kConvertedPlanes) || i->framesFromPlanes.load(std::memory_order_relaxed) ||
        i->hiddenInView.load(std::memory_order_relaxed))
        return;
    // Stays all zero when the item has no constant buffer, and the conversion is then worked out
    // from zeros.
    float block[16] = {};
    if (constants) constants->read(block);
    y->startConversion(*u, *v, render::planarConversion(features, block, *y).conversion);
}

void gsItemSetShader(void* item, const char* name) {
    // A null name becomes the empty string. The copy is made before the item is locked, and the
    // swap leaves the old name in `n`, to be freed after the lock.
    std::string n = name ? name : "";
    withItem(item, [&](ItemState& s) { s.shader.swap(n); });
}

void gsItemSetConstantBuffer(void* item, void* buffer) {
    // The swap below leaves the item's former buffer in `b`, so its reference is dropped once the
    // change is over. A null buffer detaches the current one.
    Ref<ConstantBuffer> b = Ref<ConstantBuffer>::share(as<ConstantBuffer>(buffer));
    withItem(item, [&](ItemState& s) { std::swap(s.constants, b); });
}

void gsItemSetCropSize(void* item, float width, float height) {
    // Treated like the flags: a new crop size alone makes no new version of the item.
    setItemFlag(item, [&](ItemState& s) { s.cropWidth = width, s.cropHeight = height; });
}

// Each use defines an exported setter and getter for one bool of ItemState. The getter answers
// false for a missing item, so false does not prove that the item exists.
#define QUELM_ITEM_FLAG(setter, getter, field)                                         \
    void setter(void* item, bool value) {                                              \
        setItemFlag(item, [&](ItemState& s) { s.field = value; });                     \
    }                                                                                  \
    bool getter(void* item) {                                                          \
        return readItem(item, false, [](ItemState& s) { return s.field; });            \
    }

QUELM_ITEM_FLAG(gsItemSetKeepAspect, gsItemIsKeepAspect, keepAspect)
QUELM_ITEM_FLAG(gsItemSetVisible, gsItemIsVisible, visible)
QUELM_ITEM_FLAG(gsItemSetSelected, gsItemIsSelected, selected)
QUELM_ITEM_FLAG(gsItemSetHoverable, gsItemIsHoverable, hoverable)
QUELM_ITEM_FLAG(gsItemSetSelectable, gsItemIsSelectable, selectable)
#undef QUELM_ITEM_FLAG

void gsItemSetHovered(void* item, bool value) {
    // Written out by hand because hovering has a setter but no getter here, which the macro would
    // add.
    setItemFlag(item, [&](ItemState& s) { s.hovered = value; });
}
void gsItemEnableDraw(void* item) {
    // Kept apart from `visible`: enabling drawing does not make an item visible again, and
    // gsItemIsVisible does not report this switch.
    setItemFlag(item, [](ItemState& s) { s.drawEnabled = true; });
}
void gsItemDisableDraw(void* item) {
    setItemFlag(item, [](ItemState& s) { s.drawEnabled = false; });
}

// --- Views -------------------------------------------------------------------------------------

void* createGsView(uint32_t width, uint32_t height, void* setTexture, void* output) {
    return new View(width, height, setTexture, output);
}

void destroyGsView(void* view) { releaseAs<View>(view); }

void gsViewAttach(void* view) {
    View* v = as<View>(view);
    if (!v) return;
    // The registry lock covers the device's lists of views, filters and outputs, so each attach
    // and detach here holds it while editing its list.
    std::lock_guard lock(device().registry);
    Device::addTo(device().views, v);
}

void gsViewDetach(void* view) {
    View* v = as<View>(view);
    if (!v) return;
    std::lock_guard lock(device().registry);
    Device::removeFrom(device().views, v);
}

void gsViewPresent(void*) {} // views are always ready to draw

void gsViewSetScene(void* view, void* scene) {
    if (View* v = as<View>(view)) v->setScene(as<Scene>(scene));
}

void* gsViewGetScene(void* view) {
    View* v = as<View>(view);
    // leak hands the reference held by the temporary Ref to the caller, who has to give it back
    // with destroyGsScene; otherwise the scene stays alive.
    return v ? v->scene().leak() : nullptr;
}

void gsViewSetSize(void* view, uint32_t width, uint32_t height) {
    if (View* v = as<View>(view)) v->setSize(width, height);
}

void gsViewGetSize(void* view, uint32_t* width, uint32_t* height) {
    View* v = as<View>(view);
    // One copy of the state supplies both numbers, so width and height belong together even if
    // another thread resizes the view.
    View::State s = v ? v->state() : View::State{};
    writePair(width, height, v ? s.width : 0, v ? s.height : 0);
}

void gsViewSetBackground(void* view, float red, float green, float blue, float alpha) {
    if (View* v = as<View>(view)) v->setBackground(red, green, blue, alpha);
}

void gsViewSetPreviewPadding(void* view, float padding) {
    // set passes its callback the padding, user scale, clamp x and clamp y, in that order. All
    // four are floats, so a setter that picks the wrong position still compiles.
    if (View* v = as<View>(view)) v->set([&](float& p, float&, float&, float&) { p = padding; });
}

float gsViewGetPreviewScale(void* view) {
    View* v = as<View>(view);
    return v ? View::previewScale(v->state()) : 0.0f;
}

void gsViewGetPreviewOffset(void* view, float* x, float* y) {
    View* v = as<View>(view);
    if (!v) return writePair(x, y, 0.0f, 0.0f);
    const View::State s = v->state();
    // The offset is minus half the view's size: 1280 x 720 gives -640 and -360. Converting to
    // float first matters, since negating an unsigned width would wrap, and it keeps the half of
    // odd sizes: 1281 gives -640.5.
    writePair(x, y, -static_cast<float>(s.width) / 2.0f, -static_cast<float>(s.height) / 2.0f);
}

void gsViewSetUserScale(void* view, float scale) {
    if (View* v = as<View>(view)) v->set([&](float&, float& u, float&, float&) { u = scale; });
}

float gsViewGetClampX(void* view) {
    View* v = as<View>(view);
    // NAN marks a missing view, because 0 could be a real clamp value. Callers must test with
    // isnan, as NAN compares unequal even to itself.
    return v ? v->state().clampX : NAN;
}
float gsViewGetClampY(void* view) {
    View* v = as<View>(view);
    return v ? v->state().clampY : NAN;
}
void gsViewSetClampX(void* view, float value) {
    if (View* v = as<View>(view)) v->set([&](float&, float&, float& cx, float&) { cx = value; });
}
void gsViewSetClampY(void* view, float value) {
    if (View* v = as<View>(view)) v->set([&](float&, float&, float&, float& cy) { cy = value; });
}

void gsViewDrawScene(void* view, uint32_t width, uint32_t height) {
    // Takes the render lock directly instead of using pass, so no pass is begun or ended around
    // the drawing and the built-in programs are not registered here.
    std::lock_guard lock(device().render);
    render::drawViewScene(as<View>(view), width, height);
}

void gsViewSetDrawFunction(void* function) { render::setDrawFunction(function); }

// --- Filters -----------------------------------------------------------------------------------

void* createGsFilter(uint32_t width, uint32_t height) { return new Filter(width, height); }

void destroyGsFilter(void* filter) { releaseAs<Filter>(filter); }

void gsFilterAttach(void* filter) {
    Filter* f = as<Filter>(filter);
    if (!f) return;
    std::lock_guard lock(device().registry);
    Device::addTo(device().filters, f);
}

void gsFilterDetach(void* filter) {
    Filter* f = as<Filter>(filter);
    if (!f) return;
    std::lock_guard lock(device().registry);
    Device::removeFrom(device().filters, f);
}

void gsFilterSetGsItem(void* filter, void* item) {
    if (Filter* f = as<Filter>(filter)) f->setItem(as<Item>(item));
}

void* gsFilterGetOutputTexture(void* filter) {
    Filter* f = as<Filter>(filter);
    // As with gsViewGetScene, the caller receives a reference of its own, to be returned with
    // destroyGsTexture.
    return f ? f->output().leak() : nullptr;
}

// --- Raw output --------------------------------------------------------------------------------

void* createGsOutputRaw(void* scene, uint32_t width, uint32_t height) {
    Scene* s = as<Scene>(scene);
    // An output needs a scene and a size from the start; without them there is no object, and the
    // other raw output calls ignore the null.
    if (!s || width == 0 || height == 0) return nullptr;
    return new OutputRaw(s, width, height);
}

void destroyGsOutputRaw(void* raw) { releaseAs<OutputRaw>(raw); }

void gsOutputRawStart(void* raw, void* frameFunction) {
    OutputRaw* o = as<OutputRaw>(raw);
    if (!o) return;
    std::lock_guard lock(device().registry);
    // The function and the thread are stored before the output joins the list, all under one lock,
    // so code that walks the list under that lock finds both in place.
    o->frameFn = frameFunction;
    o->startedOn = std::this_thread::get_id();
    Device::addTo(device().outputs, o);
}

void gsOutputRawStop(void* raw) {
    OutputRaw* o = as<OutputRaw>(raw);
    if (!o) return;
    std::lock_guard lock(device().registry);
    // Clearing the function and leaving the list happen under the same lock as the start, so no
    // holder of it sees an output that is listed but has no function.
    o->frameFn = nullptr;
    Device::removeFrom(device().outputs, o);
}

// --- Audio -------------------------------------------------------------------------------------

void* createBlockingAudioMixer(void) { return new AudioMixer; }
void destroyBlockingAudioMixer(void* mixer) { releaseAs<AudioMixer>(mixer); }

int64_t blockingAudioMixerAddChannel(void* mixer) {
    AudioMixer* m = as<AudioMixer>(mixer);
    // A missing mixer gives 0 in place of a channel number.
    return m ? m->addChannel() : 0;
}

void blockingAudioMixerPushSample(void* mixer, int64_t channel, const void* data, uint32_t count, int32_t volume) {
    if (AudioMixer* m = as<AudioMixer>(mixer)) m->push(channel, data, count, volume);
}

void blockingAudioMixerDoMix(void* mixer, void* output, uint32_t count) {
    if (AudioMixer* m = as<AudioMixer>(mixer)) m->mix(output, count);
}

void* createSoundTouchContoller(uint32_t sampleRate, uint32_t channels, uint32_t tempoPercent) {
    return new TempoController(sampleRate, channels, tempoPercent);
}

void destroySoundTouchController(void* tempo) { releaseAs<TempoController>(tempo); }

void soundTouchControllerPushSamples(void* tempo, const void* data, uint32_t frames) {
    if (TempoController* t = as<TempoController>(tempo)) t->push(data, frames);
}

uint32_t soundTouchControllerReadSamples(void* tempo, void* output, uint32_t capacity) {
    TempoController* t = as<TempoController>(tempo);
    // A missing controller reads as 0 and leaves the output buffer untouched, so the caller must
    // go by the returned count and not by the buffer.
    return t ? t->read(output, capacity) : 0;
}

} // extern "C"
