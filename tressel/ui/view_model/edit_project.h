#pragma once
// EditProject: the open project.
//
// It owns the canvas scene into which every visual slice puts its engine item, five typed
// lists of tracks (video, image, music, audio, text; main track first), the transitions, the
// play position and the project length. The user-interface thread makes one at start-up and
// keeps it for the run: new and open clear it instead of replacing it. The export thread builds
// its own private instance from the project text.
//
// Every edit enters as Change records through ChangeStack (the operations here only build
// records); the project listens to its thread's stack and follows each change of the history
// with updateDuration() and a timeline notification.
//
// Setting the play position starts a preview pass: every transition's and slice's frame update
// is started at once, all of them are awaited, and then the visibility of every item is set
// under the engine's device lock. One pass runs at a time; positions set meanwhile collapse
// into one more pass for the newest position. A failing frame update is logged and never
// leaves a pass running.
//
// Made with create() and held by std::shared_ptr (the preview controller, the undo records and
// running passes refer to it). Owner thread only; the device lock is the only lock taken here.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quelm/gs_scene.h"
#include "tressel/ui/view_model/edit_track.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/view_model/layer_geometry.h"
#include "tressel/ui/view_model/list_members.h"
#include "tressel/ui/view_model/track_update_notifier.h"
#include "tressel/undo/change.h"

namespace tressel {

class AddSliceChange;
class DraggableEditResource;
class ProjectPreviewController;

class EditProject : public QObject, public std::enable_shared_from_this<EditProject> {
    Q_OBJECT
    struct Token {};

public:
    static std::shared_ptr<EditProject> create();
    explicit EditProject(Token);
    ~EditProject() override;

    // --- canvas -------------------------------------------------------------------------
    const std::shared_ptr<quelm::GsScene>& gsScene() const { return _gsScene; }
    // The largest side of a canvas: what the engine draws and the encoders take.
    static constexpr std::int64_t kMaxCanvasSide = 8192;
    // Whether a canvas of this size can be made: 1 to kMaxCanvasSide pixels a side.
    static bool isCanvasSize(std::int64_t width, std::int64_t height);
    // A new canvas scene for this project and all its tracks; notifies. A size that is no
    // canvas size is refused: it is logged, nothing changes, and the answer is false. Only
    // while no track holds a slice: items already in the old scene stay there.
    bool resetScene(std::int64_t width, std::int64_t height);
    // True once the user chose the canvas size; until then the first picture dropped into an
    // empty project gives the canvas its size.
    bool canvasFixed = false;
    // The record that gives the canvas the size of a dropped material, for the drop's own
    // group, not executed: for a video with a size or a picture, while the user left the size
    // open and no track holds a slice; null otherwise. Every drop route takes it from here, so
    // undoing the first drop gives the canvas back.
    ChangePtr canvasSizeFor(const DraggableEditResource& resource);

    // Repaints of the preview and panels (fired by the views themselves).
    TrackUpdateNotifier previewNotifier;
    // Repaints of the timeline, ruler, track heads and player toolbar; fires on every play
    // position change and after every change of the undo history.
    TrackUpdateNotifier timelineNotifier;

    // --- tracks -------------------------------------------------------------------------
    EditTrackList videoTracks;
    EditTrackList imageTracks;
    EditTrackList musicTracks;
    EditTrackList audioTracks;
    EditTrackList textTracks;

    // All tracks: video, image, music, audio, text, each type's in list order.
    EditTrackList tracks() const;
    // The project's own list of a type; null for unknow.
    EditTrackList* typeTracks(EditTrackType type);
    // A copy of that list; an empty one for unknow.
    EditTrackList getTypeTracks(EditTrackType type) const;
    // The video count stands in for unknow.
    int getTrackCount(EditTrackType type) const;
    bool isFolded(EditTrackType type) const;
    // Folds or unfolds every track of the type but the main one; folding deselects their slices.
    void setFolded(EditTrackType type, bool folded);
    // No track holds a slice (transitions are not counted).
    bool isEmpty() const;

    // --- slices and transitions ---------------------------------------------------------
    std::vector<EditTransitionSlicePtr> transitions;

    // Every slice on a track, in track order and each track's list order.
    std::vector<EditSlicePtr> allSlices() const;
    EditTrackPtr getSliceTrack(const EditSlice* slice) const;
    EditTrackPtr getSliceTrack(const EditSlicePtr& slice) const { return getSliceTrack(slice.get()); }
    // The slice on a track whose item is the same engine item; transitions are not searched.
    EditSlicePtr findSliceByGsItem(const quelm::GsItem& item) const;
    std::vector<EditSlicePtr> selectedSlices() const;
    void unSelectedAll();
    // The one selected slice on an unfolded track holding the play position strictly inside;
    // null when there is none or more than one.
    EditSlicePtr getCurrentSlice() const;
    EditTransitionSlicePtr getTransitionByLeftSlice(const EditSlicePtr& slice) const;
    EditTransitionSlicePtr getTransitionByRightSlice(const EditSlicePtr& slice) const;
    bool containsTransition(const EditTransitionSlice* transition) const;
    // A listed transition is held by its live neighbours; one that leaves the list is released.
    // It joins the list at `index` (clamped), or at its end when the index is negative.
    void addTransitionItem(const EditTransitionSlicePtr& transition, int index = -1);
    void removeTransitionItem(const EditTransitionSlicePtr& transition);

    // --- play position and time ---------------------------------------------------------
    std::int64_t previewPts() const { return _previewPts; }
    // Stores the position, notifies, and brings every picture to it (see above). Setting the
    // current value asks for every picture to be reloaded.
    void setPreviewPts(std::int64_t value);
    std::int64_t duration() const { return _duration; }
    // The latest end of a slice on a track; pulls the play position back inside.
    void updateDuration();
    void nextFrame();
    void previousFrame();
    // HH:MM:SS,FF for a count of frames.
    static QString formatDuration(std::int64_t frames);
    // Whether a preview pass is running.
    bool isPreviewRunning() const { return _previewRunning; }

    ProjectPreviewController& previewController() const { return *_previewController; }

    // --- editing operations (records only, except where a note says "now") ----------------
    // A new slice at 0 for a material or a sticker, to be placed on `track`; its item is
    // fitted to the canvas *now* (a sticker to a quarter of it). Null for a resource without
    // what its slice needs, or of a kind that gives no slice.
    std::shared_ptr<AddSliceChange> addSliceToTrack(const EditTrackPtr& track,
                                                    const std::shared_ptr<DraggableEditResource>& resource);
    // The scale that fits a source into a box: shrunk to fit when it is larger, grown to a
    // quarter of the box when both sides are below a quarter, else 1.
    static double fitScale(QSizeF source, QSizeF box);
    // The split of the current slice at the play position; empty without a current slice.
    ChangeList splitCurrentSlice();
    // Splits `slice` at `time` (start < time < end): the slice keeps the left part, a selected
    // copy becomes the right part *now*, and the transition at the slice's end moves to it.
    ChangeList _splitSlice(const EditTrackPtr& track, const EditSlicePtr& slice, std::int64_t time);
    // A copy of `slice` starting at `start` (set now), to be added to `track`.
    ChangePtr copySlice(const EditTrackPtr& track, const EditSlicePtr& slice, std::int64_t start);
    // The removal of a slice with the transitions at its edges; nothing when it is on no track
    // of its type (or, for a transition, not in the project).
    std::optional<ChangeList> removeSlice(const EditSlicePtr& slice);
    // The removal of the transitions at the end and at the start of a video or image slice.
    ChangeList removeTransitionBySrcSlice(const EditSlicePtr& slice);
    // The removal of every slice and transition; the main tracks stay.
    ChangeList clear();
    // The removal of every track that is not a main track.
    ChangeList clearTrack();
    ChangePtr addTrack(EditTrackType type);
    ChangePtr removeTrack(const EditTrackPtr& track);
    // Now: records every transition's gap and left part, when a drag of slices begins and
    // before a new slice is put on a track.
    void recordTransitionTime();
    // When the drag ends: the removal of transitions whose neighbours now overlap or moved apart.
    ChangeList removeChangedTransition();
    // Once a new slice for `track` sits where it goes (after recordTransitionTime() and its
    // placement, before its group runs): the removal of every transition joining two slices
    // that the slice now stands between on either's track, besides those
    // removeChangedTransition() gives for the slices it pushed. Every route that inserts a
    // slice ends its group with these.
    ChangeList removeSeparatedTransitions(const EditSlicePtr& inserted, const EditTrack& track);
    // Refits the transitions at the edges of a video or image slice to its present start and
    // length, *now* and as records.
    ChangeList updateTransitionSlicePts(const EditSlicePtr& slice);

    // --- layer order --------------------------------------------------------------------
    // One layer down (moveToNext) or up (moveToPrevious) among the items the slice overlaps on
    // the canvas: the records that renumber the affected slices, empty when nothing moves.
    ChangeList moveToNext(const EditSlicePtr& slice);
    ChangeList moveToPrevious(const EditSlicePtr& slice);
    // The four corners of an item's rotated outline on the canvas.
    static Outline getVertices(const quelm::GsItem& item);

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    void _startPreviewPass(std::int64_t value);
    QCoro::Task<> _runPreviewPasses(std::int64_t value);
    ChangeList _moveLayer(const EditSlicePtr& slice, bool down);

    std::shared_ptr<quelm::GsScene> _gsScene;
    std::unique_ptr<ProjectPreviewController> _previewController;
    ListMembers<EditTransitionSlice> _transitionMembers; // of `transitions`
    std::int64_t _previewPts = 0;
    std::int64_t _duration = 0;
    bool _previewRunning = false;
};

using EditProjectPtr = std::shared_ptr<EditProject>;

} // namespace tressel
