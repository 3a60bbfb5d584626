#pragma once
// MediaCropWidget: the "Image cropping" page of the video and image panels.
//
// Above, two radio buttons choose whether the slice's canvas item keeps its source's aspect
// ratio ("Equal ratio") or stretches it to its box ("padding"); the choice applies at once and
// leaves no undo step, so it marks the project modified instead. Below, the whole source frame
// of the edited slice, in an engine view of the editor's own, with the crop rectangle and its
// handles over it (CropGesture); each drag is one undo step.
//
// The editor owns what shows the source: a texture of the "quelm" channel registered when it
// is made, a private scene of the source's size holding one item that the slice feeds with
// the same frames as its canvas item (EditGraphicsSlice::setCropPreviewItem), and a view made
// at the first layout of the picture box (black, no padding). When another picture slice is
// edited, view, scene and item go and are made anew for it; the texture stays until the editor
// goes. A slice without a source size shows the radio row alone, and a box of 8 pixels or less
// on a side makes no view.
//
// User-interface thread only.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "quelm/gs_scene.h"
#include "quelm/gs_view.h"
#include "quelm/media_core.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/edit/crop_gesture.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"

namespace tressel {

class TrackViewportModel;
class _CropBox;
class _CropMouseRegion;

class MediaCropWidget : public QWidget {
    Q_OBJECT
public:
    MediaCropWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent = nullptr);
    ~MediaCropWidget() override;

    // Registers the texture; a failure of the channel leaves the box empty.
    void initPlatformState();
    // At every layout of the box: the view at that size, made on the first call.
    void resetGsView(double width, double height);

    const std::shared_ptr<EditGraphicsSlice>& slice() const { return _slice; }
    bool isKeepAspect() const { return _isKeepAspect; }
    const std::optional<std::int64_t>& textureId() const { return _textureId; }
    const quelm::GsView* gsView() const { return _gsView ? &*_gsView : nullptr; }
    const quelm::GsScene* gsScene() const { return _gsScene ? &*_gsScene : nullptr; }
    // The box of the picture (hidden without a scene) and the overlay over it.
    QWidget* pictureBox() const;
    QWidget* overlay() const;
    CropGesture* gesture() const { return _gesture.get(); }
    StyledRadioButton<bool>* keepRateButton() const { return _keepRate; }
    StyledRadioButton<bool>* fillButton() const { return _fill; }

private:
    void _updateSliceInfo();
    void _onEditingSliceChanged();
    void _onKeepAspectChosen(bool keep);
    // Lets go of view, scene and preview item.
    void _releaseSource();
    void _placeBox();

    EditProjectPtr _editProject;
    TrackViewportModel& _editModel;
    std::shared_ptr<EditGraphicsSlice> _slice;
    bool _isKeepAspect = true;
    quelm::MediaCore _mediaCore;
    std::optional<std::int64_t> _textureId;
    std::optional<quelm::GsView> _gsView;
    std::optional<quelm::GsScene> _gsScene;
    std::unique_ptr<CropGesture> _gesture;

    StyledRadioButton<bool>* _keepRate = nullptr;
    StyledRadioButton<bool>* _fill = nullptr;
    QWidget* _area = nullptr;
    _CropBox* _box = nullptr;
};

} // namespace tressel
