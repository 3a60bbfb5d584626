#pragma once
// Access to the stand-in engine library from the binding tests, and a helper that runs a test
// body on a fresh thread (each thread binds the engine for itself).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quelm/media_core.h"

namespace mock {

inline void* library() {
    static void* handle = dlopen(QUELM_MOCK_ENGINE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename F>
F* fn(const char* name) {
    void* address = dlsym(library(), name);
    if (!address) throw std::runtime_error(std::string("mock has no ") + name);
    return reinterpret_cast<F*>(address);
}

inline std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::istringstream in(fn<const char*()>("mockLog")());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
inline void clear() { fn<void()>("mockClear")(); }
inline int refs(std::uintptr_t object) { return fn<int(void*)>("mockRefs")(reinterpret_cast<void*>(object)); }
inline int live() { return fn<int()>("mockLive")(); }
inline int badReleases() { return fn<int()>("mockBadReleases")(); }

// How many logged calls start with `prefix` (a function name, or a name with its arguments).
inline int count(const std::string& prefix) {
    auto all = calls();
    return int(std::count_if(all.begin(), all.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

inline void bind() { quelm::MediaCore::ensureInitialized(QUELM_MOCK_ENGINE, QUELM_MOCK_PLUGIN); }

// Runs `body` on a new thread and rethrows what escaped it, so gtest failures and binding errors
// both reach the test.
inline void onFreshThread(const std::function<void()>& body) {
    std::exception_ptr error;
    std::thread thread([&] {
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
    });
    thread.join();
    if (error) std::rethrow_exception(error);
}

// Runs `body` on a new thread that has bound the stand-in engine, with an empty call log.
inline void onBoundThread(const std::function<void()>& body) {
    onFreshThread([&] {
        bind();
        clear();
        body();
    });
}

} // namespace mock
