/*
 * Forwards the mixer handle's operations to the engine and ties the engine mixer's life to the
 * handle. Add a channel first, then push samples to its id and mix. Only destroy() checks for an
 * empty handle; the other calls need a live one.
 */
#include "quelm/blocking_audio_mixer.h"

#include "quelm/ffi/blocking_audio_mixer_ffi.h"
#include "quelm/handle_detail.h"

namespace quelm {

BlockingAudioMixer BlockingAudioMixer::create() {
    return BlockingAudioMixer(fromEngine(BlockingAudioMixerFFI::createBlockingAudioMixer()));
}

BlockingAudioMixer& BlockingAudioMixer::operator=(BlockingAudioMixer&& other) noexcept {
    if (this != &other) {
        // The old mixer is released before its address is overwritten, or it would leak;
        // self-assignment skips this, since it would destroy the mixer being kept.
        detail::releaseInDestructor("an audio mixer", [this] { destroy(); });
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

BlockingAudioMixer::~BlockingAudioMixer() {
    detail::releaseInDestructor("an audio mixer", [this] { destroy(); });
}

void BlockingAudioMixer::destroy() {
    if (_address == 0) return;
    BlockingAudioMixerFFI::destroyBlockingAudioMixer(toEngine(_address));
    // Zeroing makes a second destroy(), or the destructor after it, do nothing.
    _address = 0;
}

std::int64_t BlockingAudioMixer::addChannel() const {
    return BlockingAudioMixerFFI::blockingAudioMixerAddChannel(toEngine(_address));
}

void BlockingAudioMixer::pushSample(std::int64_t channel, const void* data, std::uint32_t count,
                                    std::int32_t volume) const {
    BlockingAudioMixerFFI::blockingAudioMixerPushSample(toEngine(_address), channel, data, count, volume);
}

void BlockingAudioMixer::mix(void* buffer, std::uint32_t count) const {
    BlockingAudioMixerFFI::blockingAudioMixerDoMix(toEngine(_address), buffer, count);
}

} // namespace quelm
