/*
 * Reads one mixing window of a slice as PCM and fits it to the slice's edges; two helpers log
 * failed reads and scale volumes. readSliceSamples cuts the window's front, shifts it into source
 * time by timing.offset, then zeroes what lies past the out-point or was not delivered.
 */
#include "tressel/ui/view_model/slice_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tressel/embeded_plugin/logger.h"

namespace tressel {

QCoro::Task<std::optional<QByteArray>> readSliceSamples(AudioDecoderSlot& slot, std::optional<MediaInfo> info,
                                                        SliceTiming timing, std::int64_t t, std::int64_t length) {
    if (!info) co_return std::nullopt;
    const std::int64_t end = timing.start + timing.duration;
    if (!(timing.start < t + length && t < end)) {
        auto releasing = slot.release();
        co_await releasing;
        co_return std::nullopt;
    }
    auto opening = slot.open(*info);
    auto decoder = co_await opening;
    if (!decoder || !decoder->valid()) co_return std::nullopt;
    std::int64_t position = t - timing.start;
    if (t < timing.start) {
        // With start 1000, t 993 and length 100, 93 ms lie inside and 90 are read. Under 10 ms
        // gives 0, answered as nothing below.
        length = (length + t - timing.start) / 10 * 10;
        position = 0;
    }
    if (position < 0 || length <= 0) co_return std::nullopt;
    auto reading = decoder->readSamples(position + timing.offset, length);
    std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) co_return std::nullopt;
    // Exactly the window's length, silent after the slice's out-point.
    const qsizetype windowBytes = qsizetype(pcmBytesIn(length));
    // With duration 250 and position 200, a 100 ms window keeps 50 ms: 8820 of 17640 bytes.
    const std::int64_t insideMs = std::max<std::int64_t>(0, timing.duration - position);
    const qsizetype keptBytes = std::min(windowBytes, qsizetype(pcmBytesIn(insideMs)));
    const qsizetype had = std::min(bytes->size(), keptBytes);
    bytes->resize(windowBytes);
    if (windowBytes > had) std::memset(bytes->data() + had, 0, std::size_t(windowBytes - had));
    co_return bytes;
}

void SoundFailures::report(const EditSlice& slice, std::exception_ptr failure) {
    // The set stores addresses only and keeps no slice alive.
    if (!_logged.insert(&slice).second) return;
    QString reason = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
    }
    Logger::loge(QStringLiteral("slice sound read error: ") + reason);
}

std::int64_t mixerVolume(std::int64_t volume) {
    // 64 becomes 50; values above 128 give 100.
    return std::llround(double(std::clamp<std::int64_t>(volume, 0, 128)) * 100.0 / 128.0);
}

} // namespace tressel
