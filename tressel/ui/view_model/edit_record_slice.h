#pragma once
// EditRecordSlice: a microphone recording on an audio track. The recorder builds it before the
// recording starts (1 ms long, at the play position), lengthens it while it records, and calls
// loadFile when it stops; until then the slice counts as existing but gives no sound.
#include <memory>

#include "tressel/ui/view_model/edit_audio_slice.h"

namespace tressel {

class EditRecordSlice : public EditAudioSlice {
public:
    EditRecordSlice(std::int64_t duration, QString path, std::int64_t start)
        : EditAudioSlice(duration, std::move(path), start) {}

    bool isRecording() const { return _isRecording; }
    void setRecording(bool recording) { _isRecording = recording; }

    // Reads the recorded file's media information, then clears the recording flag. A failed
    // probe reaches the caller and leaves the flag set.
    QCoro::Task<> loadFile();

    EditSliceType type() const override { return EditSliceType::audio; }
    bool isExists() const override { return mediaInfo().has_value() || _isRecording; }
    std::shared_ptr<EditSlice> copy() const override;

private:
    bool _isRecording = false;
};

} // namespace tressel
