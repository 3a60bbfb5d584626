#pragma once
// AudioEditWidget: the panel of music and recorded sound slices: the slice's name (every
// change of the field one undo step), its path, and its volume and mute, which apply at once
// without an undo step and mark the project modified. "Back" closes the panel.
//
// The panel follows the edited slice only, not the history: after an undo of a name change the
// field keeps the newer text until the panel is built again or another sound slice is edited.
// UI thread only.
#include <QWidget>
#include <memory>

#include "tressel/ui/view_model/edit_audio_slice.h"

class QLineEdit;

namespace tressel {

class MaterialInfoWidget;
class PanelTextButton;
class ScrollTextWidget;
class TrackViewportModel;
class VolumeWidget;

class AudioEditWidget : public QWidget {
    Q_OBJECT
public:
    explicit AudioEditWidget(TrackViewportModel& viewport, QWidget* parent = nullptr);

    const std::shared_ptr<EditAudioSlice>& slice() const { return _slice; }
    QLineEdit* nameField() const;
    ScrollTextWidget* pathText() const;
    VolumeWidget* volumeRow() const { return _volume; }
    PanelTextButton* backButton() const { return _back; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _updateSliceInfo();
    void _onEditingSliceChanged();
    void _onVolume(double value);
    void _onMute();

    TrackViewportModel& _editModel;
    std::shared_ptr<EditAudioSlice> _slice;
    QString _path;
    int _volumeShown = 128;
    bool _muteShown = false;
    bool _focusedOnce = false;

    MaterialInfoWidget* _info = nullptr;
    VolumeWidget* _volume = nullptr;
    PanelTextButton* _back = nullptr;
};

} // namespace tressel
