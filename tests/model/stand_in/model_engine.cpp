// A small stand-in for the engine library, used by the model tests on machines where our engine
// is not built. It keeps the state the project model reads back (item geometry, z, flags, scene
// membership and order, filter attachment) and draws nothing. Objects are never freed, so a
// stale address reads stale state instead of crashing.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One record type stands behind textures, buffers, scenes, items and filters, and callers hold its
// address as an opaque handle. The create functions obtain records from make, and the destroy
// functions just lower a reference count. Setters and getters cast the handle back and touch the
// fields under one shared lock, so a handle must be non-null wherever the body has no check for
// it. A scene holds an ordered list of item records, and a filter holds a second record as its
// output. Entering and leaving the device uses a separate mutex. Functions with unnamed parameters
// and an empty body accept the call and record nothing.
struct Obj {
    int refs = 1;
    // item
    float x = 0, y = 0, w = 0, h = 0, rotation = 0;
    // Changing this does not move the item inside a scene; the order changes at the next
    // gsSceneSortItem.
    std::int32_t z = 0;
    // A new item starts hidden, yet hoverable, selectable and enabled for drawing.
    bool visible = false, selected = false, hoverable = true, selectable = true, keepAspect = false, draw = true;
    // scene / filter
    std::uint32_t sw = 0, sh = 0;
    // Plain pointers: adding an item to a scene takes no reference on it.
    std::vector<Obj*> items;
    Obj* source = nullptr;
    // Set when a filter is created and null on other records, so gsFilterGetOutputTexture needs a
    // handle from createGsFilter.
    Obj* output = nullptr;
    // A flag, not a count: one detach undoes any number of attaches.
    bool attached = false;
};

// Recursive, so a thread that already holds it can still enter make or release.
std::recursive_mutex lock;
// Held from gsDeviceEnter until gsDeviceLeave, across calls. Being separate from lock, it does not
// stop other threads from reading or changing item state meanwhile.
std::mutex device;
std::vector<Obj*> objects;

// The count of one belongs to the caller. Create functions fill in sizes after this returns,
// before the handle is handed out.
Obj* make() {
    std::lock_guard guard(lock);
    auto* o = new Obj;
    objects.push_back(o);
    return o;
}
Obj* obj(void* p) { return static_cast<Obj*>(p); }
// Null is ignored. Reaching zero triggers nothing, so the record stays readable and stays in the
// scenes that list it.
void release(void* p) {
    std::lock_guard guard(lock);
    if (p) --obj(p)->refs;
}

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))
// Declares a local in the calling function, so the lock lasts to the end of the body and covers
// the return expression.
#define GUARD std::lock_guard guard(lock)

EXPORT void QuelmPluginCApiSetTexture(void*, void*) {}

EXPORT bool createGsDevice() { return true; }
EXPORT void gsDeviceAddShader(const char*, const char*, const char*) {}
// Blocks while another thread is inside. The same thread must leave again, and must not enter
// twice in a row, because this mutex is not recursive.
EXPORT void gsDeviceEnter() { device.lock(); }
EXPORT void gsDeviceLeave() { device.unlock(); }
EXPORT void gsDeviceInitThreadContext() {}
EXPORT void gsDeviceUninitThreadContext() {}
EXPORT void gsDeviceHandleFilter() {}

// The arguments are ignored; what matters is that each call yields a distinct handle.
EXPORT void* createGsTexture(const void*, std::uint32_t, int, std::uint32_t, std::uint32_t) { return make(); }
EXPORT void destroyGsTexture(void* t) { release(t); }

EXPORT void* createGsConstantBuffer(std::uint32_t) { return make(); }
EXPORT void destroyGsConstantBuffer(void* b) { release(b); }
EXPORT void gsConstantBufferUpdate(void*, const void*, std::uint32_t) {}

EXPORT void* createGsScene(std::uint32_t w, std::uint32_t h) {
    Obj* s = make();
    s->sw = w;
    s->sh = h;
    return s;
}
EXPORT void destroyGsScene(void* s) { release(s); }
// A new item goes to the end whatever its z. Adding one that is already present keeps its place
// and creates no second entry.
EXPORT void gsSceneAddItem(void* s, void* i) {
    GUARD;
    auto& items = obj(s)->items;
    if (std::find(items.begin(), items.end(), obj(i)) == items.end()) items.push_back(obj(i));
}
// Removing an item that is not in the scene changes nothing, and the item's reference count is
// left alone.
EXPORT void gsSceneRemoveItem(void* s, void* i) {
    GUARD;
    auto& items = obj(s)->items;
    items.erase(std::remove(items.begin(), items.end(), obj(i)), items.end());
}
// Stable, so items of equal z keep their earlier order: a, b, c with z 2, 1, 1 become b, c, a.
EXPORT void gsSceneSortItem(void* s) {
    GUARD;
    auto& items = obj(s)->items;
    std::stable_sort(items.begin(), items.end(), [](Obj* a, Obj* b) { return a->z < b->z; });
}
// A null scene counts as empty here, while the other scene functions need a real one.
EXPORT std::uint32_t gsSceneItemCount(void* s) {
    GUARD;
    return s ? static_cast<std::uint32_t>(obj(s)->items.size()) : 0;
}
// Copies items in scene order and takes a reference on each one returned, which destroyGsItem
// lowers again. With three items and a capacity of 2, it writes two and returns 2.
EXPORT std::uint32_t gsSceneGetItems(void* s, void** out, std::uint32_t capacity) {
    GUARD;
    std::uint32_t n = 0;
    for (Obj* i : obj(s)->items) {
        if (n == capacity) break;
        ++i->refs;
        out[n++] = i;
    }
    return n;
}
EXPORT void gsSceneGetSize(void* s, std::uint32_t* w, std::uint32_t* h) {
    GUARD;
    *w = obj(s)->sw;
    *h = obj(s)->sh;
}

EXPORT void* createGsItem(float w, float h) {
    Obj* i = make();
    i->w = w;
    i->h = h;
    return i;
}
EXPORT void destroyGsItem(void* i) { release(i); }
EXPORT void gsItemSetPos(void* i, float x, float y) { GUARD; obj(i)->x = x; obj(i)->y = y; }
EXPORT void gsItemGetPos(void* i, float* x, float* y) { GUARD; *x = obj(i)->x; *y = obj(i)->y; }
EXPORT void gsItemSetSize(void* i, float w, float h) { GUARD; obj(i)->w = w; obj(i)->h = h; }
EXPORT void gsItemGetSize(void* i, float* w, float* h) { GUARD; *w = obj(i)->w; *h = obj(i)->h; }
EXPORT void gsItemSetRotation(void* i, float r) { GUARD; obj(i)->rotation = r; }
EXPORT float gsItemGetRotation(void* i) { GUARD; return obj(i)->rotation; }
EXPORT void gsItemSetZValue(void* i, std::int32_t z) { GUARD; obj(i)->z = z; }
EXPORT std::int32_t gsItemGetZValue(void* i) { GUARD; return obj(i)->z; }
EXPORT void gsItemSetTexture(void*, void**) {}
EXPORT void gsItemSetShader(void*, const char*) {}
EXPORT void gsItemSetConstantBuffer(void*, void*) {}
EXPORT void gsItemSetCropSize(void*, float, float) {}
EXPORT void gsItemSetKeepAspect(void* i, bool v) { GUARD; obj(i)->keepAspect = v; }
EXPORT bool gsItemIsKeepAspect(void* i) { GUARD; return obj(i)->keepAspect; }
EXPORT void gsItemSetVisible(void* i, bool v) { GUARD; obj(i)->visible = v; }
EXPORT bool gsItemIsVisible(void* i) { GUARD; return obj(i)->visible; }
EXPORT void gsItemSetSelected(void* i, bool v) { GUARD; obj(i)->selected = v; }
EXPORT bool gsItemIsSelected(void* i) { GUARD; return obj(i)->selected; }
EXPORT void gsItemSetHovered(void*, bool) {}
EXPORT void gsItemSetHoverable(void* i, bool v) { GUARD; obj(i)->hoverable = v; }
EXPORT bool gsItemIsHoverable(void* i) { GUARD; return obj(i)->hoverable; }
EXPORT void gsItemSetSelectable(void* i, bool v) { GUARD; obj(i)->selectable = v; }
EXPORT bool gsItemIsSelectable(void* i) { GUARD; return obj(i)->selectable; }
EXPORT void gsItemEnableDraw(void* i) { GUARD; obj(i)->draw = true; }
EXPORT void gsItemDisableDraw(void* i) { GUARD; obj(i)->draw = false; }

// The output is a record of its own with its own count; destroying the filter lowers the filter's
// count alone.
EXPORT void* createGsFilter(std::uint32_t, std::uint32_t) {
    Obj* f = make();
    f->output = make();
    return f;
}
EXPORT void destroyGsFilter(void* f) { release(f); }
EXPORT void gsFilterAttach(void* f) { GUARD; obj(f)->attached = true; }
EXPORT void gsFilterDetach(void* f) { GUARD; obj(f)->attached = false; }
EXPORT void gsFilterSetGsItem(void* f, void* i) { GUARD; obj(f)->source = obj(i); }
// Repeated calls give the same address, each with one more reference: the first call raises the
// output's count from 1 to 2.
EXPORT void* gsFilterGetOutputTexture(void* f) {
    GUARD;
    ++obj(f)->output->refs;
    return obj(f)->output;
}
