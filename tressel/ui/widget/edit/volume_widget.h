#pragma once
// VolumeWidget: the volume row of the video and audio panels: its label, a slider from 0 to
// 128, the number, and the mute box with its word (a click on either flips it). It keeps no
// state of its own: the panel applies each change to the slice and shows the result here.
// UI thread only.
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tressel/undo/change_stack.h"

class QLabel;

namespace tressel {

class CustomSlider;

class VolumeWidget : public QWidget {
    Q_OBJECT
public:
    // `leading` and `trailing` pixels of room at the row's ends.
    VolumeWidget(int volume, bool mute, std::function<void(double)> onVolume, std::function<void()> onMute,
                 int leading = 0, int trailing = 0, QWidget* parent = nullptr);

    void setVolume(int volume);
    void setMute(bool mute);

    CustomSlider* slider() const { return _slider; }
    QLabel* number() const { return _number; }
    // The box and the word "Mute".
    QWidget* muteToggle() const { return _mute; }
    bool muteShown() const;

private:
    CustomSlider* _slider;
    QLabel* _number;
    QWidget* _mute;
};

// What the row's slider and mute box do to a video or sound slice: the volume becomes the
// nearest whole number within 0..128, the mute flag the opposite of the one shown. Neither is
// an undo step, so both mark the project modified: a close asks and auto-save writes. Each
// answers the slice's new value.
template <typename Slice>
int applyVolume(Slice& slice, double value) {
    slice.setVolume(std::clamp<std::int64_t>(std::lround(value), 0, 128));
    ChangeStack::instance().markModified();
    return int(slice.volume());
}
template <typename Slice>
bool toggleMute(Slice& slice, bool shown) {
    slice.setMute(!shown);
    ChangeStack::instance().markModified();
    return slice.mute();
}

} // namespace tressel
