#pragma once
// The sound of a slice for one mixing window: shared by video, music and recording slices.
//
// Playback asks for 100 ms at a time and export for 20 ms. A window that overlaps the slice
// opens the slice's audio decoder (once) and reads from the source time at the window's start;
// a window that begins before the slice is shortened to the part inside it, rounded down to
// 10 ms, and the callers place the shorter answer at the end of their block. A window that
// runs past the slice's out-point keeps its length, but everything after the out-point is
// silence, so no trimmed-off sound plays. A window that misses the slice releases the decoder.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>

#include "tressel/embeded_plugin/audio_decoder.h"
#include "tressel/ui/view_model/decoder_slot.h"

namespace tressel {

using AudioDecoderSlot = DecoderSlot<AudioDecoder>;

// Whole sample frames of 44.1 kHz in `ms` milliseconds, and their bytes (s16 stereo).
constexpr std::int64_t samplesIn(std::int64_t ms) { return ms * 44100 / 1000; }
constexpr std::int64_t pcmBytesIn(std::int64_t ms) { return samplesIn(ms) * 4; }

struct SliceTiming {
    std::int64_t start = 0;
    std::int64_t duration = 0;
    std::int64_t offset = 0;
};

// The window's samples, or nothing when the slice gives none there. The slot must outlive the
// call (callers keep their slice alive across it). A failure to create the decoder or to
// release it reaches the caller; a failed read answers nothing.
QCoro::Task<std::optional<QByteArray>> readSliceSamples(AudioDecoderSlot& slot, std::optional<MediaInfo> info,
                                                        SliceTiming timing, std::int64_t t, std::int64_t length);

// The mixer's volume (0 to 100) for a slice volume of 0 to 128, rounded to the nearest.
std::int64_t mixerVolume(std::int64_t volume);

class EditSlice;

// The slices of one playback or export whose sound could not be read. Such a read counts as
// silence for that slice alone, never as a failed packet or block, and is logged the first time
// only: a damaged file would otherwise fill the log ten times a second.
class SoundFailures {
public:
    void report(const EditSlice& slice, std::exception_ptr failure);

private:
    std::set<const EditSlice*> _logged;
};

} // namespace tressel
