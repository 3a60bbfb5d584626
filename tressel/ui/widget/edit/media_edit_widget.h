#pragma once
// MediaEditWidget: the "Material Edit" page of the video and image panels.
//
// It shows and edits one picture slice (video, image or sticker): its name and path; the
// position, angle and size of its canvas item; its translucency and six colour adjustments;
// for a video its volume and mute; and three buttons that fit the item to the canvas or give
// it the cropped source's size.
//
// The panel keeps a copy of every value it shows (MediaShown). A number field applies each
// typed value to the slice or its item at once, so the preview follows the typing; the other
// coordinate of a position or a size keeps its exact value. When the field loses the focus
// one undo step goes from the exact value the slice had when the typing began to the finished
// one; none when the finished value is the one shown then, and the slice gets its exact value
// back. A finished angle records one RotateChange from the item's exact rotation to the typed
// angle, read as the typing reads it. The name's changes while it has the focus are one undo
// step. Volume and mute apply at once without an undo step and mark the project modified.
//
// The panel reads its slice again after every change of the history, after every pointer edit
// of the preview (the project's panel-refresh notifier) and when another picture slice is
// edited; a refresh writes only the values that differ into the fields that show them, and
// never into the field being typed in, so focus, cursor and typed text survive it. A field
// still being typed in when another slice is edited records its step on its own slice first.
//
// User-interface thread only.
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/edit_project.h"

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace tressel {

class CustomSpinBox;
class MaterialInfoWidget;
class ScrollTextWidget;
class TrackViewportModel;
class VolumeWidget;

// The number fields, in the order the panel shows them.
enum class MediaField { x, y, angle, width, height, translucent, contrast, brightness, highlight, hue, temperature, saturation };
inline constexpr int kMediaFieldCount = 12;

// What the panel shows of a slice; everything a refresh compares.
struct MediaShown {
    QString path;
    int volume = 128;
    bool mute = false;
    std::array<int, kMediaFieldCount> numbers{0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0};

    int& operator[](MediaField field) { return numbers[std::size_t(field)]; }
    int operator[](MediaField field) const { return numbers[std::size_t(field)]; }
    bool operator==(const MediaShown&) const = default;

    // The values of `slice`: its item's centre and size to the nearest whole unit (halves away
    // from zero), its angle in whole degrees from 0 to 359; zeros without an item. Volume and
    // mute only for a video slice.
    static MediaShown of(const EditGraphicsSlice& slice);
};

class MediaEditWidget : public QWidget {
    Q_OBJECT
public:
    MediaEditWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent = nullptr);
    ~MediaEditWidget() override;

    const std::shared_ptr<EditGraphicsSlice>& slice() const { return _slice; }
    const MediaShown& shown() const { return _shown; }

    CustomSpinBox* field(MediaField field) const { return _fields[std::size_t(field)]; }
    QLineEdit* nameField() const;
    ScrollTextWidget* pathText() const;
    VolumeWidget* volumeRow() const { return _volume; }
    QAbstractButton* autoFitButton() const { return _autoFit; }
    QAbstractButton* stretchButton() const { return _stretch; }
    QAbstractButton* originSizeButton() const { return _originSize; }

    // Reads the slice into the shown values and the fields that differ.
    void _updateSliceInfo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _onEditingSliceChanged();
    void _buildNumberRows(QVBoxLayout* column, int labelWidth);
    // While typing, and when the field's editing finished.
    void _applyLive(MediaField field, int value);
    void _finish(MediaField field, int value);
    // The slice's exact value behind a field (radians for the angle), and writing it back.
    double _exact(MediaField field) const;
    void _restore(MediaField field, double value);
    // "Adaptive" (keeping the aspect) and "Strecth" (not keeping it): the canvas size.
    void _fillCanvas(bool keepAspect);
    // "Full": the cropped source's size.
    void _onOriginSize();
    // The fill buttons' common end: the record (group), a prompt redraw, a fresh read.
    void _fill(ChangeList records);
    void _onVolume(double value);
    void _onMute();
    void _showVolumeRow();

    EditProjectPtr _editProject;
    TrackViewportModel& _editModel;
    std::shared_ptr<EditGraphicsSlice> _slice;
    MediaShown _shown;
    // The field being typed in: the exact value its slice had when the typing began, and the
    // value applied last.
    struct Typing {
        MediaField field;
        double before;
        int last;
    };
    std::optional<Typing> _typing;
    bool _focusedOnce = false;

    MaterialInfoWidget* _info = nullptr;
    std::array<CustomSpinBox*, kMediaFieldCount> _fields{};
    VolumeWidget* _volume = nullptr;
    QAbstractButton* _autoFit = nullptr;
    QAbstractButton* _stretch = nullptr;
    QAbstractButton* _originSize = nullptr;
};

} // namespace tressel
