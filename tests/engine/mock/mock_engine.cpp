// A stand-in engine library for the binding tests. It exports most engine functions (one on
// purpose not: gsViewSetClampX), keeps reference counts like the engine does, and logs every
// call so that tests can see what the bindings passed. Objects are never freed, so a release of
// an already released object is counted instead of crashing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Tag of an object. Drawing picks out the views by it and frame output the raw outputs.
enum Kind { Texture, Buffer, Scene, Item, View, Filter, Raw, Mixer, Tempo };

// One struct serves every kind of object, and each kind uses only some of the fields.
struct Obj {
    Kind kind = Texture;
    // The first reference belongs to whoever created the object.
    int refs = 1;
    // A scene links its items, an item its textures and a view its one scene. They are released
    // when the owner's count reaches zero.
    std::vector<Obj*> links; // references this object holds
    // Written by gsItemSetPos and read back by gsItemGetPos, so a new item is at 0,0.
    float a = 0, b = 0;      // size, position or similar
    std::uint32_t w = 0, h = 0;
    // Attached is used by views and filters, started by raw outputs.
    bool attached = false, started = false;
    std::int64_t nextChannel = 1;
    // Frames that a tempo object has ready to be read.
    std::uint64_t pending = 0;
    // A percentage: 200 halves the number of frames, 100 keeps it. It is used as a divisor, so it
    // must not be zero.
    std::uint32_t tempo = 100;
    Obj* texture = nullptr; // a filter's output
};

// Guards the state below. Each exported function takes it through LOCK, and the two that call back
// into the tests let it go before the callback runs.
std::recursive_mutex mutex;
// Never destroyed, so the objects stay reachable until the leak check at exit.
std::vector<Obj*>& objects = *new std::vector<Obj*>;
// One line of text for each call, in call order. Tests compare these texts, so a changed log
// format breaks their expectations.
std::vector<std::string> calls;
// Keeps the text alive whose pointer mockLog returns.
std::string joined;
// A running total for the process. mockClear does not reset it.
int badReleases = 0;
// There is one draw callback for the process, not one for each view.
void (*drawCallback)(void*) = nullptr;
using FrameFn = void (*)(const std::uint8_t*, std::int32_t, const std::uint8_t*, std::int32_t, std::uint32_t,
                         std::uint32_t, std::int64_t);
// Also shared: the last start sets it for every raw output, and stopping an output does not clear
// it.
FrameFn frameCallback = nullptr;
// Holds 64 bytes, the second plane starting at byte 32. Consumers get pointers that are not null
// but no full picture, so tests look at the pointers and not at pixels.
std::uint8_t planes[64];

// The caller holds the lock, as this appends to the shared list. Text beyond 511 characters is cut
// off.
template <typename... A>
void log(const char* format, A... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    calls.emplace_back(text);
}

// Creates an object with one reference. It stays in the list after its last release, so later
// calls can still look at its count.
Obj* make(Kind kind) {
    auto* o = new Obj;
    o->kind = kind;
    objects.push_back(o);
    return o;
}

void release(Obj* o);

// Null is accepted, so callers can pass on an optional object unchecked.
void addRef(Obj* o) {
    if (o) ++o->refs;
}

void release(Obj* o) {
    if (!o) return;
    // The object has already ended. The release is counted and the count stays at zero, so one
    // mistake does not spread to the linked objects.
    if (o->refs <= 0) {
        ++badReleases;
        return;
    }
    // The last reference also gives up what the object holds, which may end those objects in turn.
    // A scene that held the last reference to an item ends the item with it. Clearing the links
    // drops the pointers once their references are given back.
    if (--o->refs == 0) {
        for (Obj* l : o->links) release(l);
        o->links.clear();
        if (o->texture) release(o->texture);
        o->texture = nullptr;
    }
}

Obj* obj(void* p) { return static_cast<Obj*>(p); }

} // namespace

// Declares a local guard that holds the mutex until the enclosing scope ends.
#define LOCK std::lock_guard lock_(mutex)
// C linkage keeps the plain names that a symbol lookup asks for, and the visibility attribute
// exports them even when the build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

// ---- test access ----
EXPORT const char* mockLog() {
    LOCK;
    // The text is rebuilt on each call, so a returned pointer is only good until the next call of
    // this function. The caller has to copy what it wants to keep.
    joined.clear();
    for (auto& c : calls) joined += c + "\n";
    return joined.c_str();
}
EXPORT void mockClear() {
    LOCK;
    // Only the log is emptied. Objects, the count of bad releases and the registered callbacks
    // stay as they are.
    calls.clear();
}
EXPORT int mockRefs(void* p) {
    LOCK;
    // Gives 0 for an object that has ended and -1 for null.
    return p ? obj(p)->refs : -1;
}
EXPORT int mockLive() {
    LOCK;
    int n = 0;
    // Ended objects remain in the list, so only those with a reference left are counted.
    for (Obj* o : objects) n += o->refs > 0;
    return n;
}
EXPORT int mockBadReleases() {
    LOCK;
    return badReleases;
}

// ---- device ----
EXPORT bool createGsDevice() { LOCK; log("createGsDevice()"); return true; }
EXPORT void gsDeviceAddShader(const char* n, const char* v, const char* p) { LOCK; log("gsDeviceAddShader(%s,%s,%s)", n, v, p); }
// Entering and leaving is only logged and nothing is really locked. Tests check it by counting the
// lines.
EXPORT void gsDeviceEnter() { LOCK; log("gsDeviceEnter()"); }
EXPORT void gsDeviceLeave() { LOCK; log("gsDeviceLeave()"); }
EXPORT bool gsDeviceTryEnter() { LOCK; log("gsDeviceTryEnter()"); return true; }
EXPORT void gsDeviceInitThreadContext() { LOCK; log("gsDeviceInitThreadContext()"); }
EXPORT void gsDeviceUninitThreadContext() { LOCK; log("gsDeviceUninitThreadContext()"); }
EXPORT void gsDeviceHandleFilter() { LOCK; log("gsDeviceHandleFilter()"); }
EXPORT void gsDevicePrepareRender() { LOCK; log("gsDevicePrepareRender()"); }
EXPORT void gsDeviceDrawDisplay() {
    std::vector<Obj*> views;
    // The callback is copied under the lock and called without it, because a draw function calls
    // back into this library.
    void (*cb)(void*);
    {
        LOCK;
        log("gsDeviceDrawDisplay()");
        for (Obj* o : objects)
            if (o->kind == View && o->refs > 0 && o->attached) views.push_back(o);
        cb = drawCallback;
        // Added for the whole list before the first callback runs, so a view stays alive until its
        // turn even if an earlier callback releases it.
        for (Obj* v : views) addRef(v); // the address handed to the callback carries a reference
    }
    for (Obj* v : views) {
        // The callback takes over the added reference and has to release it. Without a callback it
        // is given back here.
        if (cb) cb(v);
        else release(v);
    }
}
EXPORT void gsDeviceOutputFrame(std::uint64_t pts, std::uint32_t kind) {
    std::vector<Obj*> raws;
    FrameFn cb;
    {
        LOCK;
        log("gsDeviceOutputFrame(%llu,%u)", (unsigned long long)pts, kind);
        for (Obj* o : objects)
            if (o->kind == Raw && o->refs > 0 && o->started) raws.push_back(o);
        // Copied under the lock like the draw callback, so consumers run without the lock held.
        // Unlike the views, the raw outputs get no extra reference.
        cb = frameCallback;
    }
    // Each started output gets the frame in creation order, with its own width as both strides. An
    // output of 64 by 32 passes 64 for each stride.
    for (Obj* r : raws)
        if (cb) cb(planes, r->w, planes + 32, r->w, r->w, r->h, std::int64_t(pts));
}

// ---- context ----
EXPORT bool gsContextBindShader(const char* n) { LOCK; log("gsContextBindShader(%s)", n); return true; }
EXPORT void gsContextUnbindShader() { LOCK; log("gsContextUnbindShader()"); }
EXPORT void gsContextSetViewport(std::uint32_t w, std::uint32_t h) { LOCK; log("gsContextSetViewport(%u,%u)", w, h); }
EXPORT void gsContextDrawRect(float x, float y, float w, float h, float r, float vw, float vh) {
    LOCK;
    // The %g format prints whole values without a fraction, so 30 appears as 30 and 1.5 as 1.5.
    log("gsContextDrawRect(%g,%g,%g,%g,%g,%g,%g)", x, y, w, h, r, vw, vh);
}

// ---- texture ----
EXPORT void* createGsTexture(const void* pixels, std::uint32_t stride, int format, std::uint32_t w, std::uint32_t h) {
    LOCK;
    // The first byte shows that the pixel pointer arrived intact, and -1 stands for null. Logging
    // before the size check makes a refused creation count as a call too.
    log("createGsTexture(%u,%d,%u,%u,first=%d)", stride, format, w, h, pixels ? *(const unsigned char*)pixels : -1);
    if (w == 0 || h == 0) return nullptr;
    return make(Texture);
}
EXPORT void destroyGsTexture(void* t) { LOCK; log("destroyGsTexture()"); release(obj(t)); }
EXPORT bool gsTextureBindShaderResource(void*, std::int32_t slot) { LOCK; log("gsTextureBindShaderResource(%d)", slot); return true; }
EXPORT void gsTextureUnbindShaderResource(void*) { LOCK; log("gsTextureUnbindShaderResource()"); }

// ---- constant buffer ----
EXPORT void* createGsConstantBuffer(std::uint32_t size) { LOCK; log("createGsConstantBuffer(%u)", size); return make(Buffer); }
EXPORT void destroyGsConstantBuffer(void* c) { LOCK; log("destroyGsConstantBuffer()"); release(obj(c)); }
// Only the size is logged, the data is not read.
EXPORT void gsConstantBufferUpdate(void*, const void*, std::uint32_t n) { LOCK; log("gsConstantBufferUpdate(%u)", n); }

// ---- scene ----
EXPORT void* createGsScene(std::uint32_t w, std::uint32_t h) {
    LOCK;
    log("createGsScene(%u,%u)", w, h);
    Obj* s = make(Scene);
    s->w = w;
    s->h = h;
    return s;
}
EXPORT void destroyGsScene(void* s) { LOCK; log("destroyGsScene()"); release(obj(s)); }
EXPORT void gsSceneAddItem(void* s, void* i) {
    LOCK;
    log("gsSceneAddItem()");
    // The scene takes its own reference, so an item stays alive after the caller's handle is gone.
    // Adding the same item twice makes two links with a reference each.
    addRef(obj(i));
    obj(s)->links.push_back(obj(i));
}
EXPORT void gsSceneRemoveItem(void* s, void* i) {
    LOCK;
    log("gsSceneRemoveItem()");
    auto& l = obj(s)->links;
    // Removes the first matching link together with its reference. The loop has to stop there,
    // since erasing makes the iterator invalid. An item that is not in the scene changes nothing.
    for (auto it = l.begin(); it != l.end(); ++it)
        if (*it == obj(i)) {
            l.erase(it);
            release(obj(i));
            break;
        }
}
EXPORT void gsSceneSortItem(void*) { LOCK; log("gsSceneSortItem()"); }
EXPORT std::uint32_t gsSceneItemCount(void* s) { LOCK; log("gsSceneItemCount()"); return std::uint32_t(obj(s)->links.size()); }
EXPORT std::uint32_t gsSceneGetItems(void* s, void** out, std::uint32_t cap) {
    LOCK;
    log("gsSceneGetItems(%u)", cap);
    // Each returned item carries a new reference that the caller must release. No more than cap
    // entries are written, so a cap of 0 leaves the output untouched.
    std::uint32_t n = 0;
    for (Obj* i : obj(s)->links) {
        if (n == cap) break;
        addRef(i);
        out[n++] = i;
    }
    return n;
}
EXPORT void gsSceneGetSize(void* s, std::uint32_t* w, std::uint32_t* h) {
    LOCK;
    log("gsSceneGetSize()");
    *w = obj(s)->w;
    *h = obj(s)->h;
}

// ---- item ----
EXPORT void* createGsItem(float w, float h) {
    LOCK;
    log("createGsItem(%g,%g)", w, h);
    return make(Item);
}
EXPORT void destroyGsItem(void* i) { LOCK; log("destroyGsItem()"); release(obj(i)); }
EXPORT void gsItemSetPos(void* i, float x, float y) { LOCK; log("gsItemSetPos(%g,%g)", x, y); obj(i)->a = x; obj(i)->b = y; }
EXPORT void gsItemGetPos(void* i, float* x, float* y) { LOCK; log("gsItemGetPos()"); *x = obj(i)->a; *y = obj(i)->b; }
EXPORT void gsItemSetTexture(void* i, void** slots) {
    LOCK;
    // Four slots are read, so the array must have four entries, with null for the unused ones.
    log("gsItemSetTexture(%d,%d,%d,%d)", slots[0] != nullptr, slots[1] != nullptr, slots[2] != nullptr, slots[3] != nullptr);
    Obj* item = obj(i);
    // A call replaces the whole set: the references to the previous textures are given back before
    // the new ones are taken.
    for (Obj* l : item->links) release(l);
    item->links.clear();
    for (int k = 0; k < 4; ++k)
        if (slots[k]) {
            // A reference is taken for each filled slot, so a texture that is in two slots is
            // counted twice. Empty slots leave no link.
            addRef(obj(slots[k]));
            item->links.push_back(obj(slots[k]));
        }
}
EXPORT void gsItemSetShader(void*, const char* name) { LOCK; log("gsItemSetShader(%s)", name); }
EXPORT void gsItemSetVisible(void*, bool v) { LOCK; log("gsItemSetVisible(%d)", int(v)); }

// ---- view (gsViewSetClampX is missing on purpose) ----
EXPORT void* createGsView(std::uint32_t w, std::uint32_t h, void* setTexture, std::int64_t output) {
    LOCK;
    // The plugin function and the output handle are only logged here, which is enough for tests to
    // check what was passed.
    log("createGsView(%u,%u,%p,%lld)", w, h, setTexture, (long long)output);
    Obj* v = make(View);
    v->w = w;
    v->h = h;
    return v;
}
EXPORT void destroyGsView(void* v) { LOCK; log("destroyGsView()"); release(obj(v)); }
// Only attached views are drawn by gsDeviceDrawDisplay.
EXPORT void gsViewAttach(void* v) { LOCK; log("gsViewAttach()"); obj(v)->attached = true; }
EXPORT void gsViewDetach(void* v) { LOCK; log("gsViewDetach()"); obj(v)->attached = false; }
EXPORT void gsViewPresent(void*) { LOCK; log("gsViewPresent()"); }
EXPORT void gsViewSetScene(void* v, void* s) {
    LOCK;
    log("gsViewSetScene(%d)", s != nullptr);
    Obj* view = obj(v);
    // A view holds one scene at most. The previous one is released first, and passing null just
    // clears it.
    for (Obj* l : view->links) release(l);
    view->links.clear();
    if (s) {
        addRef(obj(s));
        view->links.push_back(obj(s));
    }
}
EXPORT void* gsViewGetScene(void* v) {
    LOCK;
    log("gsViewGetScene()");
    // A view without a scene answers null. Otherwise the caller gets a reference of its own to
    // release.
    if (obj(v)->links.empty()) return nullptr;
    Obj* s = obj(v)->links.front();
    addRef(s);
    return s;
}
EXPORT void gsViewSetSize(void* v, std::uint32_t w, std::uint32_t h) { LOCK; log("gsViewSetSize(%u,%u)", w, h); obj(v)->w = w; obj(v)->h = h; }
EXPORT void gsViewGetSize(void* v, std::uint32_t* w, std::uint32_t* h) { LOCK; log("gsViewGetSize()"); *w = obj(v)->w; *h = obj(v)->h; }
// Fixed, so tests can work out the draw size: 1280 by 720 becomes 640 by 360.
EXPORT float gsViewGetPreviewScale(void*) { LOCK; log("gsViewGetPreviewScale()"); return 0.5f; }
EXPORT void gsViewSetClampY(void*, float y) { LOCK; log("gsViewSetClampY(%g)", y); }
EXPORT void gsViewDrawScene(void*, std::uint32_t w, std::uint32_t h) { LOCK; log("gsViewDrawScene(%u,%u)", w, h); }
EXPORT void gsViewSetDrawFunction(void (*cb)(void*)) {
    LOCK;
    log("gsViewSetDrawFunction(%p)", (void*)cb);
    // Null removes the callback.
    drawCallback = cb;
}

// ---- filter ----
EXPORT void* createGsFilter(std::uint32_t w, std::uint32_t h) {
    LOCK;
    log("createGsFilter(%u,%u)", w, h);
    Obj* f = make(Filter);
    // The filter owns this texture's first reference, so a new filter adds two live objects. The
    // texture ends with the filter unless a getter handle still holds it.
    f->texture = make(Texture);
    return f;
}
// The attached state is logged as it is when the release arrives, so a test can see whether the
// detach came first.
EXPORT void destroyGsFilter(void* f) { LOCK; log("destroyGsFilter(attached=%d)", int(obj(f)->attached)); release(obj(f)); }
EXPORT void gsFilterAttach(void* f) { LOCK; log("gsFilterAttach()"); obj(f)->attached = true; }
EXPORT void gsFilterDetach(void* f) { LOCK; log("gsFilterDetach()"); obj(f)->attached = false; }
EXPORT void gsFilterSetGsItem(void*, void* i) { LOCK; log("gsFilterSetGsItem(%d)", i != nullptr); }
EXPORT void* gsFilterGetOutputTexture(void* f) {
    LOCK;
    log("gsFilterGetOutputTexture()");
    // This reference belongs to the caller, next to the one the filter keeps.
    addRef(obj(f)->texture);
    return obj(f)->texture;
}

// ---- raw output ----
EXPORT void* createGsOutputRaw(void* s, std::uint32_t w, std::uint32_t h) {
    LOCK;
    // The scene is only logged as given or not. No reference to it is taken.
    log("createGsOutputRaw(%d,%u,%u)", s != nullptr, w, h);
    Obj* r = make(Raw);
    r->w = w;
    r->h = h;
    return r;
}
EXPORT void destroyGsOutputRaw(void* r) { LOCK; log("destroyGsOutputRaw()"); release(obj(r)); }
EXPORT void gsOutputRawStart(void* r, FrameFn cb) {
    LOCK;
    log("gsOutputRawStart(%p)", (void*)cb);
    obj(r)->started = true;
    frameCallback = cb;
}
EXPORT void gsOutputRawStop(void* r) { LOCK; log("gsOutputRawStop()"); obj(r)->started = false; }

// ---- mixer ----
EXPORT void* createBlockingAudioMixer() { LOCK; log("createBlockingAudioMixer()"); return make(Mixer); }
EXPORT void destroyBlockingAudioMixer(void* m) { LOCK; log("destroyBlockingAudioMixer()"); release(obj(m)); }
EXPORT std::int64_t blockingAudioMixerAddChannel(void* m) {
    LOCK;
    log("blockingAudioMixerAddChannel()");
    // Each mixer counts for itself, giving 1001 and then 1002.
    return 1000 + obj(m)->nextChannel++;
}
EXPORT void blockingAudioMixerPushSample(void*, std::int64_t ch, const void* data, std::uint32_t n, std::int32_t vol) {
    LOCK;
    // The first data byte is read for the log, so the block must not be empty.
    log("blockingAudioMixerPushSample(%lld,%d,%u,%d)", (long long)ch, *(const unsigned char*)data, n, vol);
}
EXPORT void blockingAudioMixerDoMix(void*, void* out, std::uint32_t n) {
    LOCK;
    log("blockingAudioMixerDoMix(%u)", n);
    // Fills the output with a fixed byte, so a test can tell that the buffer of n bytes was really
    // written.
    std::memset(out, 0x5a, n);
}

// ---- tempo ----
EXPORT void* createSoundTouchContoller(std::uint32_t rate, std::uint32_t ch, std::uint32_t tempo) {
    LOCK;
    log("createSoundTouchContoller(%u,%u,%u)", rate, ch, tempo);
    Obj* t = make(Tempo);
    t->tempo = tempo;
    return t;
}
EXPORT void destroySoundTouchController(void* t) { LOCK; log("destroySoundTouchController()"); release(obj(t)); }
EXPORT void soundTouchControllerPushSamples(void* t, const void*, std::uint32_t frames) {
    LOCK;
    log("soundTouchControllerPushSamples(%u)", frames);
    // 882 frames at tempo 200 add 441. The product is computed in 64 bits so that it cannot
    // overflow, and fractions are dropped on each push. A push of zero frames adds nothing.
    obj(t)->pending += std::uint64_t(frames) * 100 / obj(t)->tempo;
}
EXPORT std::uint32_t soundTouchControllerReadSamples(void* t, void* out, std::uint32_t cap) {
    LOCK;
    log("soundTouchControllerReadSamples(%u)", cap);
    // Returns what is pending, but no more than cap, so repeated reads end with 0.
    std::uint32_t n = std::uint32_t(obj(t)->pending < cap ? obj(t)->pending : cap);
    obj(t)->pending -= n;
    // A frame takes 4 bytes, so the output needs room for cap * 4 bytes.
    std::memset(out, 0, std::size_t(n) * 4);
    return n;
}
