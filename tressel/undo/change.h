#pragma once
// Change: one undo record. It holds its target and the values before and after one edit and
// can apply and revert itself. A record writes the values it was given and never reads what
// the target holds at that moment, so executing it again after an undo gives the same state.
// Records are built by the editing operations, the panels and the views, and run only by
// ChangeStack, which executes each once when its group is handed over and then alternates
// undo() and execute().
#include <memory>
#include <vector>

namespace tressel {

class EditProject;

class Change {
public:
    virtual ~Change() = default;

    // Both are synchronous; work they start (a frame load) runs on without being awaited.
    virtual void execute() = 0;
    virtual void undo() = 0;

    // The project whose play position has to be set again after this record ran, so that
    // every picture is reloaded for it; null for records that change no timing. Asked right
    // after execute() or undo(), with the values written by it.
    virtual std::shared_ptr<EditProject> projectToRefresh() const { return nullptr; }

    // Asks the processor to bring what execute() and undo() touch first into its caches, a few
    // records before this one runs: the groups of an opened project hold tens of thousands of
    // records whose objects the reading has long since pushed out. `depth` 0 asks for the
    // objects the record holds, 1 (a little later) for those they lead to. Only a hint: it
    // changes nothing.
    virtual void prefetch(int /*depth*/) const {}
};

using ChangePtr = std::shared_ptr<Change>;
using ChangeList = std::vector<ChangePtr>;

} // namespace tressel
