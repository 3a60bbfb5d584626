#include "tressel/ui/view_model/ai_subtitle_model.h"

namespace tressel {

bool AISubtitleModel::containSlice(const std::shared_ptr<EditSlice>&) const {
    // Captions carry no link to a slice, so only empty lists can answer; they always are.
    return !(_captions.isEmpty() && _otherCaptions.isEmpty());
}

} // namespace tressel
