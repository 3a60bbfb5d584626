#pragma once
// Shared plumbing of the engine handle classes (not part of their interface).
//
// A handle owns one engine reference. Destructors release it but must not throw, and a handle
// dropped on a thread that never bound the engine cannot reach it: such a failure is reported on
// stderr and the reference is left to the process's end.
//
// Exceptions never unwind through the engine: a callback catches what its program function threw
// and the engine call that ran it rethrows it once the engine has returned.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <utility>

namespace quelm::detail {

template <typename Release>
void releaseInDestructor(const char* what, Release&& release) noexcept {
    try {
        release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quelm: dropping %s failed: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "quelm: dropping %s failed\n", what);
    }
}

// The first exception a callback caught during the current engine call of this thread.
inline thread_local std::exception_ptr pendingCallbackError;

inline void captureCallbackError() noexcept {
    if (!pendingCallbackError) pendingCallbackError = std::current_exception();
}

// Runs an engine call that may call back into the program, then rethrows what a callback threw.
template <typename Call>
void callWithCallbacks(Call&& call) {
    std::exception_ptr outer = std::exchange(pendingCallbackError, nullptr);
    try {
        call();
    } catch (...) {
        pendingCallbackError = outer;
        throw;
    }
    std::exception_ptr caught = std::exchange(pendingCallbackError, outer);
    if (caught) std::rethrow_exception(caught);
}

} // namespace quelm::detail
