/*
 * Owns one engine tempo controller through its address, where 0 means none. create obtains it,
 * pushSamples and readSamples pass it to the engine, and the destructor or a move assignment gives
 * it back.
 */
#include "quelm/sound_touch_controller.h"

#include "quelm/ffi/sound_touch_controller_ffi.h"
#include "quelm/handle_detail.h"

namespace quelm {

SoundTouchController SoundTouchController::create(std::uint32_t tempo) {
    return SoundTouchController(
        fromEngine(SoundTouchControllerFFI::createSoundTouchContoller(sampleRate, channelCount, tempo)));
}

// The controller held so far is released before the other's address is taken, and the other is
// left at 0 so that its destructor frees nothing. Without the self check, a self-move would
// destroy the controller.
SoundTouchController& SoundTouchController::operator=(SoundTouchController&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a tempo controller", [this] { releaseReference(); });
        _address = std::exchange(other._address, 0);
    }
    return *this;
}

SoundTouchController::~SoundTouchController() {
    detail::releaseInDestructor("a tempo controller", [this] { releaseReference(); });
}

void SoundTouchController::releaseReference() {
    if (_address == 0) return;
    SoundTouchControllerFFI::destroySoundTouchController(toEngine(_address));
    _address = 0;
}

void SoundTouchController::pushSamples(const void* data, std::uint32_t frames) const {
    SoundTouchControllerFFI::soundTouchControllerPushSamples(toEngine(_address), data, frames);
}

// A stereo frame of 16-bit samples takes 4 bytes, so 512 frames need a buffer of 2048 bytes.
std::uint32_t SoundTouchController::readSamples(void* buffer, std::uint32_t frames) const {
    std::uint32_t written = SoundTouchControllerFFI::soundTouchControllerReadSamples(toEngine(_address), buffer, frames);
    // Never report more than the buffer holds: callers copy that many frames out of it.
    return written > frames ? frames : written;
}

} // namespace quelm
