#include "tressel/undo/change_stack.h"

#include <set>

#include "tressel/ui/view_model/bulk_edit.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {

namespace {

void refresh(const std::shared_ptr<EditProject>& project) {
    if (project) project->setPreviewPts(project->previewPts());
}

// Leaves out every removal of a transition that an earlier record of the group already
// removes (two removed neighbours of one transition, a broken join found by two rules). A
// second removal finds the transition gone when it executes, so its undo, which runs first,
// would put the transition back at the end of the list instead of in its place.
void dropRepeatedRemovals(ChangeList& changes) {
    std::set<const EditTransitionSlice*> removed;
    std::erase_if(changes, [&](const ChangePtr& change) {
        const auto* removal = dynamic_cast<const RemoveTransitionChange*>(change.get());
        return removal && !removed.insert(removal->transition().get()).second;
    });
}

// Runs every record of a group, in order or, undoing it, from the last, in one bulk edit (one
// scene sort and one length update for the whole group), and gives the project the first
// record names. Each record is fetched eight steps before it runs and asked for its objects
// four and two steps before (see Change::prefetch): in the group of an opened project, the
// loads of the records to come then overlap the work of the one running.
template <typename Run>
std::shared_ptr<EditProject> runGroup(const ChangeList& group, bool backwards, Run run) {
    std::shared_ptr<EditProject> project;
    BulkEdit bulk;
    const std::size_t count = group.size();
    const auto at = [&](std::size_t k) -> Change& { return *group[backwards ? count - 1 - k : k]; };
    for (std::size_t k = 0; k < count; ++k) {
        if (k + 8 < count) __builtin_prefetch(&at(k + 8));
        if (k + 4 < count) at(k + 4).prefetch(0);
        if (k + 2 < count) at(k + 2).prefetch(1);
        Change& change = at(k);
        run(change);
        if (!project) project = ChangeStack::getProject(change);
    }
    return project;
}

} // namespace

ChangeStack& ChangeStack::instance() {
    thread_local ChangeStack stack;
    return stack;
}

void ChangeStack::add(ChangePtr change) { addGroup(ChangeList{std::move(change)}); }

void ChangeStack::addGroup(ChangeList changes) {
    dropRepeatedRemovals(changes);
    if (changes.empty()) return;
    auto group = std::make_shared<const ChangeList>(std::move(changes));
    _applyChanges(*group);
    _lastAdded = group;
    _undoQueue.push_back(std::move(group));
    _moveForward();
    emit changed();
}

void ChangeStack::_applyChanges(const ChangeList& group) {
    refresh(runGroup(group, false, [](Change& change) { change.execute(); }));
}

void ChangeStack::_moveForward() {
    _redoQueue.clear();
    if (_undoQueue.size() > kMaxGroups) _undoQueue.pop_front();
}

std::shared_ptr<EditProject> ChangeStack::_revert(const ChangeList& group) {
    return runGroup(group, true, [](Change& change) { change.undo(); });
}

bool ChangeStack::replaceNewest(const std::shared_ptr<const ChangeList>& step, ChangeList changes) {
    if (!step || _lastAdded.lock() != step || _undoQueue.empty() || _undoQueue.back() != step) return false;
    _undoQueue.pop_back();
    std::shared_ptr<EditProject> project = _revert(*step);
    if (!changes.empty()) {
        auto group = std::make_shared<const ChangeList>(std::move(changes));
        if (auto executed = runGroup(*group, false, [](Change& change) { change.execute(); }); !project) {
            project = std::move(executed);
        }
        _lastAdded = group;
        _undoQueue.push_back(std::move(group));
    }
    refresh(project);
    emit changed();
    return true;
}

void ChangeStack::undo() {
    if (_undoQueue.empty() || _disabled) {
        emit changed();
        return;
    }
    Group group = std::move(_undoQueue.back());
    _undoQueue.pop_back();
    _lastAdded.reset();
    refresh(_revert(*group));
    _redoQueue.push_front(std::move(group));
    emit changed();
}

void ChangeStack::redo() {
    if (_redoQueue.empty() || _disabled) {
        emit changed();
        return;
    }
    Group group = std::move(_redoQueue.front());
    _redoQueue.pop_front();
    _lastAdded.reset();
    _applyChanges(*group);
    _undoQueue.push_back(std::move(group));
    emit changed();
}

bool ChangeStack::isChanged() const {
    if (_modifiedOutside) return true;
    if (_undoQueue.empty()) return _hasMark;
    return !_hasMark || _markedGroup.lock() != _undoQueue.back();
}

void ChangeStack::mark() {
    _modifiedOutside = false;
    if (_undoQueue.empty()) {
        // Saving an empty history means the file matches what is shown: forget older marks.
        _markedGroup.reset();
        _hasMark = false;
        return;
    }
    _markedGroup = _undoQueue.back();
    _hasMark = true;
}

void ChangeStack::clearHistory() {
    _lastAdded.reset();
    _undoQueue.clear();
    _redoQueue.clear();
    _markedGroup.reset();
    _hasMark = false;
    _modifiedOutside = false;
    emit changed();
}

void ChangeStack::disable() {
    _disabled = true;
    emit changed();
}

void ChangeStack::enable() {
    _disabled = false;
    emit changed();
}

} // namespace tressel
