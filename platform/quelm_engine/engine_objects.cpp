/*
 * Carries picture data from CPU bytes to GL textures and back, keeps scenes ordered by z, and
 * manages the device state they rely on. A texture holds its pixels in memory until a GL name is
 * first asked for; planar pictures can also be converted to BGRA, either ahead on the worker pool
 * or in the pass that needs them. Both routes take the same three plane locks and record their
 * result in the same fields. Textures, framebuffers and programs that die are queued on the device
 * without a GL call, and collectGarbage later deletes or recycles them in a thread that has a
 * context.
 */
#include "engine_objects.h"

#include "planar.h"
#include "worker_pool.h"
#include "quelm_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quelm {
namespace {

GLenum internalFormat(int format) { return format == QUELM_FORMAT_R8 ? GL_R8 : kPictureStorage; }
// The default covers kPictureStorage, whose CPU pixels are red first unless the caller names
// another order.
GLenum externalFormat(GLenum internal) {
    switch (internal) {
    case GL_R8: return GL_RED;
    case GL_RG8: return GL_RG;
    default: return GL_RGBA;
    }
}

// Applied separately to the names waiting in _discarded and to _pool, so the pool can briefly
// reach 96 entries inside collectGarbage before it is trimmed back to 48.
constexpr size_t kPoolLimit = 48;

// New storage for the bound texture, with the sampling every engine texture uses (linear,
// clamped to the edge); `pixels` (in `order`, by default the storage's own) may be null.
void allocateBound(uint32_t w, uint32_t h, GLenum internal, const void* pixels, GLenum order = 0) {
    // GL's default minifying filter expects mipmaps. Only level 0 is supplied, so without a plain
    // filter the texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (internal == kPictureStorage) {
        // An unsized format given blue-first pixels is stored blue-first; our pixels are red-first.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
        // Storage and pixels go in separate calls because the first fixes the blue-first layout
        // while the second may bring either order. With null pixels the content stays undefined
        // until something draws into it.
        if (pixels)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                            order ? order : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                 externalFormat(internal), GL_UNSIGNED_BYTE, pixels);
}

// A texture of w x h holding `pixels` (in `order`, by default red first): a pooled one of that
// size and format when there is one, otherwise a new one.
GLuint textureWith(uint32_t w, uint32_t h, GLenum internal, const void* pixels, GLenum order = 0) {
    // A pooled texture already has its sampling set, so only its pixels are replaced. That path
    // needs non-null `pixels`, since glTexSubImage2D cannot merely allocate. Either way the
    // texture is left bound to GL_TEXTURE_2D.
    GLuint name = device().reuseTexture(w, h, internal);
    if (name) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                        order ? order : externalFormat(internal), GL_UNSIGNED_BYTE, pixels);
        return name;
    }
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    allocateBound(w, h, internal, pixels, order);
    return name;
}

} // namespace

// --- Texture -----------------------------------------------------------------------------------

Texture::~Texture() {
    // Names are handed to the device instead of being deleted here, so the last reference may be
    // dropped on a thread that has no GL context. The size and format passed along must match the
    // storage, because the pool hands names out by those values.
    if (_name) device().discardTexture(_name, width, height, _storageFormat);
    if (_standIn) device().discardTexture(_standIn, _standInWidth, _standInHeight, kPictureStorage);
    if (_pairName) device().discardTexture(_pairName, width, height, GL_RG8);
    dropConverted();
    if (_pixels.capacity()) device().giveBuffer(std::move(_pixels));
}

// Uploads on the first request, so it needs a current context. Returns 0 when there is neither a
// texture nor any pixels.
GLuint Texture::glName() {
    std::lock_guard lock(_mutex);
    if (_standIn) return _standIn;
    if (_name || _pixels.empty()) return _name;
    _storageFormat = internalFormat(format);
    _name = textureWith(width, height, _storageFormat, _pixels.data());
    // The share group keeps the texture from now on; the CPU copy is no longer needed.
    device().giveBuffer(std::move(_pixels));
    // The content of a moved-from vector is not guaranteed. The explicit reset makes empty() a
    // reliable sign that the pixels have moved to GL.
    _pixels = {};
    return _name;
}

// Gives the plane's bytes, one per pixel, or null. The caller must hold _mutex and keep both the
// lock and `scratch` alive while using the pointer, which refers either to _pixels or to
// `scratch`. The read-back path also needs a current context.
const uint8_t* Texture::planeBytes(std::vector<uint8_t>& scratch) {
    const size_t size = static_cast<size_t>(width) * height;
    // A plane whose byte count does not match its size is refused, so readers can index up to
    // width * height without checking.
    if (!_pixels.empty()) return _pixels.size() == size ? _pixels.data() : nullptr;
    if (!_name || _storageFormat != GL_R8) return nullptr;
    // Uploaded already (a program read this plane alone): read it back once.
    scratch = device().takeBuffer(size);
    glBindTexture(GL_TEXTURE_2D, _name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, scratch.data());
    return scratch.data();
}

bool Texture::withPlanes(Texture& y, Texture& u, Texture& v,
                         const std::function<void(const uint8_t*, const uint8_t*, const uint8_t*)>& use) {
    // The three must be different objects: the lock below would otherwise take one mutex twice.
    if (&y == &u || &y == &v || &u == &v || y.format != QUELM_FORMAT_R8 || u.format != QUELM_FORMAT_R8 ||
        v.format != QUELM_FORMAT_R8)
        return false;
    // scoped_lock acquires the set without deadlock, so threads may name the same planes in
    // different orders.
    std::scoped_lock lock(y._mutex, u._mutex, v._mutex);
    std::vector<uint8_t> scratch[3];
    // Each step runs only if the one before succeeded, so a non-null `pv` means that all three
    // planes are available.
    const uint8_t* py = y.planeBytes(scratch[0]);
    const uint8_t* pu = py ? u.planeBytes(scratch[1]) : nullptr;
    const uint8_t* pv = pu ? v.planeBytes(scratch[2]) : nullptr;
    // `use` runs with the three locks held, so it must not call methods of these textures that
    // lock, and must not keep the pointers.
    if (pv) use(py, pu, pv);
    for (auto& b : scratch)
        if (!b.empty()) device().giveBuffer(std::move(b));
    return pv != nullptr;
}

// Interleaves this plane and `second` into one two-channel texture and caches it here. Returns 0
// if the planes do not match or their bytes cannot be had; an earlier pair is then left in place.
GLuint Texture::pairName(Texture& second) {
    if (&second == this || format != QUELM_FORMAT_R8 || second.format != QUELM_FORMAT_R8 ||
        second.width != width || second.height != height) {
        return 0;
    }
    std::scoped_lock lock(_mutex, second._mutex);
    // The address is a valid key because _pairedWith holds a reference: `second` cannot be
    // destroyed and its address given to another texture while the pair is cached.
    if (_pairName && _pairedWith.get() == &second) return _pairName;
    std::vector<uint8_t> scratchA, scratchB;
    const uint8_t* a = planeBytes(scratchA);
    const uint8_t* b = a ? second.planeBytes(scratchB) : nullptr;
    GLuint name = 0;
    if (a && b) {
        const size_t n = static_cast<size_t>(width) * height;
        std::vector<uint8_t> both = device().takeBuffer(n * 2);
        uint8_t* out = both.data();
        // With a = {10, 20} and b = {30, 40} this writes 10, 30, 20, 40, so a shader finds this
        // plane in red and `second` in green.
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] = a[i];
            out[2 * i + 1] = b[i];
        }
        name = textureWith(width, height, GL_RG8, out);
        device().giveBuffer(std::move(both));
    }
    if (!scratchA.empty()) device().giveBuffer(std::move(scratchA));
    if (!scratchB.empty()) device().giveBuffer(std::move(scratchB));
    if (!name) return 0;
    // The old pair goes only once its replacement exists. Its size is the same, as both were made
    // from this texture's width and height.
    if (_pairName) device().discardTexture(_pairName, width, height, GL_RG8);
    _pairName = name;
    _pairedWith = Ref<Texture>::share(&second);
    return _pairName;
}

// Requires chroma planes of exactly half the width and height: a 1920x1080 luma plane needs two of
// 960x540. The part must be non-empty and lie inside the picture. It is checked before any lock is
// taken, since it also proves that the three textures are distinct.
bool Texture::fitsConversion(const Texture& u, const Texture& v, const Conversion& c) const {
    return &u != this && &v != this && &u != &v && format == QUELM_FORMAT_R8 && u.format == QUELM_FORMAT_R8 &&
           v.format == QUELM_FORMAT_R8 && width % 2 == 0 && height % 2 == 0 && u.width * 2 == width &&
           u.height * 2 == height && v.width == u.width && v.height == u.height && c.part.width > 0 &&
           c.part.height > 0 && c.part.x + c.part.width <= width && c.part.y + c.part.height <= height;
}

// Says which conversion the fields describe, not whether it has finished; _conversionDone tells
// that. Call it with _mutex held.
bool Texture::convertedFrom(const Texture& u, const Texture& v, const Conversion& c) const {
    return _convertedU.get() == &u && _convertedV.get() == &v && _conversion == c;
}

// Fills _convertedPixels for the conversion already stored in _conversion. The caller holds the
// locks of all three planes and must have set that field first.
void Texture::convert(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
    if (!_convertedPixels.empty()) device().giveBuffer(std::move(_convertedPixels));
    // Four bytes for each pixel of the converted part, not of the whole picture.
    _convertedPixels = device().takeBuffer(static_cast<size_t>(_conversion.part.width) * _conversion.part.height * 4);
    const auto& a = _conversion.adjustments;
    // When all adjustments are zero a null tone is passed on.
    const bool adjusted = std::any_of(a.begin(), a.end(), [](float value) { return value != 0.0f; });
    const ColourTone tone = adjusted ? colourTone(a.data()) : ColourTone{};
    // In bands shared with the pool: the pass that needs this picture may be waiting for it.
    const PlaneRect whole = _conversion.part;
    // A part lower than 128 rows is converted as a single band.
    const uint32_t bands = whole.height >= 128 ? 8 : 1, w = width, h = height;
    uint8_t* out = _convertedPixels.data();
    // `tone` is captured by reference and lives on this stack, so the bands have to be finished
    // before this method returns.
    auto running = std::make_shared<WorkerPool::Bands>(bands, [=, &tone](uint32_t band) {
        // Multiplying before dividing makes each band start where the previous one ends, whatever
        // the height. With 130 rows in 8 bands, band 0 covers rows 0 to 15, band 1 rows 16 to 31,
        // and band 7 rows 113 to 129.
        const uint32_t from = whole.height * band / bands, to = whole.height * (band + 1) / bands;
        planarToBgra(y, u, v, w, h, {whole.x, whole.y + from, whole.width, to - from}, adjusted ? &tone : nullptr,
                     out + static_cast<size_t>(from) * whole.width * 4);
    });
    {
        // _running has a mutex of its own because _mutex is held for the whole conversion, and a
        // thread that wants to help must be able to read the pointer meanwhile.
        std::lock_guard lock(_runningMutex);
        _running = running;
    }
    WorkerPool::shared().share(running, bands > 1 ? 3 : 0);
    {
        std::lock_guard lock(_runningMutex);
        _running.reset();
    }
    _conversionDone = true;
}

// Records the conversion under the locks, then posts a job for it. From then on a pass asking for
// the same conversion recognises it in convertedFrom(), whether or not the job has run.
void Texture::startConversion(Texture& u, Texture& v, const Conversion& c) {
    if (!fitsConversion(u, v, c)) return;
    {
        std::scoped_lock lock(_mutex, u._mutex, v._mutex);
        if (convertedFrom(u, v, c)) return; // queued or done already
        // Planes already uploaded are read back by the pass, which only it can do.
        if (_pixels.empty() || u._pixels.empty() || v._pixels.empty()) return;
        // Has to come before _conversion is replaced, because the old texture is discarded with
        // the size stored there.
        dropConverted();
        _convertedU = Ref<Texture>::share(&u);
        _convertedV = Ref<Texture>::share(&v);
        _conversion = c;
        _conversionDone = false;
    }
    // The references captured here keep the three textures alive until the job has run, even if
    // everyone else lets go of them.
    WorkerPool::shared().post([y = Ref<Texture>::share(this), u = Ref<Texture>::share(&u),
                               v = Ref<Texture>::share(&v), c] { y->convertAhead(*u, *v, c); });
}

void Texture::convertAhead(Texture& u, Texture& v, Conversion c) {
    // The pass that needs it waits on these locks while this runs.
    std::scoped_lock lock(_mutex, u._mutex, v._mutex);
    // Another startConversion may have claimed the fields since the job was posted, or a pass may
    // have done the work itself.
    if (!convertedFrom(u, v, c) || _conversionDone) return; // superseded or done
    const size_t size = static_cast<size_t>(width) * height;
    // The planes may have been uploaded while the job was queued. Reading them back is left to the
    // pass, so the job gives up. Each chroma plane has a quarter of the luma bytes: 518400 against
    // 2073600 for 1920x1080.
    if (_pixels.size() != size || u._pixels.size() != size / 4 || v._pixels.size() != size / 4) return;
    convert(_pixels.data(), u._pixels.data(), v._pixels.data());
}

// Makes sure the result for `c` exists, as _convertedPixels or, once uploaded, as _convertedName.
// The caller holds the three locks and has a current context, as a plane may need reading back. If
// a plane cannot be had, the earlier result is kept and false is returned.
bool Texture::holdConverted(Texture& u, Texture& v, const Conversion& c) {
    const bool these = convertedFrom(u, v, c);
    if (these && (_convertedName || _conversionDone)) return true;
    // Not converted ahead, or its job has not started yet (it finds this done and returns).
    std::vector<uint8_t> scratchY, scratchU, scratchV;
    const uint8_t* y = planeBytes(scratchY);
    const uint8_t* pu = y ? u.planeBytes(scratchU) : nullptr;
    const uint8_t* pv = pu ? v.planeBytes(scratchV) : nullptr;
    if (pv) {
        // The old result is dropped while _conversion still describes its size; only then are the
        // fields overwritten.
        dropConverted();
        _convertedU = Ref<Texture>::share(&u);
        _convertedV = Ref<Texture>::share(&v);
        _conversion = c;
        convert(y, pu, pv);
    }
    for (auto* scratch : {&scratchY, &scratchU, &scratchV})
        if (!scratch->empty()) device().giveBuffer(std::move(*scratch));
    return pv != nullptr;
}

// Must be called before taking the plane locks. convertAhead holds them until it is done, so a
// pass that locked first would sit idle instead of working on the bands.
void Texture::helpConversion() {
    std::shared_ptr<WorkerPool::Bands> running;
    {
        std::lock_guard lock(_runningMutex);
        // The copied pointer keeps the bands alive even if convert() clears _running before take()
        // is reached.
        running = _running;
    }
    if (running) running->take();
}

GLuint Texture::convertedName(Texture& u, Texture& v, const Conversion& c) {
    if (!fitsConversion(u, v, c)) return 0;
    helpConversion();
    std::scoped_lock lock(_mutex, u._mutex, v._mutex);
    if (!holdConverted(u, v, c)) return 0;
    if (_convertedName) return _convertedName;
    // Uploaded as GL_BGRA because convert() writes blue first. Later calls for the same conversion
    // return the stored name, and the CPU copy goes back to the buffer pool.
    _convertedName = textureWith(c.part.width, c.part.height, kPictureStorage, _convertedPixels.data(), GL_BGRA);
    device().giveBuffer(std::move(_convertedPixels));
    _convertedPixels = {};
    return _convertedName;
}

// Lends the converted bytes to `use` with the locks held; the pointer is valid only during that
// call. The pixels stay here afterwards, so they can be read again or uploaded by convertedName().
bool Texture::readConverted(Texture& u, Texture& v, const Conversion& c,
                            const std::function<void(const uint8_t*)>& use) {
    if (!fitsConversion(u, v, c)) return false;
    helpConversion();
    std::scoped_lock lock(_mutex, u._mutex, v._mutex);
    // Once uploaded into a texture of its own the pixels are gone, and drawing that is as cheap.
    if (!holdConverted(u, v, c) || _convertedName ||
        _convertedPixels.size() < static_cast<size_t>(c.part.width) * c.part.height * 4)
        return false;
    use(_convertedPixels.data());
    return true;
}

// Clears the result but not the fields that say what it was made from, so startConversion and
// holdConverted set those again right after calling it.
void Texture::dropConverted() {
    if (_convertedName)
        device().discardTexture(_convertedName, _conversion.part.width, _conversion.part.height, kPictureStorage);
    _convertedName = 0;
    if (!_convertedPixels.empty()) device().giveBuffer(std::move(_convertedPixels));
    _convertedPixels = {};
}

// Gives the texture storage of the wanted format for drawing into. A change of format keeps the GL
// name but reallocates the storage, so the old content is lost. The texture is left bound only
// when storage was allocated.
GLuint Texture::ensureStorage(GLenum internalFormat) {
    std::lock_guard lock(_mutex);
    if (_name && _storageFormat == internalFormat) return _name;
    if (!_name) glGenTextures(1, &_name);
    glBindTexture(GL_TEXTURE_2D, _name);
    allocateBound(width, height, internalFormat, nullptr);
    _storageFormat = internalFormat;
    return _name;
}

void Texture::showInstead(const uint8_t* bgra, uint32_t w, uint32_t h) {
    // A new texture each time: the last one may still be read by rendering that has not finished,
    // and writing into it would wait for that (discarded names are handed out once idle).
    const GLuint name = textureWith(w, h, kPictureStorage, bgra, GL_BGRA);
    glBindTexture(GL_TEXTURE_2D, 0);
    showDrawn();
    std::lock_guard lock(_mutex);
    _standIn = name;
    _standInWidth = w, _standInHeight = h;
}

void Texture::showDrawn() {
    shownConversion = {};
    std::lock_guard lock(_mutex);
    if (_standIn) device().discardTexture(_standIn, _standInWidth, _standInHeight, kPictureStorage);
    _standIn = 0;
}

// Lends the red-first pixels to `use`, with the lock held, from the CPU copy if it still exists
// and otherwise from a read-back. It is limited to textures marked fixedPixels because the
// read-back is kept and not refreshed.
bool Texture::withColourPixels(const std::function<void(const uint8_t*)>& use) {
    if (!fixedPixels || format != QUELM_FORMAT_RGBA8) return false;
    std::lock_guard lock(_mutex);
    const size_t size = static_cast<size_t>(width) * height * 4;
    if (_pixels.size() == size) {
        use(_pixels.data());
        return true;
    }
    // The size of _readBack doubles as its valid flag: empty until the first read-back, full from
    // then on.
    if (_readBack.size() != size) {
        if (!_name || _storageFormat != internalFormat(format)) return false;
        _readBack.resize(size);
        glBindTexture(GL_TEXTURE_2D, _name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, _readBack.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    use(_readBack.data());
    return true;
}

// --- ConstantBuffer ----------------------------------------------------------------------------

uint64_t nextVersion() {
    // One counter serves all callers, so two buffers do not share a version, and 0 is not handed
    // out at the start. Relaxed order is enough because only uniqueness matters here.
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// Shared by all scenes: a noted change makes each scene read its items' z again at its next sort.
std::atomic<uint64_t> sceneZChangeCount{0};
}

uint64_t sceneZChanges() { return sceneZChangeCount.load(std::memory_order_acquire); }

// Call this after the new z is stored. If the count rose first, a sort could read the old z,
// remember the new count and miss the change.
void noteSceneZChange() { sceneZChangeCount.fetch_add(1, std::memory_order_acq_rel); }

// Bytes beyond the buffer are ignored, and a shorter update leaves the tail as it was. The version
// changes even if the bytes are the same.
void ConstantBuffer::update(const void* data, uint32_t count) {
    if (!data) return;
    std::lock_guard lock(_mutex);
    std::memcpy(_bytes.data(), data, std::min<size_t>(count, _bytes.size()));
    _version.store(nextVersion(), std::memory_order_release);
}

// Fills up to 16 floats and leaves zeros where the buffer is shorter: a 16-byte buffer sets out[0]
// to out[3] only.
void ConstantBuffer::read(float out[16]) {
    std::memset(out, 0, 16 * sizeof(float));
    std::lock_guard lock(_mutex);
    std::memcpy(out, _bytes.data(), std::min<size_t>(_bytes.size(), 16 * sizeof(float)));
}

// --- Scene -------------------------------------------------------------------------------------

Scene::~Scene() {
    for (auto& item : _items) item->_inScenes.fetch_sub(1, std::memory_order_acq_rel);
}

void Scene::add(Item* item) {
    if (!item) return;
    std::lock_guard lock(_mutex);
    // An item already in the scene is not added again, so it has a single place in _items.
    if (!_members.insert(item)) return;
    try {
        _items.push_back(Ref<Item>::share(item));
        _zs.push_back(0);
    } catch (...) {
        // _members, _items and _zs must stay in step. If _zs could not grow, _items is one longer
        // and loses its last entry.
        if (_items.size() > _zs.size()) _items.pop_back();
        _members.erase(item);
        throw;
    }
    // Counted first, so that a change of z after the reading below is told to the scenes.
    item->_inScenes.fetch_add(1, std::memory_order_acq_rel);
    _zs.back() = item->with([](ItemState& s) { return s.z; });
}

void Scene::remove(Item* item) {
    Ref<Item> removed; // released after the lock
    std::lock_guard lock(_mutex);
    if (!_members.contains(item)) return;
    for (auto it = _items.begin(); it != _items.end(); ++it) {
        if (it->get() == item) {
            removed = std::move(*it);
            // Done before _items.erase, which invalidates `it` and with it the index computed
            // here.
            _zs.erase(_zs.begin() + (it - _items.begin()));
            _items.erase(it);
            _members.erase(item);
            item->_inScenes.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
    }
}

// Orders the items by rising z, keeping the present order among equals, with _zs rearranged
// alongside.
void Scene::sort() {
    std::lock_guard lock(_mutex);
    // Read before the items' z: a change made while they are read counts for the next sort.
    const uint64_t seen = sceneZChanges();
    // The cached z values are read again only when a change was noted since the last sort. Items
    // added in between already had theirs read by add().
    if (seen != _zSeen) {
        for (size_t k = 0; k < _items.size(); ++k) _zs[k] = _items[k]->with([](ItemState& s) { return s.z; });
    }
    const std::vector<int32_t>& zs = _zs;
    // Items mostly arrive in a few runs of rising z (a project is opened layer by layer, its
    // transitions after its slices): where one run ends the next begins. A single run leaves
    // nothing to move; a few are merged pairwise, each pass halving their number, which is the
    // order a stable sort gives (ties keep their order) in passes as many as the log of the
    // runs, not of the items.
    std::vector<size_t> runs{0};
    // For z values 1, 3, 5, 2, 4 the runs start at 0 and 3. Equal neighbours do not start a new
    // run.
    for (size_t k = 1; k < zs.size(); ++k) {
        if (zs[k] < zs[k - 1]) runs.push_back(k);
    }
    if (runs.size() == 1) {
        _zSeen = seen;
        return;
    }
    // The total is added as a closing boundary, so run r spans runs[r] to runs[r + 1], and two
    // entries mean a single run.
    runs.push_back(zs.size());
    // Everything is allocated before the items leave the list, so that a failed allocation
    // leaves the scene as it was.
    using Keyed = std::pair<int32_t, Ref<Item>>;
    std::vector<Keyed> keyed, merged(_items.size());
    keyed.reserve(_items.size());
    std::vector<size_t> next;
    next.reserve(runs.size());
    for (size_t k = 0; k < _items.size(); ++k) keyed.emplace_back(zs[k], std::move(_items[k]));
    const auto lower = [](const Keyed& a, const Keyed& b) { return a.first < b.first; };
    while (runs.size() > 2) {
        next.assign(1, 0);
        // With boundaries 0, 3, 5, 8 this merges 0-3 with 3-5, moves 5-8 across and leaves
        // boundaries 0, 5, 8; the next pass leaves 0, 8 and the loop ends. On equal z std::merge
        // takes from the first range, which keeps the order stable.
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const auto begin = keyed.begin();
            const size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
            if (r + 2 < runs.size()) {
                std::merge(std::make_move_iterator(begin + runs[r]), std::make_move_iterator(begin + runs[r + 1]),
                           std::make_move_iterator(begin + runs[r + 1]), std::make_move_iterator(begin + end),
                           merged.begin() + runs[r], lower);
            } else {
                std::move(begin + runs[r], begin + end, merged.begin() + runs[r]); // the odd run out
            }
            next.push_back(end);
        }
        keyed.swap(merged);
        runs.swap(next);
    }
    for (size_t k = 0; k < keyed.size(); ++k) {
        _zs[k] = keyed[k].first;
        _items[k] = std::move(keyed[k].second);
    }
    // Stores the count read at the start, not the present one, so a change noted during the sort
    // is still seen as new.
    _zSeen = seen;
}

uint32_t Scene::count() {
    std::lock_guard lock(_mutex);
    return static_cast<uint32_t>(_items.size());
}

// Each pointer written out carries a reference that the caller must release. Returns how many were
// written, which is less than the item count when `capacity` is smaller.
uint32_t Scene::copyItems(void** out, uint32_t capacity) {
    if (!out) return 0;
    std::lock_guard lock(_mutex);
    uint32_t n = 0;
    for (; n < capacity && n < _items.size(); ++n) {
        _items[n]->retain();
        out[n] = _items[n].get();
    }
    return n;
}

// Copies references under the lock, so the caller can walk the list without holding it while items
// come and go.
void Scene::snapshot(std::vector<Ref<Item>>& out) {
    std::lock_guard lock(_mutex);
    out.assign(_items.begin(), _items.end());
}

// --- RenderTarget ------------------------------------------------------------------------------

RenderTarget::~RenderTarget() {
    // Framebuffer objects are not shared between contexts, so the name travels with the serial of
    // the context that made it.
    if (fbo) device().discardFramebuffer(fbo, fboSerial);
}

// Makes the target ready for drawing at w x h in the current context. Returns false without a
// context, for a zero size or for an incomplete framebuffer.
bool RenderTarget::bind(uint32_t w, uint32_t h, GLenum internalFormat) {
    gl::ThreadContext* ctx = gl::currentContext();
    if (!ctx || w == 0 || h == 0) return false;
    if (!color || color->width != w || color->height != h) {
        // A new size means a new texture, not a resized one, so whoever still holds the old
        // texture keeps its picture.
        color = Ref<Texture>::adopt(new Texture(w, h, QUELM_FORMAT_RGBA8, {}));
    }
    const GLuint tex = color->ensureStorage(internalFormat);
    // A framebuffer made in another context is unusable here. It is queued for that context to
    // delete, and a new one is made for this one.
    if (fbo && fboSerial != ctx->serial) {
        device().discardFramebuffer(fbo, fboSerial);
        fbo = 0;
    }
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        fboSerial = ctx->serial;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Attached on each bind, since `color` may have been replaced since the last one.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "quelm: incomplete framebuffer %ux%u\n", w, h);
        return false;
    }
    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    return true;
}

// --- View, Filter, OutputRaw -------------------------------------------------------------------

View::~View() {
    std::lock_guard lock(device().registry);
    Device::removeFrom(device().views, this);
}

// Largest scale at which the scene fits inside the padding, times the user's own. A 1000x600 view
// with padding 20 and a 1920x1080 scene gives min(960 / 1920, 560 / 1080) = 0.5. Without a scene
// it is 1, and padding that leaves no room gives 0.
float View::previewScale(const State& s) {
    if (!s.scene || s.scene->width == 0 || s.scene->height == 0) return 1.0f;
    const float sx = (static_cast<float>(s.width) - 2 * s.padding) / static_cast<float>(s.scene->width);
    const float sy = (static_cast<float>(s.height) - 2 * s.padding) / static_cast<float>(s.scene->height);
    const float scale = std::min(sx, sy) * s.userScale;
    return scale > 0 ? scale : 0.0f;
}

Filter::Filter(uint32_t w, uint32_t h) : Object(kKind), width(w), height(h) {
    // The output texture exists from the start, so a transition can take it before the first run.
    target.color = Ref<Texture>::adopt(new Texture(w, h, QUELM_FORMAT_RGBA8, {}));
}

Filter::~Filter() {
    std::lock_guard lock(device().registry);
    Device::removeFrom(device().filters, this);
}

OutputRaw::~OutputRaw() {
    std::lock_guard lock(device().registry);
    Device::removeFrom(device().outputs, this);
}

// --- Device ------------------------------------------------------------------------------------

Device& device() {
    // Never deleted, so objects destroyed late in process exit can still hand their names and
    // buffers back.
    static Device* d = new Device; // lives until the process ends
    return *d;
}

// Waits for a plain flag, which unlike a mutex has no owning thread, so leave() may be called from
// another thread. It does not nest: a second enter() before leave() waits forever.
void Device::enter() {
    std::unique_lock lock(_lockMutex);
    _lockCv.wait(lock, [&] { return !_locked; });
    _locked = true;
}

bool Device::tryEnter() {
    std::lock_guard lock(_lockMutex);
    if (_locked) return false;
    _locked = true;
    return true;
}

void Device::leave() {
    {
        std::lock_guard lock(_lockMutex);
        _locked = false;
    }
    // Notified after the mutex is released, so the woken thread does not run straight into it.
    _lockCv.notify_one();
}

// Stores the sources only; program() compiles them at first use, so no context is needed here.
// Registering a name again replaces its shader, including the failed placeholder left by an
// earlier lookup.
void Device::addShader(const std::string& name, const char* vs, const char* ps) {
    std::lock_guard lock(_shaderMutex);
    auto& slot = _shaders[name];
    if (slot) {
        if (slot->program) _deadPrograms.push_back(slot->program);
        for (auto& build : slot->builds)
            if (build) _deadPrograms.push_back(build->program);
        slot->failed = true; // a pass still holding it draws nothing with it
        // The old object is kept, not destroyed, because program() hands out raw pointers that a
        // pass may still hold.
        _retired.push_back(std::move(slot));
    }
    slot = std::make_unique<Shader>();
    _shaderGeneration.fetch_add(1, std::memory_order_acq_rel);
    slot->vertexSource = vs ? vs : "";
    slot->pixelSource = ps ? ps : "";
    const size_t at = slot->pixelSource.find(kProcessorProgramMacro);
    if (at != std::string::npos) {
        const size_t from = at + std::strlen(kProcessorProgramMacro);
        // Takes the text right after the macro up to the next space or line end. If neither
        // follows, the length is larger than what is left and substr stops at the end of the
        // source.
        slot->processorProgram = slot->pixelSource.substr(from, slot->pixelSource.find_first_of(" \r\n", from) - from);
    }
}

namespace {

GLuint compile(GLenum type, const std::string& source, const std::string& name, const char* stage) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "quelm: shader \"%s\" (%s) failed to compile: %s\n", name.c_str(), stage, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles and links one program and looks up what the passes set on it.
bool link(Shader& sh, const std::string& vertexSource, const std::string& pixelSource, const std::string& name) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, name, "vertex");
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, pixelSource, name, "pixel") : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion, and goes when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        std::fprintf(stderr, "quelm: shader \"%s\" failed to link: %s\n", name.c_str(), log);
        glDeleteProgram(p);
        return false;
    }
    sh.program = p;
    sh.transform = glGetUniformLocation(p, "uTransform");
    sh.constants = glGetUniformLocation(p, "constants");
    // glUniform1i acts on the program in use, so it must be made current before the samplers are
    // set. It stays current on return.
    glUseProgram(p);
    const char* samplers[] = {"tex0", "tex1", "tex2", "tex3"};
    // Sampler texN reads from texture unit N. A sampler the program does not use has location -1,
    // and samples[] records that.
    for (int i = 0; i < 4; ++i) {
        GLint loc = glGetUniformLocation(p, samplers[i]);
        sh.samples[i] = loc >= 0;
        if (loc >= 0) glUniform1i(loc, i);
    }
    const GLint chroma = glGetUniformLocation(p, "texChroma");
    sh.chroma = chroma >= 0;
    if (sh.chroma) glUniform1i(chroma, Shader::kChromaUnit);
    return true;
}

} // namespace

namespace {

// The ShaderFeature macros a pixel source mentions.
unsigned sourceFeatures(const std::string& source) {
    // A plain text search, so a macro named in a comment counts as well.
    unsigned features = 0;
    if (source.find(kPlainToneMacro) != std::string::npos) features |= kPlainTone;
    if (source.find(kWholePictureMacro) != std::string::npos) features |= kWholePicture;
    if (source.find(kConvertedPlanesMacro) != std::string::npos) features |= kConvertedPlanes;
    return features;
}

} // namespace

// Returns the program for a name, specialised for those `features` its source mentions, or null if
// it is unknown or failed. It builds on first use, so it needs a current context, and the shader
// lock is held during the build.
Shader* Device::program(const std::string& name, unsigned features) {
    std::lock_guard lock(_shaderMutex);
    auto it = _shaders.find(name);
    if (it == _shaders.end()) {
        // Unknown names reach us unchanged; say so once per name.
        auto& slot = _shaders[name];
        slot = std::make_unique<Shader>();
        // Marking the placeholder as built and failed makes later lookups return null without
        // printing again.
        slot->built = slot->failed = true;
        std::fprintf(stderr, "quelm: shader \"%s\" is not registered\n", name.c_str());
        return nullptr;
    }
    Shader& sh = *it->second;
    if (!sh.built) {
        // Set before linking, so a source that fails is not compiled again on each request.
        sh.built = true;
        sh.failed = !link(sh, sh.vertexSource, sh.pixelSource, name);
        sh.features = sourceFeatures(sh.pixelSource);
    }
    if (sh.failed) return nullptr;
    features &= sh.features;
    // GLSL requires #version ahead of other code, so the defines are inserted after the first
    // line. A source without a line break gets no special builds.
    const size_t version = sh.pixelSource.find('\n');
    if (!features || version == std::string::npos) return &sh;
    // The feature mask less one, as an empty mask was answered above: mask 3 uses slot 2.
    const unsigned index = features - 1;
    if (!sh.buildTried[index]) {
        sh.buildTried[index] = true;
        std::string defines;
        if (features & kPlainTone) defines += std::string("#define ") + kPlainToneMacro + " 1\n";
        if (features & kWholePicture) defines += std::string("#define ") + kWholePictureMacro + " 1\n";
        if (features & kConvertedPlanes) defines += std::string("#define ") + kConvertedPlanesMacro + " 1\n";
        std::string source = sh.pixelSource;
        source.insert(version + 1, defines);
        auto build = std::make_unique<Shader>();
        build->built = true;
        // When a build fails the full program serves those items.
        if (link(*build, sh.vertexSource, source, name)) sh.builds[index] = std::move(build);
    }
    return sh.builds[index] ? sh.builds[index].get() : &sh;
}

// Searches the source text without compiling, so it needs no context. An unknown name gives 0 and
// leaves no placeholder behind.
unsigned Device::declaredFeatures(const std::string& name) {
    std::lock_guard lock(_shaderMutex);
    auto it = _shaders.find(name);
    if (it == _shaders.end()) return 0;
    return sourceFeatures(it->second->pixelSource);
}

// Makes no GL call and can run on any thread. A format of 0 or a full list sends the name to
// deletion instead of the pool.
void Device::discardTexture(GLuint name, uint32_t w, uint32_t h, GLenum format) {
    std::lock_guard lock(_garbageMutex);
    if (format && _discarded.size() < kPoolLimit) {
        _discarded.push_back({name, w, h, format});
    } else {
        _deadTextures.push_back(name);
    }
}

void Device::discardFramebuffer(GLuint fbo, uint64_t serial) {
    std::lock_guard lock(_garbageMutex);
    _deadFramebuffers.emplace_back(fbo, serial);
}

// Hands out a pooled texture of exactly this size and format, or 0. The fence is only polled,
// never waited for, so a busy texture is passed over and a later match may still be taken.
GLuint Device::reuseTexture(uint32_t w, uint32_t h, GLenum format) {
    std::lock_guard lock(_garbageMutex);
    for (size_t i = 0; i < _pool.size(); ++i) {
        PooledTexture& p = _pool[i];
        if (p.w != w || p.h != h || p.format != format) continue;
        if (p.idle) {
            GLint status = GL_UNSIGNALED;
            glGetSynciv(p.idle, GL_SYNC_STATUS, 1, nullptr, &status);
            if (status != GL_SIGNALED) continue; // still being read: a fresh name is cheaper
            glDeleteSync(p.idle);
        }
        const GLuint name = p.name;
        _pool.erase(_pool.begin() + static_cast<long>(i));
        return name;
    }
    return 0;
}

// Call it with the context that `serial` belongs to current. It is where queued names meet GL.
void Device::collectGarbage(uint64_t serial) {
    std::vector<GLuint> programs;
    {
        std::lock_guard lock(_shaderMutex);
        programs.swap(_deadPrograms);
    }
    for (GLuint p : programs) glDeleteProgram(p);
    std::lock_guard lock(_garbageMutex);
    if (!_discarded.empty()) {
        // Every use of these names was issued before this point: they died only after the last
        // pass that drew them let go of them.
        for (PooledTexture& p : _discarded) {
            // The fence signals once the GPU has finished the commands issued before it;
            // reuseTexture checks it before handing the name out.
            p.idle = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            _pool.push_back(p);
        }
        _discarded.clear();
        // Oldest entries go first. With 40 in the pool and 20 newly discarded, the first 12 are
        // deleted.
        while (_pool.size() > kPoolLimit) {
            if (_pool.front().idle) glDeleteSync(_pool.front().idle);
            _deadTextures.push_back(_pool.front().name);
            _pool.erase(_pool.begin());
        }
    }
    if (!_deadTextures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(_deadTextures.size()), _deadTextures.data());
        _deadTextures.clear();
    }
    for (size_t i = 0; i < _deadFramebuffers.size();) {
        if (_deadFramebuffers[i].second == serial) {
            glDeleteFramebuffers(1, &_deadFramebuffers[i].first);
            // The last entry fills the gap, so `i` stays where it is to look at that one next.
            // Framebuffers of other contexts wait for a call with their serial.
            _deadFramebuffers[i] = _deadFramebuffers.back();
            _deadFramebuffers.pop_back();
        } else {
            ++i;
        }
    }
}

// Matches on exact size only. A recycled buffer still holds its old bytes, while a new one is
// zeroed, so callers must overwrite all of it.
std::vector<uint8_t> Device::takeBuffer(size_t bytes) {
    {
        std::lock_guard lock(_bufferMutex);
        for (size_t i = 0; i < _buffers.size(); ++i) {
            if (_buffers[i].size() == bytes) {
                std::vector<uint8_t> b = std::move(_buffers[i]);
                _buffers[i] = std::move(_buffers.back());
                _buffers.pop_back();
                return b;
            }
        }
    }
    return std::vector<uint8_t>(bytes);
}

void Device::giveBuffer(std::vector<uint8_t>&& buffer) {
    constexpr size_t kKeep = 32;
    if (buffer.empty()) return;
    std::lock_guard lock(_bufferMutex);
    if (_buffers.size() >= kKeep) _buffers.erase(_buffers.begin()); // the oldest size is the least likely
    _buffers.push_back(std::move(buffer));
}

// A single transparent pixel, created on first use with a context current and kept from then on.
// It is bound only by the call that creates it.
GLuint Device::emptyTexture() {
    if (_empty) return _empty;
    const uint8_t clear[4] = {0, 0, 0, 0};
    glGenTextures(1, &_empty);
    glBindTexture(GL_TEXTURE_2D, _empty);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    return _empty;
}

} // namespace quelm
