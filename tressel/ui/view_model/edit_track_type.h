#pragma once
// The kinds of timeline rows and of slices. The numeric order is stored in project files and
// compared, so it is fixed; the text forms are those the project files and logs use.
#include <QString>

namespace tressel {

enum class EditTrackType { unknow = 0, video = 1, image = 2, music = 3, audio = 4, text = 5 };

// A slice of type T lives on the tracks of the track type of the same name; stickers answer
// image and recordings audio. Transitions live in the project's transition list.
enum class EditSliceType { unknow = 0, video = 1, image = 2, music = 3, audio = 4, text = 5, transition = 6 };

QString toString(EditTrackType type);
QString toString(EditSliceType type);

// The track type whose tracks hold slices of `type`; unknow for transitions and unknow.
EditTrackType trackTypeOf(EditSliceType type);

} // namespace tressel
