/*
 * Gives each thread that draws its own OpenGL 3.3 core context on one EGL display, with no window
 * or surface behind it. The first request opens the display and creates a root context; every
 * thread context is then created sharing with that root, so textures and programs made on one
 * thread can be used on another. A thread's context is kept in thread-local storage and reused by
 * later calls until the thread releases it or ends. Failures are printed to stderr and reach the
 * caller as false or null.
 */
#include "gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quelm::gl {
namespace {

std::mutex gInitMutex;
// Set on the first attempt whatever its outcome, so a failed start is not retried: later calls get
// gInitOk, still false.
bool gInitDone = false;
bool gInitOk = false;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
EGLConfig gConfig = nullptr;
// Never made current. It lives as long as the process, so shared objects survive when the thread
// that made them drops its context.
EGLContext gRoot = EGL_NO_CONTEXT;
// Framebuffers and vertex arrays are not shared between contexts. A serial that is never reused
// tells which context such a name belongs to, even if a new context gets an old one's address.
std::atomic<uint64_t> gSerial{1};

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n) {
        // Accepts whole words only. Looking for "EGL_A" in "EGL_AB EGL_A", the hit at 0 is
        // followed by 'B' and skipped; the one at 7 ends the list and counts.
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    auto trySurfaceless = [&]() -> EGLDisplay {
        if (!getPlatformDisplay || !hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            return EGL_NO_DISPLAY;
        }
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
        return EGL_NO_DISPLAY;
    };
    auto tryDefault = []() -> EGLDisplay {
        EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
        return EGL_NO_DISPLAY;
    };
    EGLDisplay d = haveDisplay ? tryDefault() : trySurfaceless();
    // The environment only decides which kind is tried first; the other is still the fallback, for
    // instance when DISPLAY names a server that does not answer.
    if (d == EGL_NO_DISPLAY) d = haveDisplay ? trySurfaceless() : tryDefault();
    return d;
}

EGLContext makeContext(EGLContext share) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(gDisplay, gConfig, share, attributes);
}

struct ThreadState {
    ThreadContext ctx;
    ~ThreadState() {
        if (ctx.context) {
            // A context that is still current is only marked for deletion, so it is unbound first.
            eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(gDisplay, static_cast<EGLContext>(ctx.context));
            eglReleaseThread();
        }
    }
};
thread_local ThreadState tState;

} // namespace

bool initDisplay() {
    std::lock_guard lock(gInitMutex);
    if (gInitDone) return gInitOk;
    gInitDone = true;
    gDisplay = openDisplay();
    if (gDisplay == EGL_NO_DISPLAY) {
        std::fprintf(stderr, "quelm: no EGL display available\n");
        return false;
    }
    if (!hasExtension(eglQueryString(gDisplay, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        std::fprintf(stderr, "quelm: EGL_KHR_surfaceless_context missing\n");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        std::fprintf(stderr, "quelm: desktop OpenGL not available through EGL\n");
        return false;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                                       EGL_RED_SIZE,        8,              EGL_GREEN_SIZE,   8,
                                       EGL_BLUE_SIZE,       8,              EGL_ALPHA_SIZE,   8,
                                       EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, hence the test of count. The second try drops the
    // colour sizes, which matter little since no context here gets a surface.
    if (!eglChooseConfig(gDisplay, configAttributes, &gConfig, 1, &count) || count < 1) {
        const EGLint anyGl[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
        if (!eglChooseConfig(gDisplay, anyGl, &gConfig, 1, &count) || count < 1) {
            std::fprintf(stderr, "quelm: no EGL config for OpenGL\n");
            return false;
        }
    }
    gRoot = makeContext(EGL_NO_CONTEXT);
    if (gRoot == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "quelm: cannot create an OpenGL 3.3 core context (0x%x)\n", eglGetError());
        return false;
    }
    gInitOk = true;
    return true;
}

ThreadContext* currentContext() {
    ThreadContext& c = tState.ctx;
    if (c.context) return &c;
    if (!initDisplay()) return nullptr;
    // The bound API is per-thread state and starts as OpenGL ES; initDisplay bound it only on the
    // thread that ran it.
    eglBindAPI(EGL_OPENGL_API);
    EGLContext context = makeContext(gRoot);
    if (context == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "quelm: cannot create a thread context (0x%x)\n", eglGetError());
        return nullptr;
    }
    if (!eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        std::fprintf(stderr, "quelm: cannot make the thread context current (0x%x)\n", eglGetError());
        eglDestroyContext(gDisplay, context);
        return nullptr;
    }
    c.context = context;
    c.serial = gSerial.fetch_add(1);
    glGenVertexArrays(1, &c.vao);
    glBindVertexArray(c.vao);
    // Rows are tightly packed. With the default alignment of 4, a one-byte plane 5 pixels wide
    // would be read at 8 bytes a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return &c;
}

// Must run on the thread that owns the context. A later currentContext on that thread builds a new
// one with a new serial.
void releaseThreadContext() {
    ThreadContext& c = tState.ctx;
    if (!c.context) return;
    glDeleteVertexArrays(1, &c.vao);
    // Waits for this thread's commands, so other contexts find its shared textures complete.
    glFinish();
    eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(gDisplay, static_cast<EGLContext>(c.context));
    c = ThreadContext{};
}

} // namespace quelm::gl
