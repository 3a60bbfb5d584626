#pragma once
// QuelmFFI: the plugin library's part of a thread's binding.
//
// The program takes one address from the texture plugin, that of QuelmPluginCApiSetTexture, and
// hands it to the engine whenever it creates a view. Per thread; set once when the thread binds.
#include <optional>
#include <string>

#include "quelm/ffi/native_types.h"
#include "quelm/native_detail.h"

namespace quelm {

// The plugin library's file name.
inline constexpr const char* quelmPluginPath = "libquelm_plugin.so";

struct QuelmFFI {
    static inline thread_local const SymbolLookup* _lookup = nullptr;
    static inline thread_local SetTextureFunction _setTexturePtr = nullptr;

    // Opens the plugin library and stores the address; called only by MediaCore.ensureInitialized.
    // Throws LibraryLoadError, SymbolNotFoundError, or AlreadyInitializedError on a second call.
    static void ensureInitialized(const std::string& pluginPath = quelmPluginPath);

    // The stored address; throws UninitializedFieldError("setTexturePtr") when never set.
    static SetTextureFunction setTexturePtr();
};

} // namespace quelm
