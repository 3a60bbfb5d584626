/*
 * Reads samples for a sound slice and releases its decoder, both through the one slot _audio,
 * which readSliceSamples receives together with the media information and the slice's current
 * timing.
 */
#include "tressel/ui/view_model/edit_audio_slice.h"

#include <QFileInfo>
#include <algorithm>

namespace tressel {

EditAudioSlice::EditAudioSlice(std::int64_t duration, QString path, std::int64_t start)
    : EditSlice(start, duration), _path(std::move(path)) {
    _name = QFileInfo(_path).fileName();
}

void EditAudioSlice::setVolume(std::int64_t volume) { _volume = std::clamp<std::int64_t>(volume, 0, 128); }

QCoro::Task<std::optional<QByteArray>> EditAudioSlice::readAudioSamples(std::int64_t t, std::int64_t length) {
    // Held in the coroutine frame, this keeps the slice, and with it _audio, alive until the read
    // ends.
    auto self = shared_from_this();
    auto reading = readSliceSamples(_audio, _mediaInfo, SliceTiming{start(), duration(), _offset}, t, length);
    co_return co_await reading;
}

QCoro::Task<> EditAudioSlice::closeDecoder() {
    auto self = shared_from_this();
    auto releasing = _audio.release();
    co_await releasing;
}

void EditAudioSlice::closeDecoderAsync() { _audio.releaseAsync(); }

// Path, start and duration are left out because the constructor sets them; the decoder is not
// shared either, so a copy opens its own.
void EditAudioSlice::_copySoundFrom(const EditAudioSlice& other) {
    _mediaInfo = other._mediaInfo;
    _offset = other._offset;
    _mute = other._mute;
    setVolume(other._volume);
    _name = other._name;
}

} // namespace tressel
