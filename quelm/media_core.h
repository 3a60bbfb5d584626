#pragma once
// MediaCore: binding the engine on a thread, and the client side of the "quelm" texture channel.
//
// Every thread that calls the engine first calls MediaCore::ensureInitialized, once. It opens the
// engine library, hands its symbol lookup to every binding table of the calling thread and opens
// the plugin library. Nothing is shared between threads: another thread stays unbound (and fails
// before calling anything) until it binds for itself.
//
// A MediaCore object is the texture-channel facade of one preview canvas or crop editor; its
// calls go to QuelmPlatform::instance() on the user-interface thread.
#include <cstdint>
#include <optional>
#include <string>

#include "quelm/native_detail.h"

namespace quelm {

// The engine library's file name, found next to the program first.
inline constexpr const char* quelmPath = "libquelm_export.so";

class MediaCore {
public:
    // Binds the engine on the calling thread. Throws LibraryLoadError when the engine library does
    // not open (nothing bound); when the plugin library fails, only the device table is bound.
    // A second call on one thread fails with AlreadyInitializedError naming "setTexturePtr".
    static void ensureInitialized(const std::string& path = quelmPath);
    // Same, with the plugin library named too (tests bind a stand-in pair).
    static void ensureInitialized(const std::string& path, const std::string& pluginPath);

    // The calling thread's engine lookup; throws UninitializedFieldError when unbound.
    static const SymbolLookup& lookup();
    static bool isInitialized();

    // Texture channel: "registerTexture", "output" and "unregisterTexture". Each waits for the
    // host's answer; nothing for a null answer; a host error is thrown as PlatformError.
    std::optional<std::int64_t> registerTexture();
    std::optional<std::int64_t> output(std::int64_t textureId);
    std::optional<std::int64_t> unregisterTexture(std::int64_t textureId);

private:
    static inline thread_local const SymbolLookup* _lookup = nullptr;
};

} // namespace quelm
