#pragma once
// EditVideoSlice: a clip of a video file on a video track.
//
// It shows the file's frames through its engine item and gives the file's sound to playback
// and export. The play time t shows source time t - start + offset, also inside the
// transitions at its edges (before its start and after its out-point). Frames and samples come
// from two host decoders, each opened on first need: the picture decoder while the play
// position is inside the slice or an active transition at its edges, and closed at the first
// frame update outside them; the sound decoder from the first sample window that overlaps the
// slice until the first that misses it.
//
// Every await keeps the slice alive (shared_from_this), and a frame that arrives after the
// decoder was closed meanwhile is dropped, so a slice removed while it decodes neither keeps a
// decoder open nor shows a stale frame. Owner thread only (the user-interface thread, or the
// export thread for its own project).
#include <QString>
#include <optional>

#include "tressel/embeded_plugin/media_info.h"
#include "tressel/embeded_plugin/video_decoder.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/slice_sound.h"

namespace tressel {

class EditMediaData;

class EditVideoSlice : public EditGraphicsSlice {
public:
    EditVideoSlice(std::int64_t duration, std::optional<MediaInfo> mediaInfo, QString path, std::int64_t start);
    ~EditVideoSlice() override;

    // A slice of the material's whole length on the frame grid, starting at `start`; null
    // without media information or for a medium shorter than one frame.
    static std::shared_ptr<EditVideoSlice> fromMaterial(const EditMediaData& material, std::int64_t start = 0);

    const QString& path() const { return _path; }
    const std::optional<MediaInfo>& mediaInfo() const { return _mediaInfo; }

    std::int64_t volume() const { return _volume; }
    // Clamps to 0..128.
    void setVolume(std::int64_t volume);
    bool mute() const { return _mute; }
    void setMute(bool mute) { _mute = mute; }

    const std::shared_ptr<AudioDecoder>& audioDecoder() const { return _audio.current(); }
    const std::shared_ptr<VideoDecoder>& videoDecoder() const { return _video.current(); }

    EditSliceType type() const override { return EditSliceType::video; }
    bool isExists() const override { return _mediaInfo.has_value(); }
    QSizeF originSize() const override;
    std::shared_ptr<EditSlice> copy() const override;

    QCoro::Task<> updateFrame(std::int64_t t) override;
    void updateGraphicsVisible(std::int64_t t) override;
    QCoro::Task<std::optional<QByteArray>> readAudioSamples(std::int64_t t, std::int64_t length) override;
    QCoro::Task<> closeDecoder() override;
    void closeDecoderAsync() override;

    std::int64_t offset() const override { return _offset; }
    void setOffset(std::int64_t offset) override { _offset = offset; }
    QString name() const override { return _name; }
    void setName(const QString& name) override { _name = name; }

    // Shows the frame at `sourceTime` ms of the file, opening the decoder when needed.
    QCoro::Task<> _readFrame(std::int64_t sourceTime);

private:
    void _resetGsItem();
    static void _setFrame(const quelm::GsItem& item, const VideoFrame& frame, const QString& shader);
    void _clearTextures();
    // Whether the transition is on screen at play time t by its own timing.
    static bool _isActive(const EditTransitionSlice* transition, std::int64_t t);

    QString _path;
    std::optional<MediaInfo> _mediaInfo;
    QString _name;
    std::int64_t _offset = 0;
    AudioDecoderSlot _audio;
    DecoderSlot<VideoDecoder> _video;
    std::int64_t _volume = 128;
    bool _mute = false;
    bool _dataEndLogged = false; // a file cut short is reported once per slice
};

// The length on the frame grid of a medium of `durationUs` microseconds: whole frames of
// 30 per second, in whole milliseconds; 0 for a medium shorter than one frame.
std::int64_t mediaGridLength(std::int64_t durationUs);

} // namespace tressel
