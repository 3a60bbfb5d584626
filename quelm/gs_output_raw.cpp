/*
 * Turns engine frame callbacks into calls of a C++ function. start() gives the engine frameBridge
 * and stores the consumer in a thread-local slot; for each frame the bridge goes through
 * onNV12FrameBridge to whatever that slot holds on the calling thread. Frames must therefore be
 * rendered on the thread that called start().
 */
#include "quelm/gs_output_raw.h"

#include "quelm/ffi/gs_output_raw_ffi.h"
#include "quelm/gs_scene.h"
#include "quelm/handle_detail.h"

namespace quelm {

namespace {

thread_local GsOutputRaw::FrameConsumer frameConsumer;

void frameBridge(const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv, std::int32_t uvStride,
                 std::uint32_t width, std::uint32_t height, std::int64_t pts) noexcept {
    try {
        GsOutputRaw::onNV12FrameBridge(y, yStride, uv, uvStride, width, height, pts);
    } catch (...) {
        // An exception leaving this noexcept function would end the program, so it is parked for
        // callWithCallbacks to rethrow.
        detail::captureCallbackError();
    }
}

} // namespace

GsOutputRaw GsOutputRaw::create(const GsScene& scene, std::uint32_t width, std::uint32_t height) {
    return GsOutputRaw(fromEngine(GsOutputRawFFI::createGsOutputRaw(toEngine(scene.address()), width, height)));
}

GsOutputRaw& GsOutputRaw::operator=(GsOutputRaw&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a raw output", [this] { destroy(); });
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

GsOutputRaw::~GsOutputRaw() {
    detail::releaseInDestructor("a raw output", [this] { destroy(); });
}

void GsOutputRaw::destroy() {
    if (_address == 0) return;
    GsOutputRawFFI::destroyGsOutputRaw(toEngine(_address));
    _address = 0;
}

// The consumer is replaced only after the engine call succeeds; if that throws, the previous one
// stays registered.
void GsOutputRaw::start(FrameConsumer consumer) const {
    GsOutputRawFFI::gsOutputRawStart(toEngine(_address), &frameBridge);
    frameConsumer = std::move(consumer);
}

void GsOutputRaw::stop() const {
    GsOutputRawFFI::gsOutputRawStop(toEngine(_address));
    // The slot is not tied to this output: frames of another output started on the thread are
    // dropped from here until the next start().
    frameConsumer = nullptr;
}

void GsOutputRaw::onNV12FrameBridge(const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv,
                                    std::int32_t uvStride, std::uint32_t width, std::uint32_t height,
                                    std::int64_t pts) {
    if (frameConsumer) frameConsumer(y, yStride, uv, uvStride, width, height, pts);
}

std::uintptr_t GsOutputRaw::frameCallbackAddress() { return reinterpret_cast<std::uintptr_t>(&frameBridge); }

} // namespace quelm
