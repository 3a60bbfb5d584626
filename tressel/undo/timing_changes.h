#pragma once
// Records of a slice's timing and layer, and of a transition's neighbours. The timing records
// ask the history to set the play position again afterwards, so that every picture follows;
// a layer change asks only when the slice is on screen at the play position.
#include <cstdint>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/change.h"
#include "tressel/undo/weak_transition.h"

namespace tressel {

// Base of the records that write one integer of a slice and then reload its frame.
class SliceTimingChange : public Change {
public:
    SliceTimingChange(EditProjectPtr project, EditSlicePtr slice, std::int64_t oldValue, std::int64_t newValue);
    void execute() override;
    void undo() override;
    std::shared_ptr<EditProject> projectToRefresh() const override { return _project; }

    const EditSlicePtr& slice() const { return _slice; }
    std::int64_t oldValue() const { return _oldValue; }
    std::int64_t newValue() const { return _newValue; }

protected:
    virtual void _write(std::int64_t value) = 0;

    EditProjectPtr _project;
    EditSlicePtr _slice;

private:
    void _apply(std::int64_t value);

    std::int64_t _oldValue;
    std::int64_t _newValue;
};

class SlicePtsChange : public SliceTimingChange {
public:
    using SliceTimingChange::SliceTimingChange;

protected:
    void _write(std::int64_t value) override { _slice->setStart(value); }
};

// Any slice, transitions included.
class SliceDurationChange : public SliceTimingChange {
public:
    using SliceTimingChange::SliceTimingChange;

protected:
    void _write(std::int64_t value) override { _slice->setDuration(value); }
};

// The source offset of video, sticker and sound slices; other slices keep theirs (none) but
// still reload their frame.
class SliceOffsetChange : public SliceTimingChange {
public:
    using SliceTimingChange::SliceTimingChange;

protected:
    void _write(std::int64_t value) override { _slice->setOffset(value); }
};

class SliceZChange : public Change {
public:
    SliceZChange(EditProjectPtr project, EditSlicePtr slice, std::int64_t oldZ, std::int64_t newZ);
    void execute() override;
    void undo() override;
    // The project, only while the slice holds the play position.
    std::shared_ptr<EditProject> projectToRefresh() const override;

    const EditSlicePtr& slice() const { return _slice; }
    std::int64_t oldZ() const { return _oldZ; }
    std::int64_t newZ() const { return _newZ; }

private:
    void _sort() const;

    EditProjectPtr _project;
    EditSlicePtr _slice;
    std::int64_t _oldZ;
    std::int64_t _newZ;
};

// Moves a transition between neighbours. The neighbours are held weakly: one that died in the
// meantime becomes no neighbour.
class EditTransitionSliceChange : public Change {
public:
    EditTransitionSliceChange(EditTransitionSlicePtr transition, WeakTransition oldNeighbours,
                              WeakTransition newNeighbours);
    void execute() override;
    void undo() override;

private:
    void _apply(const WeakTransition& neighbours);

    EditTransitionSlicePtr _transition;
    WeakTransition _old;
    WeakTransition _new;
};

} // namespace tressel
