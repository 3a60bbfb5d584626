/*
 * Makes music slices from an imported material or from another slice; both ways run the same
 * constructor and then add what it does not take.
 */
#include "tressel/ui/view_model/edit_music_slice.h"

#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_video_slice.h"

namespace tressel {

std::shared_ptr<EditMusicSlice> EditMusicSlice::fromMaterial(const EditMediaData& material, std::int64_t start) {
    if (!material.mediaInfo) return nullptr;
    const std::int64_t length = mediaGridLength(material.mediaInfo->duration);
    if (length <= 0) return nullptr;
    auto slice = std::make_shared<EditMusicSlice>(length, material.path, start);
    // The constructor has no parameter for the media information, so it is set before the slice is
    // handed out.
    slice->setMediaInfo(material.mediaInfo);
    return slice;
}

std::shared_ptr<EditSlice> EditMusicSlice::copy() const {
    auto copy = std::make_shared<EditMusicSlice>(duration(), path(), start());
    copy->_copySoundFrom(*this);
    return copy;
}

} // namespace tressel
