#pragma once
// SoundTouchController: handle of one engine tempo controller (44100 Hz stereo s16 samples).
//
// Pushed sample frames come out again at the tempo given at creation, in percent; the
// controller holds some frames back before the first read returns any. There is no destroy: the
// reference is released when the handle is dropped. Used on one thread. Move-only.
#include <cstdint>
#include <utility>

namespace quelm {

class SoundTouchController {
public:
    static constexpr std::uint32_t sampleRate = 44100;
    static constexpr std::uint32_t channelCount = 2;

    static SoundTouchController create(std::uint32_t tempo);

    // A handle that holds nothing (as after destroy).
    SoundTouchController() = default;
    explicit SoundTouchController(std::uintptr_t address) : _address(address) {}
    SoundTouchController(SoundTouchController&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    SoundTouchController& operator=(SoundTouchController&& other) noexcept;
    SoundTouchController(const SoundTouchController&) = delete;
    SoundTouchController& operator=(const SoundTouchController&) = delete;
    ~SoundTouchController();

    std::uintptr_t address() const { return _address; }

    void pushSamples(const void* data, std::uint32_t frames) const;
    // Marks the end of the input (a push of no frames): the frames the controller still holds
    // back become readable, so the tail of the sound is not lost.
    void flush() const { pushSamples(nullptr, 0); }
    // Writes at most `frames` processed sample frames into `buffer`; how many it wrote.
    std::uint32_t readSamples(void* buffer, std::uint32_t frames) const;

private:
    void releaseReference();

    std::uintptr_t _address = 0;
};

} // namespace quelm
