// _TimelineWidgetState: construction, the hooks' defaults and the small shared helpers.
#include "tressel/ui/widget/track/timeline_widget_state.h"

#include <QDateTime>
#include <set>

#include "tressel/controller/project_preview_controller.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/slice_placement.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {

_TimelineWidgetState::_TimelineWidgetState(EditProjectPtr project, TrackViewportModel* viewport)
    : _editProject(std::move(project)), _viewport(viewport),
      _highlightColors{QColor(0x34FF63), QColor(0xFF3434), QColor(0xAF5CFF), QColor(0xF9D05B)},
      _random(QRandomGenerator::global()->generate()) {
    // Milliseconds of wall time, until the widget puts event timestamps in their place.
    clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    addGroup = [](ChangeList changes) { ChangeStack::instance().addGroup(std::move(changes)); };
    // Built from the member because the parameter was moved from above. The weak pointer keeps the
    // hook from holding the project alive; a call after the project is gone does nothing.
    std::weak_ptr<EditProject> weak = _editProject;
    stopPlayback = [weak](bool updatePreviewPts) {
        auto project = weak.lock();
        if (!project) return;
        // The lambda captures the locked pointer, so the project and its preview controller last
        // as long as the task holds it.
        detach([project, updatePreviewPts] { return project->previewController().stop(updatePreviewPts); },
               "stopping playback");
    };
}

// Read from the viewport at each call, not cached, so a zoom or scroll during a gesture counts at
// once.
double _TimelineWidgetState::_pps() const { return _viewport->pixelsPerSecond(); }
double _TimelineWidgetState::_offsetX() const { return _viewport->offsetX(); }
double _TimelineWidgetState::_offsetY() const { return _viewport->offsetY(); }

void _TimelineWidgetState::_updateTimeline() const { _editProject->timelineNotifier.update(); }

ChangeList _TimelineWidgetState::_placeEditSliceAtTrack(const EditSlicePtr& slice, std::int64_t start,
                                                        const EditTrack& track) {
    return placeEditSliceAtTrack(_editProject, slice, start, track, _pps());
}

bool isVisualSource(const EditSlice& slice) {
    return slice.type() == EditSliceType::video || slice.type() == EditSliceType::image;
}

// The type alone does not settle it for images: an image slice counts only when the cast finds an
// EditGifSlice. A kind not listed here, a newly added one included, gives false.
bool hasSourceOffset(const EditSlice& slice) {
    switch (slice.type()) {
    case EditSliceType::video:
    case EditSliceType::music:
    case EditSliceType::audio: return true;
    case EditSliceType::image: return dynamic_cast<const EditGifSlice*>(&slice) != nullptr; // stickers
    default: return false;
    }
}

} // namespace tressel
