/*
 * Turns the transition panel's edits into changes of one transition slice and into undo steps.
 * Start and duration are set on the slice first and recorded afterwards; _recordedStart and
 * _shownDuration hold the last known values and serve as the old side of those records.
 * _updateSliceInfo reads the slice back into the shown values and asks for a redraw. A transition
 * with only one neighbour has to be tied to a second by _attach before the slider or the alignment
 * list can move it.
 */
#include "tressel/ui/widget/edit/transition_edit_state.h"

#include <algorithm>
#include <cmath>

#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

namespace {

// Neighbours closer than this count as near: only then may the alignment list attach.
constexpr std::int64_t kNearGap = 2000;
// The slider snaps the cut to the start, the middle and the end within this many milliseconds.
constexpr double kSnap = 100;

std::int64_t endOf(const EditSlice& slice) { return slice.start() + slice.duration(); }

} // namespace

TransitionEditState::TransitionEditState(EditProjectPtr project, TrackViewportModel* viewport)
    : _project(std::move(project)),
      _viewport(viewport),
      _items(transitionItems()),
      _alignments(transitionAlignments()) {
    if (_viewport) _slice = std::dynamic_pointer_cast<EditTransitionSlice>(_viewport->editingSlice());
    _updateSliceInfo();
    _undoConnection = QObject::connect(&ChangeStack::instance(), &ChangeStack::changed, [this] { _onUndoChanged(); });
    if (_viewport) {
        _viewportConnection =
            QObject::connect(_viewport, &TrackViewportModel::changed, [this] { _onEditingSliceChanged(); });
    }
}

// The handlers were connected without a receiver object, so Qt does not drop them by itself; left
// connected, they would run on a destroyed state.
TransitionEditState::~TransitionEditState() {
    QObject::disconnect(_undoConnection);
    QObject::disconnect(_viewportConnection);
}

int TransitionEditState::divisions() const { return int(std::clamp<std::int64_t>(_shownDuration, 1, 20000)); }

void TransitionEditState::_redraw() {
    // Calls a copy, so a callback that replaces or clears redraw does not destroy the function
    // while it runs.
    if (auto redraw = this->redraw) redraw();
}

bool TransitionEditState::_updateSliceInfo() {
    // While the duration is typed the shown values are the ones its finished edit is compared
    // with, and the placement goes on from the alignment shown; the finish reads T again.
    if (!_slice || _typedDuration) return false;
    const EditTransitionSlice& t = *_slice;
    const EditSlicePtr left = t.leftSlice();
    const EditSlicePtr right = t.rightSlice();
    // Refreshed even if nothing else differs, so the next recorded move starts from where the
    // slice is now.
    _recordedStart = t.start();

    const std::int64_t duration = t.duration();
    // The share of T that `part` milliseconds are; a transition without length is cut in its middle.
    auto share = [duration](std::int64_t part) { return duration > 0 ? double(part) * 100.0 / double(duration) : 50.0; };

    QString label;
    bool independent = true;
    bool near = false;
    double p = 50;
    if (left && right) {
        label = left->selected() ? LanguageProvider::getTransLeft() : LanguageProvider::getTransRight();
        independent = false;
        near = true;
        // With T from 1000 to 1800 and the left slice ending at 1200, 200 of 800 ms lie before the
        // cut, which is 25 percent.
        p = share(std::max<std::int64_t>(0, endOf(*left) - t.start()));
    } else {
        label = LanguageProvider::getTransIndependent();
        if (right) {
            right->setSelected(true);
            // T's length minus its overlap with the right slice. With T from 1000 to 1800 and the
            // slice from 1200 to 5000 this is 800 + 1200 - 1800 = 200, again 25 percent.
            const std::int64_t outside =
                duration + std::max(t.start(), right->start()) - std::min(endOf(t), endOf(*right));
            p = share(std::max<std::int64_t>(0, outside));
            if (auto track = _project->getSliceTrack(right)) {
                if (auto nearest = _getNearestSlice(*track, right, Side::left)) {
                    near = right->start() - endOf(*nearest) < kNearGap;
                }
            }
        } else if (left) {
            left->setSelected(true);
            p = share(std::max<std::int64_t>(0, endOf(*left) - t.start()));
            if (auto track = _project->getSliceTrack(left)) {
                if (auto nearest = _getNearestSlice(*track, left, Side::right)) {
                    near = nearest->start() - endOf(*left) < kNearGap;
                }
            }
        }
    }
    // The stored percentage is clamped; comparing the clamped value keeps a transition lying
    // wholly before its cut from counting as changed at every read.
    p = std::clamp(p, 0.0, 100.0);

    if (!_stale && label == _sideLabel && near == _neighbourNear && independent == _independent && p == _percentage &&
        t.shader() == _shownType && duration == _shownDuration) {
        return false;
    }
    _stale = false;
    _sideLabel = label;
    _neighbourNear = near;
    _independent = independent;
    _percentage = p;
    _shownType = t.shader();
    _shownDuration = duration;
    const auto item = std::find_if(_items.begin(), _items.end(),
                                   [&](const TransitionItem& entry) { return entry.shader == t.shader(); });
    // A kind this program does not know (from a project file) is shown by its raw name.
    _initTransitionItem = item != _items.end() ? *item : TransitionItem{t.shader(), t.shader()};
    _updateTransitionAlignment();
    _redraw();
    return true;
}

// Scans the whole track, so the slices need no order. Transitions and overlapping slices are
// passed over; a touching one counts. For a slice starting at 5000 with others ending at 3000 and
// 4900, the left side gives the second. Null means none qualifies.
EditSlicePtr TransitionEditState::_getNearestSlice(const EditTrack& track, const EditSlicePtr& slice, Side side) {
    EditSlicePtr best;
    if (!slice) return best;
    for (const auto& candidate : track.slices) {
        if (!candidate || candidate == slice || candidate->type() == EditSliceType::transition) continue;
        if (side == Side::left) {
            const std::int64_t end = endOf(*candidate);
            if (end <= slice->start() && (!best || end > endOf(*best))) best = candidate;
        } else {
            if (candidate->start() >= endOf(*slice) && (!best || candidate->start() < best->start())) best = candidate;
        }
    }
    return best;
}

// The exact comparisons work because _onProgressChange snaps near positions to 0, half or the full
// duration, which give exactly 0, 50 and 100 percent.
void TransitionEditState::_updateTransitionAlignment() {
    _percentage = std::clamp(_percentage, 0.0, 100.0);
    auto pick = [this](int index) { _initAlignment = _alignments.at(index); };
    if (_percentage == 0) {
        pick(TransitionAlignment::start);
    } else if (_percentage == 100) {
        pick(TransitionAlignment::end);
    } else if (_percentage == 50) {
        pick(TransitionAlignment::center);
    } else if (!_independent || !_initAlignment) {
        // An independent transition keeps the alignment it shows; at its first read it has
        // none yet, and custom is what its cut is.
        pick(TransitionAlignment::custom);
    }
}

// Ties a transition with one neighbour to the nearest slice on its open side, at whatever distance
// that lies. The slice is changed at once, and the matching records are appended for the caller to
// add. Abort means there is no such slice and the callers stop; success clears _independent, which
// lets them go on.
TransitionEditState::Attach TransitionEditState::_attach(ChangeList& changes) {
    const EditSlicePtr left = _slice->leftSlice();
    const EditSlicePtr right = _slice->rightSlice();
    if (left && right) return Attach::attached;
    if (!left && !right) return Attach::independent;
    const EditSlicePtr present = left ? left : right;
    const auto track = _project->getSliceTrack(present);
    if (!track) return Attach::independent;
    const EditSlicePtr nearest = _getNearestSlice(*track, present, left ? Side::right : Side::left);
    if (!nearest) return Attach::abort;
    // The nearest slice's edge holds at most one transition: the one there now leaves.
    const auto occupant =
        left ? _project->getTransitionByRightSlice(nearest) : _project->getTransitionByLeftSlice(nearest);
    if (occupant) changes.push_back(std::make_shared<RemoveTransitionChange>(_project, occupant));
    if (left) {
        _slice->setRightSlice(nearest);
        changes.push_back(std::make_shared<EditTransitionSliceChange>(_slice, WeakTransition(left, nullptr),
                                                                      WeakTransition(left, nearest)));
    } else {
        _slice->setLeftSlice(nearest);
        changes.push_back(std::make_shared<EditTransitionSliceChange>(_slice, WeakTransition(nullptr, right),
                                                                      WeakTransition(nearest, right)));
    }
    _independent = false;
    return Attach::attached;
}

void TransitionEditState::_recordStart(ChangeList& changes) {
    if (_slice->start() == _recordedStart) return;
    changes.push_back(std::make_shared<SlicePtsChange>(_project, _slice, _recordedStart, _slice->start()));
    _recordedStart = _slice->start();
}

void TransitionEditState::_onProgressChange(std::optional<double> value) {
    if (!value || !_slice) return;
    ChangeList changes;
    if (_independent && *value != _percentage && _attach(changes) == Attach::abort) return;
    if (_independent) return;
    const EditSlicePtr left = _slice->leftSlice();
    const EditSlicePtr right = _slice->rightSlice();
    if (!left || !right) return;

    const double duration = double(_slice->duration());
    // Milliseconds of the transition before the cut. For 1000 ms, 30 percent is 300 and stays; 45
    // percent is 450 and snaps to 500; 95 percent is 950 and snaps to 1000.
    double m = *value * duration / 100.0;
    // In this order: for a transition of 200 ms or less the middle wins every position.
    if (m >= duration - kSnap) m = duration;
    if (m <= kSnap) m = 0;
    if (std::abs(m - duration / 2) <= kSnap) m = duration / 2;
    // A cut at the very start follows the right slice's start; any other is measured back from the
    // left slice's end. The two differ when there is a gap: with 5000 and 5600, an m of 0 gives
    // 5600 and 300 gives 4700.
    _slice->setStart(m != 0 ? std::int64_t(std::trunc(double(endOf(*left)) - m)) : right->start());
    if (!_dragging || !_mergeDrag()) {
        const std::int64_t before = _recordedStart;
        // Copied before the move is added: _mergeDrag rebuilds the step from these attach records
        // plus a single move.
        ChangeList head = changes;
        _recordStart(changes);
        if (!changes.empty()) {
            ChangeStack& stack = ChangeStack::instance();
            stack.addGroup(std::move(changes));
            if (_dragging) {
                _dragStep = stack.newestGroup();
                _dragStart = before;
                _dragHead = std::move(head);
            }
        }
    }

    _percentage = duration > 0 ? m * 100.0 / duration : 50.0;
    _updateTransitionAlignment();
    _redraw();
}

// Folds a move into the drag's undo step, so a drag from 4500 through 4600 to 4700 leaves one
// change, 4500 to 4700. False means there is no step to extend or the stack did not replace it;
// _recordedStart is then untouched, and the caller records from there.
bool TransitionEditState::_mergeDrag() {
    const auto step = _dragStep.lock();
    if (!step) return false;
    const std::int64_t start = _slice->start();
    if (start == _recordedStart) return true; // not moved since the last move
    ChangeList merged = _dragHead;
    if (start != _dragStart) merged.push_back(std::make_shared<SlicePtsChange>(_project, _slice, _dragStart, start));
    // Read before merged is moved away. True when the drag is back at its start with no attach
    // records: no step is kept then, and the next move opens a new one.
    const bool dropped = merged.empty();
    ChangeStack& stack = ChangeStack::instance();
    if (!stack.replaceNewest(step, std::move(merged))) return false;
    _recordedStart = start;
    if (dropped) _dragStep.reset();
    else _dragStep = stack.newestGroup();
    return true;
}

void TransitionEditState::beginDrag() {
    _dragging = true;
    _dragStep.reset();
    _dragHead.clear();
}

void TransitionEditState::endDrag() {
    _dragging = false;
    _dragStep.reset();
    _dragHead.clear();
}

// Custom only changes what is shown, as it names no position to move to. The choice is stored
// first because _updateSliceDur switches on it.
void TransitionEditState::_onSelectAlignment(std::optional<TransitionAlignment> alignment) {
    if (!alignment || !_slice) return;
    _initAlignment = *alignment;
    if (alignment->index != TransitionAlignment::custom) _updateAlignment();
    _redraw();
}

// Start and duration go into one group, so a single undo takes back both, along with any
// attachment.
void TransitionEditState::_updateAlignment() {
    ChangeList changes;
    if (_independent && _attach(changes) == Attach::abort) return;
    if (_independent) return;
    _updateSliceDur(_slice->duration());
    _recordStart(changes);
    if (_slice->duration() != _shownDuration) {
        changes.push_back(std::make_shared<SliceDurationChange>(_project, _slice, _shownDuration, _slice->duration()));
        _shownDuration = _slice->duration();
    }
    if (!changes.empty()) ChangeStack::instance().addGroup(std::move(changes));
}

// Places the transition for a duration of d by the alignment shown; the three fixed alignments
// also shorten it where a neighbour is too short. Recording is left to the callers, which compare
// with the last known values.
void TransitionEditState::_updateSliceDur(std::int64_t d) {
    if (_independent || !_slice || !_initAlignment) return;
    const EditSlicePtr left = _slice->leftSlice();
    const EditSlicePtr right = _slice->rightSlice();
    if (!left || !right) return;
    EditTransitionSlice& t = *_slice;
    switch (_initAlignment->index) {
    case TransitionAlignment::center: {
        _percentage = 50;
        std::int64_t half = d / 2;
        // The second check sees the half already cut by the first, so the shorter neighbour
        // decides. For d = 1000 with 300 ms on the right and 400 on the left, half goes from 500
        // to 300 and the duration becomes 600.
        if (right->duration() < half) {
            half = right->duration();
            t.setDuration(2 * right->duration());
        }
        if (left->duration() < half) {
            half = left->duration();
            t.setDuration(2 * left->duration());
        }
        t.setStart(endOf(*left) - half);
        break;
    }
    case TransitionAlignment::start:
        _percentage = 0;
        if (right->duration() < d) t.setDuration(right->duration());
        t.setStart(right->start());
        break;
    case TransitionAlignment::end:
        _percentage = 100;
        if (left->duration() < d) {
            d = left->duration();
            t.setDuration(left->duration());
        }
        t.setStart(endOf(*left) - d);
        break;
    default: {
        // Keeps the share before the cut: 25 percent of 800 is 200. Capped at the left slice's
        // length, the transition cannot start before that slice does.
        std::int64_t before = std::int64_t(std::trunc(_percentage * double(d) / 100.0));
        if (left->duration() < before) before = left->duration();
        t.setStart(endOf(*left) - before);
        break;
    }
    }
}

void TransitionEditState::_onSelectTransitionItem(std::optional<TransitionItem> item) {
    if (!item || !_slice || item->shader == _slice->shader()) return;
    ChangeStack::instance().add(std::make_shared<TransitionTypeChange>(_slice, _slice->shader(), item->shader));
    _shownType = item->shader;
    _redraw();
}

void TransitionEditState::onDurationChanged(int value) {
    if (!_slice) return;
    // The value is applied live without a record. While this is set _updateSliceInfo returns
    // early, so _shownDuration keeps the value from before the typing: 800 typed over with 1200
    // ends as one change, 800 to 1200.
    _typedDuration = value;
    _slice->setDuration(value);
    _updateSliceDur(value);
}

void TransitionEditState::onDurationFinished(int value) {
    if (!_slice) return;
    const bool typed = _typedDuration.has_value();
    // Cleared before the group is added, because _updateSliceInfo does nothing while it is set.
    _typedDuration.reset();
    _slice->setDuration(value);
    ChangeList changes;
    if (!_independent) {
        _updateSliceDur(value);
        _recordStart(changes);
    }
    if (_slice->duration() != _shownDuration) {
        changes.push_back(std::make_shared<SliceDurationChange>(_project, _slice, _shownDuration, _slice->duration()));
        _shownDuration = _slice->duration();
    }
    if (!changes.empty()) ChangeStack::instance().addGroup(std::move(changes));
    // Nothing recorded: what the history did meanwhile is read now.
    else if (typed) _updateSliceInfo();
}

void TransitionEditState::_onEditingSliceChanged() {
    auto transition = std::dynamic_pointer_cast<EditTransitionSlice>(_viewport->editingSlice());
    if (transition == _slice) return;
    // A duration still being typed belongs to the transition it was applied to.
    if (_typedDuration) onDurationFinished(*_typedDuration);
    // When the new editing slice is not a transition, the old one stays in place.
    if (!transition) return;
    endDrag();
    _slice = std::move(transition);
    // Read as a first read: nothing shown belongs to the new transition yet.
    _initAlignment.reset();
    // Forces the read through even if the new transition happens to have the same values.
    _stale = true;
    _updateSliceInfo();
}

void TransitionEditState::back() {
    if (!_viewport) return;
    _viewport->setEditingSlice(nullptr);
}

} // namespace tressel
