/*
 * Opens shared libraries and turns each into a callable that finds symbols by name. openLibrary
 * tries the executable's folder, then the system search, and captures the dlopen handle in the
 * returned lookup. No dlclose follows, so resolved addresses stay usable.
 */
#include "quelm/library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

namespace quelm {

std::string executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

namespace {

// dlerror returns null when no error is pending, and a later dl call may overwrite its text, hence
// the check and the copy.
std::string lastDlError() {
    const char* error = dlerror();
    return error ? std::string(error) : std::string();
}

} // namespace

SymbolLookup openLibrary(const std::string& fileName) {
    void* handle = nullptr;
    std::string error;
    if (fileName.find('/') == std::string::npos) {
        std::string dir = executableDir();
        if (!dir.empty()) {
            std::string local = dir + "/" + fileName;
            std::error_code ec;
            if (std::filesystem::exists(local, ec)) {
                // RTLD_NOW makes unresolved functions fail here rather than at some later call.
                handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!handle) error = lastDlError();
            }
        }
    }
    if (!handle) {
        handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        // Keep the first error: a broken library next to the program says more than "not found".
        if (!handle && error.empty()) error = lastDlError();
    }
    if (!handle) {
        if (error.find(fileName) == std::string::npos) error = fileName + ": " + error;
        throw LibraryLoadError("Failed to load dynamic library '" + fileName + "': " + error);
    }
    return [handle](const char* name) -> void* {
        // Clears any stale error, so the text in SymbolNotFoundError belongs to this dlsym call.
        dlerror();
        void* address = dlsym(handle, name);
        if (!address) throw SymbolNotFoundError(name, lastDlError());
        return address;
    };
}

} // namespace quelm
