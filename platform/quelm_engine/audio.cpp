/*
 * Takes raw 16-bit samples in and gives them back either summed across channels or changed in
 * tempo. The mixer keeps one queue per channel id, and each mix takes from the front of them all.
 * The tempo stage converts samples to float for SoundTouch and back again on reading. Scratch
 * buffers persist between calls, so the object's mutex guards them along with the queues or
 * stretcher.
 */
#include "audio.h"

#include <algorithm>
#include <cstring>

namespace quelm {

int64_t AudioMixer::addChannel() {
    std::lock_guard lock(_mutex);
    const int64_t id = _nextId++;
    // Indexing creates the empty queue; push() drops samples for an id without one.
    _channels[id];
    return id;
}

void AudioMixer::push(int64_t channel, const void* data, uint32_t bytes, int32_t volume) {
    if (!data || bytes < 2) return;
    const int32_t v = std::clamp(volume, 0, 100);
    const size_t n = bytes / 2;
    std::vector<int16_t> samples(n);
    // Copied bytewise, so `data` needs no alignment, and before locking, so a mix isn't held up.
    std::memcpy(samples.data(), data, n * 2);
    std::lock_guard lock(_mutex);
    auto it = _channels.find(channel);
    if (it == _channels.end()) return;
    for (int16_t s : samples) it->second.push_back(static_cast<int16_t>(s * v / 100));
}

void AudioMixer::mix(void* out, uint32_t bytes) {
    if (!out) return;
    const size_t n = bytes / 2;
    std::lock_guard lock(_mutex);
    _sum.assign(n, 0);
    for (auto& [id, queue] : _channels) {
        const size_t take = std::min(n, queue.size());
        for (size_t i = 0; i < take; ++i) _sum[i] += queue[i];
        queue.erase(queue.begin(), queue.begin() + static_cast<long>(take));
    }
    auto* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) {
        // Clamped only after all channels are summed: 30000 + 10000 gives 32767, while a further
        // -10000 would bring it back to 30000.
        const int16_t s = static_cast<int16_t>(std::clamp(_sum[i], -32768, 32767));
        std::memcpy(o + 2 * i, &s, 2);
    }
    if (bytes % 2) o[bytes - 1] = 0;
}

TempoController::TempoController(uint32_t rate, uint32_t channels, uint32_t percent)
    : Object(kKind), _channels(std::clamp<uint32_t>(channels, 1, 8)) {
    _stretch.setSampleRate(rate ? rate : 44100);
    _stretch.setChannels(_channels);
    // 0 percent means unchanged tempo; 150 becomes 1.5.
    _stretch.setTempo(std::clamp(percent ? percent : 100u, 10u, 1000u) / 100.0);
}

void TempoController::push(const void* data, uint32_t frames) {
    std::lock_guard lock(_mutex);
    if (frames == 0 || !data) {
        _stretch.flush();
        return;
    }
    const size_t n = static_cast<size_t>(frames) * _channels;
    _buffer.resize(n);
    const auto* in = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        int16_t s;
        std::memcpy(&s, in + 2 * i, 2);
        _buffer[i] = s / 32768.0f;
    }
    _stretch.putSamples(_buffer.data(), frames);
}

uint32_t TempoController::read(void* out, uint32_t capacity) {
    if (!out || capacity == 0) return 0;
    std::lock_guard lock(_mutex);
    _buffer.resize(static_cast<size_t>(capacity) * _channels);
    const uint32_t got = _stretch.receiveSamples(_buffer.data(), capacity);
    auto* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < static_cast<size_t>(got) * _channels; ++i) {
        // Full scale 1.0 becomes 32768, one too many for 16 bits, hence the clamp.
        const int16_t s = static_cast<int16_t>(std::clamp(std::lround(_buffer[i] * 32768.0f), -32768L, 32767L));
        std::memcpy(o + 2 * i, &s, 2);
    }
    // Counted in frames, not samples, and may be below `capacity`.
    return got;
}

} // namespace quelm
