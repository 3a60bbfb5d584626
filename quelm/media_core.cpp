/*
 * Binds the engine and plugin libraries to the calling thread and forwards texture calls to the
 * platform channel. MediaCore::ensureInitialized opens the engine library, stores its lookup for
 * good and writes the same pointer into the binding tables; on the way, QuelmFFI opens the plugin
 * and fetches its one address. Engine symbols are resolved later, when a table first needs them.
 */
#include "quelm/media_core.h"

#include <deque>
#include <mutex>

#include "quelm/ffi/blocking_audio_mixer_ffi.h"
#include "quelm/ffi/gs_constant_buffer_ffi.h"
#include "quelm/ffi/gs_context_ffi.h"
#include "quelm/ffi/gs_device_ffi.h"
#include "quelm/ffi/gs_filter_ffi.h"
#include "quelm/ffi/gs_item_ffi.h"
#include "quelm/ffi/gs_output_raw_ffi.h"
#include "quelm/ffi/gs_scene_ffi.h"
#include "quelm/ffi/gs_texture_ffi.h"
#include "quelm/ffi/gs_view_ffi.h"
#include "quelm/ffi/sound_touch_controller_ffi.h"
#include "quelm/library_loader.h"
#include "quelm/quelm_ffi.h"
#include "quelm/quelm_platform.h"

namespace quelm {

const SymbolLookup* detail::keepLookup(SymbolLookup lookup) {
    // Libraries are never unloaded, and neither are their lookups: addresses of both stay valid
    // for every thread and for handles dropped while the process exits.
    static std::mutex mutex;
    // A deque keeps its elements in place across push_back, which the pointers already handed out
    // rely on; a vector could move them.
    static auto& kept = *new std::deque<SymbolLookup>;
    std::lock_guard lock(mutex);
    kept.push_back(std::move(lookup));
    return &kept.back();
}

void MediaCore::ensureInitialized(const std::string& path) { ensureInitialized(path, quelmPluginPath); }

void MediaCore::ensureInitialized(const std::string& path, const std::string& pluginPath) {
    // A throw here leaves the thread's fields as they were, since nothing has been written yet.
    const SymbolLookup* lookup = detail::keepLookup(openLibrary(path));
    _lookup = lookup;
    GsDeviceFFI::_lookup = lookup;
    QuelmFFI::ensureInitialized(pluginPath);
    GsViewFFI::_lookup = lookup;
    GsSceneFFI::_lookup = lookup;
    GsItemFFI::_lookup = lookup;
    GsTextureFFI::_lookup = lookup;
    GsContextFFI::_lookup = lookup;
    GsConstantBufferFFI::_lookup = lookup;
    GsFilterFFI::_lookup = lookup;
    GsOutputRawFFI::_lookup = lookup;
    BlockingAudioMixerFFI::_lookup = lookup;
    SoundTouchControllerFFI::_lookup = lookup;
}

const SymbolLookup& MediaCore::lookup() { return *detail::requireLookup(_lookup, "MediaCore"); }

// The field is written before the plugin library opens, so true means that the engine library
// opened on this thread, not that every table is bound.
bool MediaCore::isInitialized() { return _lookup != nullptr; }

std::optional<std::int64_t> MediaCore::registerTexture() { return QuelmPlatform::instance().registerTexture(); }

std::optional<std::int64_t> MediaCore::output(std::int64_t textureId) {
    return QuelmPlatform::instance().output(textureId);
}

std::optional<std::int64_t> MediaCore::unregisterTexture(std::int64_t textureId) {
    return QuelmPlatform::instance().unregisterTexture(textureId);
}

void QuelmFFI::ensureInitialized(const std::string& pluginPath) {
    const SymbolLookup* lookup = detail::keepLookup(openLibrary(pluginPath));
    _lookup = lookup;
    // Resolved before the check below, so a missing symbol is reported first. When that check
    // throws, the address from the first call stays in place.
    auto address = reinterpret_cast<SetTextureFunction>((*lookup)("QuelmPluginCApiSetTexture"));
    if (_setTexturePtr) throw AlreadyInitializedError("setTexturePtr");
    _setTexturePtr = address;
}

SetTextureFunction QuelmFFI::setTexturePtr() {
    if (!_setTexturePtr) throw UninitializedFieldError("setTexturePtr");
    return _setTexturePtr;
}

} // namespace quelm
