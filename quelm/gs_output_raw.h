#pragma once
// GsOutputRaw: handle of one engine raw output, which renders a scene into NV12 frames.
//
// Each GsDevice::outputFrame renders one frame of every started raw output and calls this
// thread's frame consumer with the planes, synchronously, inside that call. The planes stay valid
// until the next outputFrame renders into the output or it is stopped. The consumer is per
// thread and shared by all raw outputs of the thread: the latest start wins. The program keeps
// the scene's handle alive while the output exists. Owns one engine reference. Move-only.
#include <cstdint>
#include <functional>
#include <utility>

namespace quelm {

class GsScene;

class GsOutputRaw {
public:
    using FrameConsumer = std::function<void(const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv,
                                             std::int32_t uvStride, std::uint32_t width, std::uint32_t height,
                                             std::int64_t pts)>;

    // A new, stopped raw output of the scene at width x height pixels.
    static GsOutputRaw create(const GsScene& scene, std::uint32_t width, std::uint32_t height);

    // A handle that holds nothing (as after destroy).
    GsOutputRaw() = default;
    explicit GsOutputRaw(std::uintptr_t address) : _address(address) {}
    GsOutputRaw(GsOutputRaw&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    GsOutputRaw& operator=(GsOutputRaw&& other) noexcept;
    GsOutputRaw(const GsOutputRaw&) = delete;
    GsOutputRaw& operator=(const GsOutputRaw&) = delete;
    ~GsOutputRaw();

    std::uintptr_t address() const { return _address; }
    void destroy();

    // Starts the output and makes `consumer` this thread's frame consumer.
    void start(FrameConsumer consumer) const;
    // Stops the output and clears this thread's frame consumer.
    void stop() const;

    // Entry of the engine's frame callback: hands the values to this thread's consumer, or drops
    // the frame when none is registered.
    static void onNV12FrameBridge(const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv,
                                  std::int32_t uvStride, std::uint32_t width, std::uint32_t height, std::int64_t pts);
    // The native entry's address handed to the engine.
    static std::uintptr_t frameCallbackAddress();

private:
    std::uintptr_t _address = 0;
};

} // namespace quelm
