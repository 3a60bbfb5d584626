#pragma once
// Records that put tracks, slices and transitions into the project and take them out again.
// A removed object lives on inside its record (and with it its engine item) as long as the
// history holds the record's group.
#include <memory>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/change.h"

namespace tressel {

class AddTrackChange : public Change {
public:
    AddTrackChange(EditProjectPtr project, EditTrackPtr track);
    void execute() override;
    void undo() override;

    const EditTrackPtr& track() const { return _track; }

private:
    EditProjectPtr _project;
    EditTrackPtr _track;
};

// Takes a track and its slices' items out of the project. The track's place in its list is
// taken when the record executes, so undoing a group that removed several tracks puts each
// back where it was. A track that is not in its list gets no place (index -1) and is not
// inserted on undo; its items still leave and return.
class RemoveTrackChange : public Change {
public:
    RemoveTrackChange(EditProjectPtr project, EditTrackPtr track);
    void execute() override;
    void undo() override;

    int index() const { return _index; }

private:
    int _currentIndex() const;

    EditProjectPtr _project;
    EditTrackPtr _track;
    int _index;
};

class AddSliceChange : public Change {
public:
    AddSliceChange(EditProjectPtr project, EditTrackPtr track, EditSlicePtr slice);
    void execute() override;
    void undo() override;
    void prefetch(int depth) const override;

    const EditSlicePtr& slice() const { return _slice; }
    const EditTrackPtr& track() const { return _track; }

private:
    EditProjectPtr _project;
    EditTrackPtr _track;
    EditSlicePtr _slice;
};

class RemoveSliceChange : public Change {
public:
    RemoveSliceChange(EditProjectPtr project, EditTrackPtr track, EditSlicePtr slice);
    void execute() override;
    void undo() override;

private:
    EditProjectPtr _project;
    EditTrackPtr _track;
    EditSlicePtr _slice;
};

class AddTransitionChange : public Change {
public:
    AddTransitionChange(EditProjectPtr project, EditTransitionSlicePtr transition);
    void execute() override;
    void prefetch(int depth) const override;
    void undo() override;

private:
    EditProjectPtr _project;
    EditTransitionSlicePtr _transition;
};

// Takes a transition out of the project; undo puts it back at the place in the list it had
// when the record executed, as the track records do.
class RemoveTransitionChange : public Change {
public:
    RemoveTransitionChange(EditProjectPtr project, EditTransitionSlicePtr transition);
    void execute() override;
    void undo() override;

    const EditTransitionSlicePtr& transition() const { return _transition; }

private:
    EditProjectPtr _project;
    EditTransitionSlicePtr _transition;
    int _index = -1;
};

// Frame follow-ups shared by the records.
namespace change_detail {
// Loads the slice's frame for the play position and then shows it as that moment's position says.
void showAtPlayPosition(const EditProjectPtr& project, const EditSlicePtr& slice);
// Reloads and re-shows the neighbours of a transition.
void refreshNeighbours(const EditProjectPtr& project, const EditTransitionSlice& transition);
// Loads the slice's frame when it holds the play position.
void frameRefresh(const EditProjectPtr& project, const EditSlicePtr& slice);
void hideItem(const EditSlice& slice);
} // namespace change_detail

} // namespace tressel
