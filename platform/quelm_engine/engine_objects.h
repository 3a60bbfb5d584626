// The engine's objects behind the C interface, and the device that ties them together.
//
// Thread rules: every field that the C setters change is guarded by the object's own mutex, so
// the user-interface thread may change items, scenes, views and textures while a render thread
// draws them. GL names are touched only inside render passes (under Device::render). Objects
// destroyed outside a pass hand their GL names to the device's garbage lists, which the next
// pass recycles or deletes.
#pragma once

#include "gl_context.h"
#include "nv12.h"
#include "planar.h"
#include "worker_pool.h"
#include "pointer_set.h"
#include "ref_counted.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quelm {

enum class Kind : uint32_t {
    texture = 0x51540001,
    constantBuffer,
    scene,
    item,
    view,
    filter,
    outputRaw,
    mixer,
    tempo,
};

// Versions of mutable objects come from one counter, so a version never repeats, not even for
// a new object at the address of a released one.
uint64_t nextVersion();

// Counts the changes of z of the items that are in a scene, so that a scene can tell that
// the z it noted for each of its items still holds: its sort then reads none of them.
uint64_t sceneZChanges();
void noteSceneZChange();

class Object : public RefCounted {
public:
    explicit Object(Kind k) : kind(k) {}
    const Kind kind;
};

// Casts an address from the C interface; nullptr for 0 or an object of another kind.
template <class T>
T* as(void* address) {
    auto* o = static_cast<T*>(address);
    if (!o || o->kind != T::kKind) return nullptr;
    return o;
}

// ---------------------------------------------------------------------------------------------

class Texture final : public Object {
public:
    static constexpr Kind kKind = Kind::texture;
    // A texture from pixels (rows tightly packed in `pixels`), uploaded by the first pass that
    // draws it; or an empty render-target texture (filters, views, raw outputs).
    Texture(uint32_t w, uint32_t h, int fmt, std::vector<uint8_t> px)
        : Object(kKind), width(w), height(h), format(fmt), fixedPixels(!px.empty()), _pixels(std::move(px)) {}
    ~Texture() override;

    const uint32_t width;
    const uint32_t height;
    const int format;
    // Made from pixels, which never change; render targets are drawn into again and again.
    const bool fixedPixels;

    // Render thread: the GL name, uploading the CPU copy first if needed; 0 when nothing to show.
    GLuint glName();
    // Render thread: this one-byte plane and `second` (another of the same size) as one two-channel
    // texture (this plane in red, the second in green), made once and kept with this texture;
    // 0 when the two do not fit together. Planar pictures' chroma planes are sampled together
    // this way: one filtered read per pixel instead of two.
    GLuint pairName(Texture& second);
    // What a converted planar picture is made of besides its planes.
    struct Conversion {
        PlaneRect part;                     // of this plane
        std::array<float, 6> adjustments{}; // of a picture block; all zero: none
        bool operator==(const Conversion&) const = default;
    };
    // Render thread: `part` of this luma plane with chroma planes `u` and `v` as one blue-first
    // colour picture of the part's size (see planarToBgra), adjusted as asked; made once and kept
    // with this texture until asked for with other planes or another conversion. 0 unless this
    // plane's size is even, the chroma planes are half of it and the part lies inside it.
    GLuint convertedName(Texture& u, Texture& v, const Conversion& conversion);
    // Render thread: hands that picture's pixels (blue first, the part's width a row) to `use`
    // while they cannot change, instead of uploading them into a texture of their own, and keeps
    // them for a later convertedName. False, calling nothing, when the picture cannot be made or
    // is already held in its own texture.
    bool readConverted(Texture& u, Texture& v, const Conversion& conversion,
                       const std::function<void(const uint8_t* pixels)>& use);
    // Any thread: starts that conversion on the worker pool, so that the pass finds it done.
    void startConversion(Texture& u, Texture& v, const Conversion& conversion);
    // Render thread: hands `use` the bytes of one-byte planes y, u and v (each tightly packed,
    // its own width a row) while they cannot change. False, calling nothing, when one of them is
    // not such a plane or its pixels cannot be had.
    static bool withPlanes(Texture& y, Texture& u, Texture& v,
                           const std::function<void(const uint8_t* y, const uint8_t* u, const uint8_t* v)>& use);
    // Render thread, render targets only: (re)allocates storage of the given internal format.
    GLuint ensureStorage(GLenum internalFormat);
    // Render thread, render targets only: makes glName give a texture holding `bgra` (w x h
    // blue-first pixels, of any size) instead of what was drawn into the target, until showDrawn.
    // Programs sample a texture across it whatever its size, so it stands for that picture
    // stretched over the target.
    void showInstead(const uint8_t* bgra, uint32_t w, uint32_t h);
    void showDrawn();
    // Render thread, render targets only: the planar conversion whose pixels showInstead shows,
    // when it shows one, so that a view composed on the processor samples those pixels instead
    // of the texture. showDrawn forgets it.
    struct ShownConversion {
        Ref<Texture> y, u, v;
        Conversion conversion;
    };
    ShownConversion shownConversion;
    // Render thread, four-channel textures made from pixels: hands `use` their red-first pixels
    // (tightly packed) while they cannot change, read back once from GL and kept when the CPU
    // copy went with the upload. False, calling nothing, for other textures.
    bool withColourPixels(const std::function<void(const uint8_t* rgba)>& use);

private:
    // Under _mutex: the plane's bytes, from the CPU copy or read back from GL into `scratch`;
    // nullptr when there are none.
    const uint8_t* planeBytes(std::vector<uint8_t>& scratch);

    std::mutex _mutex;
    std::vector<uint8_t> _pixels;
    std::vector<uint8_t> _readBack; // see withColourPixels
    GLuint _name = 0;
    GLenum _storageFormat = 0;
    GLuint _standIn = 0; // see showInstead
    uint32_t _standInWidth = 0, _standInHeight = 0;
    Ref<Texture> _pairedWith;
    GLuint _pairName = 0;
    bool fitsConversion(const Texture& u, const Texture& v, const Conversion& conversion) const;
    // Under the three locks: whether the conversion kept is this one of these planes.
    bool convertedFrom(const Texture& u, const Texture& v, const Conversion& conversion) const;
    void convert(const uint8_t* y, const uint8_t* u, const uint8_t* v);
    void convertAhead(Texture& u, Texture& v, Conversion conversion); // on a worker
    // Under the three locks: whether the conversion of these planes is held (as pixels or as a
    // name), converting it now when it is not.
    bool holdConverted(Texture& u, Texture& v, const Conversion& conversion);
    void dropConverted(); // under the lock

    // Render thread, before taking the locks: takes bands of a conversion of this plane that is
    // running now, so that the pass waiting for it does not only wait.
    void helpConversion();
    std::mutex _runningMutex;
    std::shared_ptr<WorkerPool::Bands> _running; // under _runningMutex, while convert() runs

    // The planes and conversion kept; its pixels until a pass uploads them, then its name.
    Ref<Texture> _convertedU, _convertedV;
    Conversion _conversion;
    bool _conversionDone = false;
    std::vector<uint8_t> _convertedPixels;
    GLuint _convertedName = 0;
};

class ConstantBuffer final : public Object {
public:
    static constexpr Kind kKind = Kind::constantBuffer;
    explicit ConstantBuffer(uint32_t size) : Object(kKind), _bytes(size, 0) {}
    void update(const void* data, uint32_t count);
    uint64_t version() const { return _version.load(std::memory_order_acquire); }
    // Copies the first 64 bytes (zero-padded) as the shader's vec4[4].
    void read(float out[16]);

private:
    std::mutex _mutex;
    std::vector<uint8_t> _bytes;
    std::atomic<uint64_t> _version{nextVersion()};
};

struct ItemState {
    float x = 0, y = 0;
    float width = 0, height = 0;
    float rotation = 0;
    int32_t z = 0;
    float cropWidth = 0, cropHeight = 0;
    bool keepAspect = false;
    bool visible = true;
    bool selected = false;
    bool hovered = false;
    bool hoverable = true;
    bool selectable = true;
    bool drawEnabled = true;
    std::array<Ref<Texture>, 4> textures;
    std::string shader;
    Ref<ConstantBuffer> constants;
    uint64_t version = nextVersion(); // changes with every change of the item
};

class Item final : public Object {
public:
    static constexpr Kind kKind = Kind::item;
    Item(float w, float h) : Object(kKind) {
        _state.width = w;
        _state.height = h;
    }
    // Reads the state under the item's lock.
    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(_mutex);
        const ZWatch watch(*this);
        return f(_state);
    }
    // Changes the state under the item's lock and gives it a new version.
    template <class F>
    void change(F&& f) {
        std::lock_guard lock(_mutex);
        const ZWatch watch(*this);
        f(_state);
        _state.version = nextVersion();
    }

    // Set while raw outputs hand this item's planar picture on as their frames' own planes (see
    // render::outputFrames), cleared by any pass that converts it to colour. While it is set, new
    // planes are not converted ahead: nothing would use the conversion.
    std::atomic<bool> framesFromPlanes{false};
    // Set while the last view pass that composed this item on the processor found it hidden under
    // an opaque item covering the view: its new planes are not converted ahead then, and a pass
    // that does show it converts them itself.
    std::atomic<bool> hiddenInView{false};

private:
    friend class Scene;
    // Tells the scenes when a change moved the z of an item in one of them, whatever the
    // change was. Destroyed before the item's lock is released.
    struct ZWatch {
        explicit ZWatch(const Item& i) : item(i), z(i._state.z) {}
        ~ZWatch() {
            if (item._state.z != z && item._inScenes.load(std::memory_order_acquire) > 0) noteSceneZChange();
        }
        const Item& item;
        const int32_t z;
    };
    // Scenes holding the item; changed before the scene reads the item's z under its lock.
    std::atomic<int> _inScenes{0};
    std::mutex _mutex;
    ItemState _state;
};

class Scene final : public Object {
public:
    static constexpr Kind kKind = Kind::scene;
    Scene(uint32_t w, uint32_t h) : Object(kKind), width(w), height(h) {}
    ~Scene() override;
    const uint32_t width;
    const uint32_t height;

    void add(Item* item);
    void remove(Item* item);
    void sort();
    uint32_t count();
    uint32_t copyItems(void** out, uint32_t capacity); // retains each written item
    void snapshot(std::vector<Ref<Item>>& out);

private:
    std::mutex _mutex;
    std::vector<Ref<Item>> _items;
    // The same items, for a constant-time duplicate test: a project adds thousands one by one.
    PointerSet<Item> _members;
    // Each item's z as noted when it came or at the last sort; they hold while sceneZChanges()
    // is `_zSeen`. A sort after an opened project's thousands of slices then reads none of
    // their items, which that step's work has long since pushed out of the caches.
    std::vector<int32_t> _zs;
    uint64_t _zSeen = sceneZChanges();
};

// One colour target with a framebuffer for the context that renders into it.
struct RenderTarget {
    Ref<Texture> color;
    GLuint fbo = 0;
    uint64_t fboSerial = 0;
    ~RenderTarget();
    // Render thread: binds a framebuffer of w x h in the given format; false on failure.
    bool bind(uint32_t w, uint32_t h, GLenum internalFormat);
};

class View final : public Object {
public:
    static constexpr Kind kKind = Kind::view;
    View(uint32_t w, uint32_t h, void* setTexture, void* output)
        : Object(kKind), setTextureFn(setTexture), output(output), _width(w), _height(h) {}
    ~View() override;

    void* const setTextureFn;
    void* const output;

    struct State {
        uint32_t width, height;
        Ref<Scene> scene;
        float background[4];
        float padding;
        float userScale;
        float clampX, clampY;
    };
    State state() {
        std::lock_guard lock(_mutex);
        return State{_width, _height, _scene, {_bg[0], _bg[1], _bg[2], _bg[3]}, _padding, _userScale, _clampX,
                     _clampY};
    }
    void setScene(Scene* s) {
        std::lock_guard lock(_mutex);
        _scene = Ref<Scene>::share(s);
    }
    Ref<Scene> scene() {
        std::lock_guard lock(_mutex);
        return _scene;
    }
    void setSize(uint32_t w, uint32_t h) {
        std::lock_guard lock(_mutex);
        _width = w;
        _height = h;
    }
    void setBackground(float r, float g, float b, float a) {
        std::lock_guard lock(_mutex);
        _bg[0] = r, _bg[1] = g, _bg[2] = b, _bg[3] = a;
    }
    template <class F>
    void set(F&& f) {
        std::lock_guard lock(_mutex);
        f(_padding, _userScale, _clampX, _clampY);
    }
    static float previewScale(const State& s);

    // Render thread only.
    RenderTarget target;
    std::vector<uint8_t> readback;

private:
    std::mutex _mutex;
    uint32_t _width, _height;
    Ref<Scene> _scene;
    float _bg[4] = {0, 0, 0, 1};
    float _padding = 20.0f;
    float _userScale = 1.0f;
    float _clampX = NAN, _clampY = NAN;
};

class Filter final : public Object {
public:
    static constexpr Kind kKind = Kind::filter;
    Filter(uint32_t w, uint32_t h);
    ~Filter() override;
    const uint32_t width;
    const uint32_t height;
    void setItem(Item* item) {
        std::lock_guard lock(_mutex);
        _item = Ref<Item>::share(item);
    }
    Ref<Item> item() {
        std::lock_guard lock(_mutex);
        return _item;
    }
    Ref<Texture> output() { return target.color; }

    // Render thread only. What the output shows, so an unchanged item is not drawn again.
    RenderTarget target;
    bool shows = false; // the output shows a run yet
    const Item* shownItem = nullptr;
    uint64_t shownItemVersion = 0, shownConstantsVersion = 0;

private:
    std::mutex _mutex;
    Ref<Item> _item;
};

class OutputRaw final : public Object {
public:
    static constexpr Kind kKind = Kind::outputRaw;
    OutputRaw(Scene* s, uint32_t w, uint32_t h) : Object(kKind), scene(Ref<Scene>::share(s)), width(w), height(h) {}
    ~OutputRaw() override;
    const Ref<Scene> scene;
    const uint32_t width;
    const uint32_t height;

    // Guarded by the device's registry mutex.
    void* frameFn = nullptr;
    std::thread::id startedOn;

    // Render thread only.
    RenderTarget picture, luma, chroma;
    std::vector<uint8_t> composed, y, uv; // composed: the picture read back, blue first
    // The items over a filling planar picture, drawn once into a premultiplied picture of the
    // frame's size while they stay as they are (see render::outputFrames).
    struct Overlay {
        std::vector<uint64_t> shows;    // what `pixels` holds, empty when nothing
        std::vector<uint64_t> lastSeen; // what was over the picture in the last frame
        RenderTarget target;
        std::vector<uint8_t> pixels; // blue first
        std::vector<RowSpan> spans;
        // The same converted into the frame's planes, for frames made of a picture's own planes;
        // `planesShow` is what it was made from.
        PlanarLayer planes;
        std::vector<uint64_t> planesShow;
    } overlay;
    std::vector<uint8_t> scaledU, scaledV; // chroma planes of a planar picture of another size
};

// ---------------------------------------------------------------------------------------------

// A linked program. Samplers tex0..tex3 read the item's texture slots on units 0-3; a program
// that declares `texChroma` reads slots 1 and 2 as one two-channel texture on unit kChromaUnit
// (see Texture::pairName). Slots whose sampler the program does not use are not uploaded.
//
// Storage of four-channel pictures and render targets: blue, green, red, alpha. Software
// rasterizers filter, blend and read back that order much faster than red-first storage, and
// programs see the same colours. Uploads still take red-first pixels; read-backs of targets use
// GL_BGRA. The pool and RenderTarget::bind take it as the format.
inline constexpr GLenum kPictureStorage = GL_BGRA;

// A pixel source may leave parts out for items that do not need them, under these macros; the
// engine builds the source again with the macros an item allows defined, and each build must give
// the same pixels as the full program for such items:
// - QUELM_PLAIN_TONE: the program reads the picture block (see tex.v.hlsl), whose floats 7 to 12
//   are the six colour adjustments; items whose adjustments are all zero.
// - QUELM_WHOLE_PICTURE: the program samples its picture at vUV; items that show the whole stored
//   picture of slot 0 upright (no crop, no source rotation, origin size equal to the texture's).
// - QUELM_CONVERTED_PLANES, for programs of planar pictures: slot 0 holds the picture already
//   converted to colour on the processor (Texture::convertedName), for items whose planes fit
//   it; with a plain-tone build it also carries the colour adjustments, and a whole-pixel crop of
//   an upright picture is converted alone (see render::planarConversion). Rasterizers without a
//   GPU draw far faster so. Shown at its own size the picture is the same; at other sizes it is
//   filtered after the conversion instead of before, which differs only where colours clip, the
//   highlight curve bends or the chroma changes sharply. An opaque one that fills its target
//   upright is not drawn at all. A view or raw output gets it in place of the clear, stretched
//   over the target on the processor where the sizes differ (Texture::readConverted): the usual
//   export of a video. A filter's output shows it at its own size instead of its drawn storage
//   (Texture::showInstead), and the programs that read the output stretch it: a transition's
//   sides.
inline constexpr const char* kPlainToneMacro = "QUELM_PLAIN_TONE";
inline constexpr const char* kWholePictureMacro = "QUELM_WHOLE_PICTURE";
inline constexpr const char* kConvertedPlanesMacro = "QUELM_CONVERTED_PLANES";
// A pixel source may also say, on a line `#define QUELM_PROCESSOR_PROGRAM <name>`, that it draws
// exactly what the engine's processor compositor does for that name (see render::processorKind
// and cpu_compositor.h): views whose every item is drawn by such programs are composed on the
// processor. The asset programs say so; programs that do not are always rasterized.
inline constexpr const char* kProcessorProgramMacro = "#define QUELM_PROCESSOR_PROGRAM ";
enum ShaderFeature : unsigned { kPlainTone = 1, kWholePicture = 2, kConvertedPlanes = 4 };
inline constexpr unsigned kShaderBuilds = 7; // every combination but none

struct Shader {
    static constexpr int kChromaUnit = 4;
    std::string vertexSource, pixelSource;
    GLuint program = 0;
    bool built = false;
    bool failed = false;
    GLint transform = -1, constants = -1;
    bool samples[4] = {false, false, false, false};
    bool chroma = false;
    unsigned features = 0; // the ShaderFeature macros the pixel source mentions
    // The program the pixel source names after kProcessorProgramMacro (empty without one), read
    // once when the source is registered rather than on every draw.
    std::string processorProgram;
    // Builds with features 1..kShaderBuilds defined, made on first use; null when one failed.
    std::unique_ptr<Shader> builds[kShaderBuilds];
    bool buildTried[kShaderBuilds] = {};
};

class Device {
public:
    // The program's device lock.
    void enter();
    bool tryEnter(); // takes the lock only when it is free; never waits
    void leave();

    // Serialises every render pass and all GL work between threads.
    std::recursive_mutex render;

    void addShader(const std::string& name, const char* vs, const char* ps);
    // Changes with every addShader: pixels drawn before by a program of that name may differ.
    uint64_t shaderGeneration() const { return _shaderGeneration.load(std::memory_order_acquire); }
    // Render thread: the linked program for a name, or nullptr (unknown or failed, logged once).
    // `features` asks for the build that leaves those parts out, where the source has one; the
    // full program serves otherwise.
    Shader* program(const std::string& name, unsigned features = 0);
    // Any thread: the ShaderFeature builds the registered source of `name` has (0 if unknown).
    unsigned declaredFeatures(const std::string& name);

    // Views, filters and raw outputs that the passes run. The lists do not own their entries;
    // objects leave them in their destructors.
    std::mutex registry;
    std::vector<View*> views;
    std::vector<Filter*> filters;
    std::vector<OutputRaw*> outputs;
    template <class T>
    static void addTo(std::vector<T*>& list, T* p) {
        for (T* q : list)
            if (q == p) return;
        list.push_back(p);
    }
    template <class T>
    static void removeFrom(std::vector<T*>& list, T* p) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == p) {
                list.erase(list.begin() + static_cast<long>(i));
                return;
            }
    }

    // GL names of objects that died; recycled or deleted by the next pass. A recycled texture
    // may still be read by rendering that has not finished (the rasterizer runs behind the
    // calls), and writing new pixels into it would wait for that rendering: the next pass fences
    // each discarded name, and only names whose fence has passed are handed out again.
    void discardTexture(GLuint name, uint32_t w, uint32_t h, GLenum format);
    void discardFramebuffer(GLuint fbo, uint64_t serial);
    GLuint reuseTexture(uint32_t w, uint32_t h, GLenum format);
    void collectGarbage(uint64_t serial);

    GLuint emptyTexture(); // 1 x 1 transparent, for empty slots

    // CPU copies of textures are recycled: video frames come at the same sizes again and again,
    // and fresh large blocks cost page faults on every frame.
    std::vector<uint8_t> takeBuffer(size_t bytes);
    void giveBuffer(std::vector<uint8_t>&& buffer);

private:
    std::mutex _lockMutex;
    std::condition_variable _lockCv;
    bool _locked = false;

    std::mutex _shaderMutex;
    std::unordered_map<std::string, std::unique_ptr<Shader>> _shaders;
    // Replaced entries stay alive: a pass may still hold a pointer to one. Registration is rare.
    std::vector<std::unique_ptr<Shader>> _retired;
    std::vector<GLuint> _deadPrograms;
    std::atomic<uint64_t> _shaderGeneration{0};

    struct PooledTexture {
        GLuint name;
        uint32_t w, h;
        GLenum format;
        GLsync idle = nullptr; // passed once every use of the name so far has finished
    };
    std::mutex _garbageMutex;
    std::vector<PooledTexture> _discarded; // not fenced yet
    std::vector<PooledTexture> _pool;      // oldest first
    std::vector<GLuint> _deadTextures;
    std::vector<std::pair<GLuint, uint64_t>> _deadFramebuffers;
    GLuint _empty = 0;
    std::mutex _bufferMutex;
    std::vector<std::vector<uint8_t>> _buffers;
};

Device& device();

} // namespace quelm
