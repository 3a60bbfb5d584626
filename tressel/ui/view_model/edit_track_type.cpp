/*
 * Names the enum values through one shared table and maps slice kinds to track kinds.
 */
#include "tressel/ui/view_model/edit_track_type.h"

namespace tressel {

namespace {
// Both enums index this table by number, so its order must follow theirs: 2 gives image. Numbers
// outside 0 to 6 give unknow.
const char* baseName(int index) {
    static const char* const names[] = {"unknow", "video", "image", "music", "audio", "text", "transition"};
    return index >= 0 && index < 7 ? names[index] : "unknow";
}
} // namespace

QString toString(EditTrackType type) {
    return QStringLiteral("EditTrackType.") + QLatin1String(baseName(static_cast<int>(type)));
}

QString toString(EditSliceType type) {
    return QStringLiteral("EditSliceType.") + QLatin1String(baseName(static_cast<int>(type)));
}

// Transitions fall to the default, as no track holds them.
EditTrackType trackTypeOf(EditSliceType type) {
    switch (type) {
    case EditSliceType::video: return EditTrackType::video;
    case EditSliceType::image: return EditTrackType::image;
    case EditSliceType::music: return EditTrackType::music;
    case EditSliceType::audio: return EditTrackType::audio;
    case EditSliceType::text: return EditTrackType::text;
    default: return EditTrackType::unknow;
    }
}

} // namespace tressel
