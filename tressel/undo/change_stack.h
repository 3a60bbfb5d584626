#pragma once
// ChangeStack: the undo history of one thread.
//
// Every edit enters the project as a group of Change records handed to add() or addGroup(),
// which executes them and stores them as one undo step. The stack keeps at most 21 executed
// groups and a queue of undone ones; a new group empties the redo queue. mark() remembers the
// newest group when the project is saved, so isChanged() tells whether the project differs
// from its file. markModified() makes it say so for an edit that leaves no undo step (volume,
// mute, the crop editor's keep-aspect choice), so such an edit is neither lost on close nor
// skipped by auto-save. disable() blocks undo and redo while a recording runs; edits still work.
//
// One stack per thread (instance()), so the export thread's private project never shares a
// history with the user-interface thread. Listeners hear every change through changed();
// every EditProject listens to update its duration and its timeline.
#include <QObject>
#include <deque>
#include <memory>

#include "tressel/undo/change.h"

namespace tressel {

class ChangeStack : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxGroups = 21;

    // The stack of the calling thread, created at its first use.
    static ChangeStack& instance();

    ChangeStack() = default;

    void add(ChangePtr change);
    // Executes the records in order and stores them as one step. An empty list is ignored:
    // it would only make the project look modified. A group holds each transition's removal
    // once: a repeat that its callers gathered (two removed neighbours of one transition) is
    // left out here, for every caller.
    void addGroup(ChangeList changes);

    // One editing session (a field from focus in to focus out, a slider from press to
    // release) keeps its changes in one step: when `step` is the step added last and nothing
    // was undone or redone since, its records are undone and `changes`, which lead from the
    // state before that step to the state wanted now, are executed and kept in its place; an
    // empty list drops the step. Otherwise nothing happens and the answer is false.
    bool replaceNewest(const std::shared_ptr<const ChangeList>& step, ChangeList changes);

    void undo();
    void redo();

    bool canUndo() const { return !_undoQueue.empty() && !_disabled; }
    bool canRedo() const { return !_redoQueue.empty() && !_disabled; }

    // Whether the newest executed group is other than the one marked at the last save.
    bool isChanged() const;
    // Called after the project was saved, archived or created.
    void mark();
    // The project changed outside the history: isChanged() holds until the next mark() or
    // clearHistory(). No group is stored and listeners hear nothing.
    void markModified() { _modifiedOutside = true; }
    void clearHistory();

    void disable();
    void enable();
    bool isDisabled() const { return _disabled; }

    std::size_t undoCount() const { return _undoQueue.size(); }
    // The newest executed group, or null when there is none.
    std::shared_ptr<const ChangeList> newestGroup() const {
        return _undoQueue.empty() ? nullptr : _undoQueue.back();
    }
    std::size_t redoCount() const { return _redoQueue.size(); }

    // The project whose play position must be set again after `change` ran, or null.
    static std::shared_ptr<EditProject> getProject(const Change& change) { return change.projectToRefresh(); }

signals:
    void changed();

private:
    using Group = std::shared_ptr<const ChangeList>;

    void _applyChanges(const ChangeList& group);
    // Undoes the records in reverse order; the project whose play position must be set again.
    static std::shared_ptr<EditProject> _revert(const ChangeList& group);
    void _moveForward();

    std::deque<Group> _undoQueue; // oldest at the front
    std::deque<Group> _redoQueue; // most recently undone at the front
    // The group added last, while no undo or redo came after it: the one a session may replace.
    std::weak_ptr<const ChangeList> _lastAdded;
    // Weak, so a trimmed marked group is freed; _hasMark keeps "a mark exists" apart from it.
    std::weak_ptr<const ChangeList> _markedGroup;
    bool _hasMark = false;
    bool _modifiedOutside = false;
    bool _disabled = false;
};

} // namespace tressel
