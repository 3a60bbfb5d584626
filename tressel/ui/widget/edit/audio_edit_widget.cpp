/*
 * Builds the sound panel and keeps its rows in step with the edited slice. The view model's
 * changed signal leads to _onEditingSliceChanged, which swaps the slice and lets _updateSliceInfo
 * push name, path, volume and mute into the rows. Input runs the other way: the volume row calls
 * _onVolume and _onMute, which write the slice first and then show the value that came back.
 */
#include "tressel/ui/widget/edit/audio_edit_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/edit/material_info_widget.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/edit/volume_widget.h"

namespace tressel {

AudioEditWidget::AudioEditWidget(TrackViewportModel& viewport, QWidget* parent)
    : QWidget(parent), _editModel(viewport) {
    setObjectName(QStringLiteral("AudioEditWidget"));
    setWhiteGround(this);
    const S& s = S::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("pageBox"));
    box->setFixedHeight(336);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(6);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(10, 0, 10, 0);
    auto* tab = new PageTab(s.sourceEdit(), 96, nullptr, box);
    tab->setSelected(true);
    strip->addWidget(tab);
    strip->addStretch(1);
    boxColumn->addLayout(strip);
    _info = new MaterialInfoWidget(70, 0, box);
    boxColumn->addWidget(_info);
    boxColumn->addWidget(panelDivider(2, box));
    // The row starts from the members' defaults, 128 and not muted, because the slice is fetched
    // further down. Both callbacks do nothing while _slice is null.
    _volume = new VolumeWidget(
        _volumeShown, _muteShown, [this](double v) { _onVolume(v); }, [this] { _onMute(); }, 10, 10, box);
    boxColumn->addWidget(_volume);
    boxColumn->addStretch(1);
    column->addWidget(box);
    column->addSpacing(8);
    column->addStretch(1);

    _back = addBackRow(column, _editModel, QSize(90, 38), QMargins(0, 0, 0, 4), this);

    // Must follow the building of the rows, since _updateSliceInfo writes to _info and _volume.
    // The cast gives null for a slice of another kind.
    _slice = std::dynamic_pointer_cast<EditAudioSlice>(_editModel.editingSlice());
    connect(&_editModel, &TrackViewportModel::changed, this, &AudioEditWidget::_onEditingSliceChanged);
    _updateSliceInfo();
}

QLineEdit* AudioEditWidget::nameField() const { return _info->nameField(); }

ScrollTextWidget* AudioEditWidget::pathText() const { return _info->pathText(); }

void AudioEditWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_focusedOnce) return;
    _focusedOnce = true;
    nameField()->setFocus(Qt::OtherFocusReason);
}

void AudioEditWidget::_updateSliceInfo() {
    _info->setSlice(_slice);
    if (!_slice) return;
    // Refreshed before the comparison below, which does not cover the name: two slices with equal
    // path, volume and mute can still be named differently.
    _info->showName();
    if (_slice->path() == _path && _slice->volume() == _volumeShown && _slice->mute() == _muteShown) return;
    _path = _slice->path();
    _volumeShown = int(_slice->volume());
    _muteShown = _slice->mute();
    _info->showPath(_path);
    _volume->setVolume(_volumeShown);
    _volume->setMute(_muteShown);
}

void AudioEditWidget::_onEditingSliceChanged() {
    auto next = std::dynamic_pointer_cast<EditAudioSlice>(_editModel.editingSlice());
    // With no sound slice being edited the panel keeps the one it has; with the same slice the
    // field's text stays untouched.
    if (!next || next == _slice) return;
    _slice = std::move(next);
    _updateSliceInfo();
}

void AudioEditWidget::_onVolume(double value) {
    if (!_slice) return;
    _volumeShown = applyVolume(*_slice, value);
    _volume->setVolume(_volumeShown);
}

void AudioEditWidget::_onMute() {
    if (!_slice) return;
    _muteShown = toggleMute(*_slice, _muteShown);
    _volume->setMute(_muteShown);
}

} // namespace tressel
