#pragma once
// EditMusicSlice: a clip of a music file on a music track.
#include <memory>

#include "tressel/ui/view_model/edit_audio_slice.h"

namespace tressel {

class EditMediaData;

class EditMusicSlice : public EditAudioSlice {
public:
    EditMusicSlice(std::int64_t duration, QString path, std::int64_t start)
        : EditAudioSlice(duration, std::move(path), start) {}

    // A slice of the material's whole length on the frame grid with its media information;
    // null without media information or for a medium shorter than one frame.
    static std::shared_ptr<EditMusicSlice> fromMaterial(const EditMediaData& material, std::int64_t start = 0);

    EditSliceType type() const override { return EditSliceType::music; }
    bool isExists() const override { return true; }
    std::shared_ptr<EditSlice> copy() const override;
};

} // namespace tressel
