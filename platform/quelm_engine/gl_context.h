// EGL set-up of the engine: one display, one root context that never becomes current, and one
// context per rendering thread, all in the root's share group (textures and programs are shared,
// framebuffers and vertex arrays belong to the context that made them).
//
// Without DISPLAY or WAYLAND_DISPLAY the surfaceless Mesa platform is used, so the engine runs
// headless (llvmpipe in CI, the GPU's render node on a desktop).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>

namespace quelm::gl {

// Opens the display and makes the root context; true when GL 3.3 core is available.
// Safe to call more than once and from any thread.
bool initDisplay();

// This thread's context, made (and made current) on first use. nullptr when GL is unavailable.
struct ThreadContext {
    void* context = nullptr; // EGLContext
    uint64_t serial = 0;     // identifies the context for per-context objects
    GLuint vao = 0;
};
ThreadContext* currentContext();
// Ends this thread's context (if any).
void releaseThreadContext();

} // namespace quelm::gl
