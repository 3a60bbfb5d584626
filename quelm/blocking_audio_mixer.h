#pragma once
// BlockingAudioMixer: handle of one engine audio mixer.
//
// PCM everywhere: signed 16-bit little-endian stereo at 44100 Hz, 4 bytes per sample frame.
// Each sound source gets a channel; every period the owner pushes each channel's samples with
// its volume (0 silent to 100 unchanged) and then mixes them into one block, which the engine
// fills completely (silence where nothing was pushed). Used on one thread only (the player's or
// the export's); takes no device lock. Owns one engine reference. Move-only.
#include <cstdint>
#include <utility>

namespace quelm {

class BlockingAudioMixer {
public:
    static BlockingAudioMixer create();

    // A handle that holds nothing (as after destroy).
    BlockingAudioMixer() = default;
    explicit BlockingAudioMixer(std::uintptr_t address) : _address(address) {}
    BlockingAudioMixer(BlockingAudioMixer&& other) noexcept : _address(std::exchange(other._address, 0)) {}
    BlockingAudioMixer& operator=(BlockingAudioMixer&& other) noexcept;
    BlockingAudioMixer(const BlockingAudioMixer&) = delete;
    BlockingAudioMixer& operator=(const BlockingAudioMixer&) = delete;
    ~BlockingAudioMixer();

    std::uintptr_t address() const { return _address; }
    void destroy();

    // A new channel's id.
    std::int64_t addChannel() const;
    // Pushes `count` bytes of samples into the channel; the caller keeps owning `data`.
    void pushSample(std::int64_t channel, const void* data, std::uint32_t count, std::int32_t volume) const;
    // Mixes what the channels pushed into `count` bytes at `buffer`.
    void mix(void* buffer, std::uint32_t count) const;

private:
    std::uintptr_t _address = 0;
};

} // namespace quelm
