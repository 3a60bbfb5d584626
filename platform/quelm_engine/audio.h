// The audio side of the engine: a mixer of s16 stereo channels and a SoundTouch tempo stage.
// Neither takes the device lock; each object guards itself, so any thread may use it.
#pragma once

#include "engine_objects.h"

#include <soundtouch/SoundTouch.h>

#include <deque>

namespace quelm {

class AudioMixer final : public Object {
public:
    static constexpr Kind kKind = Kind::mixer;
    AudioMixer() : Object(kKind) {}
    int64_t addChannel();
    // Queues `bytes` of s16 samples at `volume` percent (clamped to 0..100). Unknown ids are ignored.
    void push(int64_t channel, const void* data, uint32_t bytes, int32_t volume);
    // Fills all `bytes` of `out`: the saturating sum of what each channel queued, silence where
    // nothing is queued. Consumed samples leave the queues; the rest waits for the next mix.
    void mix(void* out, uint32_t bytes);

private:
    std::mutex _mutex;
    int64_t _nextId = 1;
    std::map<int64_t, std::deque<int16_t>> _channels;
    std::vector<int32_t> _sum;
};

class TempoController final : public Object {
public:
    static constexpr Kind kKind = Kind::tempo;
    TempoController(uint32_t rate, uint32_t channels, uint32_t percent);
    // frames == 0 flushes: what the stretcher holds back becomes readable.
    void push(const void* data, uint32_t frames);
    uint32_t read(void* out, uint32_t capacity);

private:
    std::mutex _mutex;
    soundtouch::SoundTouch _stretch;
    uint32_t _channels;
    std::vector<float> _buffer;
};

} // namespace quelm
