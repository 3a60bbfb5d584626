#pragma once
// EditAudioSlice: the base of the slices that only give sound (music clips and microphone
// recordings). They have no engine item; their samples come from a host audio decoder opened
// by the first sample window that overlaps the slice and released by the first that misses it
// (see slice_sound.h for the window rules). Owner thread only; every await keeps the slice
// alive.
#include <QString>
#include <optional>

#include "tressel/embeded_plugin/media_info.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/view_model/slice_sound.h"

namespace tressel {

class EditAudioSlice : public EditSlice {
public:
    EditAudioSlice(std::int64_t duration, QString path, std::int64_t start);

    const QString& path() const { return _path; }
    // Set by whoever builds the slice (from the material), or by a recording's loadFile.
    const std::optional<MediaInfo>& mediaInfo() const { return _mediaInfo; }
    void setMediaInfo(std::optional<MediaInfo> info) { _mediaInfo = std::move(info); }

    std::int64_t volume() const { return _volume; }
    // Clamps to 0..128.
    void setVolume(std::int64_t volume);
    bool mute() const { return _mute; }
    void setMute(bool mute) { _mute = mute; }

    const std::shared_ptr<AudioDecoder>& audioDecoder() const { return _audio.current(); }

    QCoro::Task<std::optional<QByteArray>> readAudioSamples(std::int64_t t, std::int64_t length) override;
    QCoro::Task<> closeDecoder() override;
    void closeDecoderAsync() override;

    std::int64_t offset() const override { return _offset; }
    void setOffset(std::int64_t offset) override { _offset = offset; }
    QString name() const override { return _name; }
    void setName(const QString& name) override { _name = name; }

protected:
    // The fields a copy carries over: media information, offset, mute, volume and name.
    void _copySoundFrom(const EditAudioSlice& other);

private:
    QString _path;
    std::optional<MediaInfo> _mediaInfo;
    AudioDecoderSlot _audio;
    std::int64_t _offset = 0;
    std::int64_t _volume = 128;
    bool _mute = false;
    QString _name;
};

} // namespace tressel
