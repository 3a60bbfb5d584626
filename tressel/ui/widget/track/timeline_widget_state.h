#pragma once
// _TimelineWidgetState: everything the timeline view does with the pointer, drops and keys,
// in view coordinates, without a window.
//
// TimelineWidget turns Qt's events into the calls below and paints; all the rest lives here.
// A left press selects (Ctrl adds, a press on one of several selected slices starts a group
// move, empty space starts a rubber band and closes the property panel), picks what the drag
// does by where it hit (7 px edge zones trim, the rest moves), may open the property panel
// (double click: two left presses within 500 ms and 50 px) and seeks. While the button is
// held, the project changes only in its selection and play position: the gesture lives in
// TempEditModel. The release commits it when it lasted 300 ms or went 50 px: the records of
// the move, trim or group move, the placement that makes room on the row, and the removal of
// the transitions the gesture broke go to ChangeStack::addGroup as one undo step, and the play
// position is put back. A right press picks the target of the context menu; its release asks
// the widget to pop the menu up. Drops of materials and stickers make a slice on the row under
// the item and place it; a transition drag highlights the video and image slices under its
// box and its drop joins them with transitions. Delete, C, V and B delete, copy, paste and
// split.
//
// What the painting reads (all plain accessors, nothing to call back):
//   - tempModel(): the dragged slice's previewed start, length and vertical offset
//     (isEditing, editSlice, tempPts, tempDuration, tempOffsetY), the snap guide
//     (isSnapped, snapPts), the group move (isGroupMoving, groupOffsetX), the rubber band
//     (isSelecting, selectStart, selectEnd) and the transition drag (isDropHighlight,
//     dropBoxOrigin, highlights with each slice's colour);
//   - hoverSlice(): the slice under the pointer (its hovered flag is set as well);
//   - highlightColors(): the four colours a transition drag picks from;
//   - project() and viewport(): the slices with their selected flags, the scale and offsets.
// The project's timeline notifier fires after every change of these.
//
// The hooks are set by the widget and replaced by tests: the clock (milliseconds), stopping
// playback (the project's preview controller, not awaited), popping up the menu, showing the
// missing-file tip (not awaited), the pointer-down report to the panel, and the history that
// takes the undo steps (ChangeStack::addGroup).
//
// User-interface thread only, as the model is.
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRandomGenerator>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/track/temp_edit_model.h"
#include "tressel/ui/widget/track/touch_mode.h"

namespace tressel {

class DraggableEditResource;
class TrackViewportModel;

// One press, move or release as the view sees it.
struct TimelinePointer {
    QPointF pos;                              // view coordinates
    QPoint globalPos;                         // screen coordinates (the menu's anchor)
    Qt::MouseButtons buttons = Qt::NoButton;  // held after the event
    bool ctrl = false;                        // a Ctrl key is held
};

enum class TimelineCommand { none, edit, upLevel, downLevel, copy, delete_ };

struct TimelineMenuItem {
    QString label;
    bool enabled = true;
    TimelineCommand command = TimelineCommand::none;
};

class _TimelineWidgetState {
public:
    static constexpr std::int64_t kDoubleClickMs = 500;
    static constexpr double kDoubleClickPx = 50;
    static constexpr std::int64_t kDragDelayMs = 300;
    static constexpr double kDragDistancePx = 50;
    static constexpr double kSeekSlackPx = 10;

    _TimelineWidgetState(EditProjectPtr project, TrackViewportModel* viewport);

    // --- hooks -----------------------------------------------------------------------
    std::function<void(bool down)> onPointerDownChanged;
    std::function<std::int64_t()> clock;
    std::function<void(bool updatePreviewPts)> stopPlayback;
    std::function<void(QRect anchor, std::vector<TimelineMenuItem> items)> popupMenu;
    std::function<void(const MessageDialog<int>& tip)> showTip;
    // The slice under the pointer changed (either may be null): only their colours changed, so
    // the view repaints them alone. Without it the whole timeline is notified.
    std::function<void(const EditSlice* before, const EditSlice* after)> hoverChanged;
    // Where the view's edits go as undo steps: the history of this thread.
    std::function<void(ChangeList changes)> addGroup;
    // Makes the colours a transition drag picks repeatable.
    void seedHighlightColors(quint32 seed) { _random.seed(seed); }

    // --- what the painting reads -----------------------------------------------------
    const EditProjectPtr& project() const { return _editProject; }
    TrackViewportModel* viewport() const { return _viewport; }
    const TempEditModel& tempModel() const { return _tempModel; }
    const EditSlicePtr& hoverSlice() const { return _hoverSlice; }
    const std::array<QColor, 4>& highlightColors() const { return _highlightColors; }

    // --- state of the gesture, for the widget and tests ------------------------------
    const EditSlicePtr& touchSlice() const { return _touchSlice; }
    TouchMode touchMode() const { return _touchMode; }
    const EditSlicePtr& menuSlice() const { return _menuSlice; }
    bool isMultiSelect() const { return _isMultiSelect; }
    bool isRightButton() const { return _isRightButton; }

    // --- pointer input ---------------------------------------------------------------
    void _onMouseButtonDown(const TimelinePointer& event);
    void _onMouseMove(const TimelinePointer& event);
    void _onMouseButtonUp(const TimelinePointer& event);
    void _onMouseEnter(QPointF pos) { _onMouseHover(pos); }
    void _onMouseHover(QPointF pos);
    void _onMouseExit();

    // --- hit tests -------------------------------------------------------------------
    EditSlicePtr _findSliceAtPos(QPointF pos);
    EditTransitionSlicePtr _findClickTransition(const EditSlicePtr& slice, QPointF pos) const;
    std::int64_t _getTransitionPts(const EditTransitionSlice& transition) const;
    int _getSelectedSliceCount() const;
    // The row of `kind` at content height `y`; the first of the kind above it; none without one.
    EditTrackPtr _getTargetTrack(EditTrackType kind, double y) const;
    // The content top of the row holding the pressed slice, 0 when none does.
    double _getSliceOffsetY() const;
    void _unSelectedAll();
    double clickRowCenterY() const { return _clickRowCenterY; }

    // --- moving and trimming one slice -----------------------------------------------
    void _moveCenter(double dx, double dy);
    void _moveLeftBar(double dx);
    void _moveRightBar(double dx);
    std::int64_t _getStartTimeEdge(const EditTrack& track, const EditSlice& slice) const;
    std::int64_t _getEndTimeEdge(const EditTrack& track, const EditSlice& slice) const;
    // Ten pixels, rounded up to whole frames: the shortest a trim leaves a slice.
    std::int64_t _minTrimDuration() const;

    // --- placement -------------------------------------------------------------------
    ChangeList _placeEditSliceAtTrack(const EditSlicePtr& slice, std::int64_t start, const EditTrack& track);

    // --- drop target -----------------------------------------------------------------
    // `itemTopLeft`: the dragged picture's top-left in view coordinates.
    void _onMoveMaterial(const std::shared_ptr<DraggableEditResource>& resource, QPointF itemTopLeft);
    void _onDragLeave();
    void _onDragMaterial(const std::shared_ptr<DraggableEditResource>& resource, QPointF itemTopLeft);
    QColor _getSliceColor(const EditSlicePtr& slice);
    void _showNoFileTips(const QString& word);

    // --- menu and keys ---------------------------------------------------------------
    void _showContextMenu(QRect anchor);
    std::vector<TimelineMenuItem> _contextMenuItems() const;
    void _runCommand(TimelineCommand command);
    void _editSelectedSilice();
    void _moveToPrevious();
    void _moveToNext();
    void _copySelectedSlice();
    void _deleteSelectedSlice();
    void _pasteSlice();
    void _splitCurrentSlice();
    // Delete, C, V and B; false for every other key, which is left to the application.
    bool _onKeyEvent(int key);

private:
    double _pps() const;
    double _offsetX() const;
    double _offsetY() const;
    void _updateTimeline() const;
    // Tells the view of a hover that moved from `before` to `after` (see hoverChanged).
    void _hoverMoved(const EditSlice* before, const EditSlice* after) const;
    void _addGroupIfAny(ChangeList changes);
    void _onTouchUp();
    // The menu's target; a transition that left the project counts as none.
    EditSlicePtr _menuTarget() const;
    // The slice under the pointer's transition mark, else the slice itself.
    EditSlicePtr _panelTarget(const EditSlicePtr& slice, QPointF pos) const;
    // The records of a committing release, by gesture; empty when nothing changes.
    ChangeList _groupMoveChanges();
    ChangeList _moveChanges();
    ChangeList _trimLeftChanges();
    ChangeList _trimRightChanges();
    // One step: a copy of `source` at `start` on `track`, its placement, and the removal of
    // every join the copy now stands in (EditProject::removeSeparatedTransitions).
    void _addCopy(const EditTrackPtr& track, const EditSlicePtr& source, std::int64_t start);
    void _dropTransition(const QString& effect, QPointF itemTopLeft);
    void _dropMaterial(const std::shared_ptr<DraggableEditResource>& resource, QPointF itemTopLeft);

    EditProjectPtr _editProject;
    TrackViewportModel* _viewport;

    TempEditModel _tempModel;
    bool _isRightButton = false;
    std::array<QColor, 4> _highlightColors;
    bool _isCtrlDown = false;
    EditSlicePtr _hoverSlice;
    EditSlicePtr _touchSlice;
    TouchMode _touchMode = TouchMode::none;
    double _downX = 0;
    double _downY = 0;
    bool _isMultiSelect = false;
    EditSlicePtr _menuSlice;
    std::int64_t _lastDownTime = std::numeric_limits<std::int64_t>::min() / 2; // no press yet
    QPointF _lastDownPos;
    double _clickRowCenterY = 0;
    // The held pointer went far or long enough to be followed.
    bool _isDragging = false;
    QRandomGenerator _random;
};

// Video and image slices (stickers among them): the kinds that transitions join.
bool isVisualSource(const EditSlice& slice);
// Video, sticker and sound slices: the kinds that begin at a time of their source.
bool hasSourceOffset(const EditSlice& slice);

inline void appendChanges(ChangeList& changes, ChangeList more) {
    changes.insert(changes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace tressel
