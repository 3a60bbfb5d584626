#pragma once
// TransitionEditState: what the transition panel does, without the panel's widgets.
//
// It edits one transition T of the project: its kind (shader), its duration, and where the
// cut between its left neighbour L and right neighbour R lies inside it (the percentage of T
// before the cut, or one of the alignments centre, start, end). A transition that lacks a
// neighbour is independent; setting its alignment or moving its slider first attaches it to
// the nearest slice on its missing side (the attach step), in the same undo step as the move.
//
// Every user action is one undo step; one drag of the slider, from press to release, is one
// step from where T lay before the press. The state re-reads T after every change of the undo
// history (an edit anywhere, undo, redo) and when another transition becomes the edited slice;
// a read that finds the shown values unchanged does not redraw. While the duration is typed
// the shown values stay those from before the typing, so its finished edit is compared with
// them; a duration still being typed when another transition is edited is recorded on its own
// transition first. The panel-refresh notifier and the play position are not followed.
//
// The widget shows the values kept here and hands every control event to the operations below;
// `redraw` tells it to update what it shows. Times are whole milliseconds. A transition of
// length 0 (the duration field allows it) counts as cut in its middle: percentage 50.
// User-interface thread only.
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/edit/transition_choices.h"
#include "tressel/undo/change.h"

namespace tressel {

class TrackViewportModel;

class TransitionEditState {
public:
    enum class Side { left, right };

    // Reads the viewport's edited slice (a transition) and follows the history and the viewport.
    TransitionEditState(EditProjectPtr project, TrackViewportModel* viewport);
    ~TransitionEditState();
    TransitionEditState(const TransitionEditState&) = delete;
    TransitionEditState& operator=(const TransitionEditState&) = delete;

    // Called after every change of the shown values.
    std::function<void()> redraw;

    const EditTransitionSlicePtr& slice() const { return _slice; }
    const QList<TransitionItem>& items() const { return _items; }
    const QList<TransitionAlignment>& alignments() const { return _alignments; }

    // --- the shown values -----------------------------------------------------------------
    const QString& sideLabel() const { return _sideLabel; }
    std::int64_t shownDuration() const { return _shownDuration; }
    std::int64_t recordedStart() const { return _recordedStart; }
    const QString& shownType() const { return _shownType; }
    double percentage() const { return _percentage; }
    bool independent() const { return _independent; }
    bool neighbourNear() const { return _neighbourNear; }
    const std::optional<TransitionItem>& initTransitionItem() const { return _initTransitionItem; }
    const std::optional<TransitionAlignment>& initAlignment() const { return _initAlignment; }
    // Slider divisions: one per millisecond of the shown duration, at least one.
    int divisions() const;

    // --- operations -----------------------------------------------------------------------
    // Reads T; redraws when a shown value changed. True when it redrew.
    bool _updateSliceInfo();
    // The slice of `track` nearest to `slice` on `side` (see the definition), or null.
    static EditSlicePtr _getNearestSlice(const EditTrack& track, const EditSlicePtr& slice, Side side);
    // The alignment that the percentage gives.
    void _updateTransitionAlignment();
    // A slider movement to `value` (0..100).
    void _onProgressChange(std::optional<double> value);
    void _onSelectAlignment(std::optional<TransitionAlignment> alignment);
    // Places T by the chosen alignment and records the move (attaching an independent T).
    void _updateAlignment();
    // Sets T's start (and in some cases its duration) now, for a duration `d`, by the alignment.
    void _updateSliceDur(std::int64_t d);
    void _onSelectTransitionItem(std::optional<TransitionItem> item);
    // The duration field while it is edited, and when the edit finishes.
    void onDurationChanged(int value);
    void onDurationFinished(int value);
    // Whether the duration is being typed in: its field keeps the user's text.
    bool typingDuration() const { return _typedDuration.has_value(); }
    // The slider was pressed, and released: the moves in between are one step.
    void beginDrag();
    void endDrag();
    void _onEditingSliceChanged();
    void _onUndoChanged() { _updateSliceInfo(); }
    // Back: the resource browser is shown again.
    void back();

private:
    enum class Attach { attached, independent, abort };
    // The attach step: the records that open `changes`, or why the action stops.
    Attach _attach(ChangeList& changes);
    // A start record from the recorded start when T moved.
    void _recordStart(ChangeList& changes);
    // The drag's step, when it is still the newest, now leads to where T lies; false otherwise.
    bool _mergeDrag();
    void _redraw();

    EditProjectPtr _project;
    TrackViewportModel* _viewport;
    EditTransitionSlicePtr _slice;
    QList<TransitionItem> _items;
    QList<TransitionAlignment> _alignments;

    QString _sideLabel;
    std::int64_t _shownDuration = 100;
    std::int64_t _recordedStart = 0;
    QString _shownType;
    double _percentage = 50;
    bool _independent = true;
    bool _neighbourNear = false;
    std::optional<TransitionItem> _initTransitionItem;
    std::optional<TransitionAlignment> _initAlignment;
    // Set when another transition is taken over: its first read stores whatever it finds.
    bool _stale = false;
    // The duration typed last, while its field is being typed in.
    std::optional<int> _typedDuration;
    // While the slider is held: the drag's step, the start before it and the attach records
    // that opened it.
    bool _dragging = false;
    std::weak_ptr<const ChangeList> _dragStep;
    std::int64_t _dragStart = 0;
    ChangeList _dragHead;

    QMetaObject::Connection _undoConnection;
    QMetaObject::Connection _viewportConnection;
};

} // namespace tressel
