#pragma once
// What the timeline tests share: a project with the view's state at the default scale
// (25.6 px/s, so 1 s is 25.6 px), a clock the test moves, recorders for the hooks, slices put
// on rows, points of the view by row and time, synthetic gestures, and the check that a
// commit is one undo step that undoes and redoes exactly.
#include <QPointF>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_support.h"
#include "support/fake_dorv_host.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"

namespace tressel::test {

class TimelineTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A slice of the track's kind from `start` for `duration`, on the track outside the history.
    std::shared_ptr<ProbeSlice> put(const EditTrackPtr& track, std::int64_t start, std::int64_t duration);
    // A transition of the project linked to its neighbours, outside the history.
    EditTransitionSlicePtr join(const EditSlicePtr& left, const EditSlicePtr& right, std::int64_t duration,
                                std::int64_t start);
    // A second track of the kind, outside the history.
    EditTrackPtr addTrack(EditTrackType type);

    double pps() const { return viewport->pixelsPerSecond(); }
    double xOf(std::int64_t t) const { return timeToX(t, pps(), viewport->offsetX()); }
    // The view point at time t on the track's row, at its centre unless `dy` says otherwise.
    QPointF at(const EditTrackPtr& track, std::int64_t t, double dy = 0) const;
    double rowTop(const EditTrackPtr& track) const;

    // Synthetic pointer events. `wait` moves the clock first.
    void press(QPointF p, bool ctrl = false, std::int64_t wait = 1000);
    void rightPress(QPointF p, std::int64_t wait = 1000);
    void move(QPointF p, std::int64_t wait = 0);
    void release(QPointF p, std::int64_t wait = 0);
    // A press held long enough to commit, moved to `to` and released there.
    void drag(QPointF from, QPointF to);

    // Runs `edit`, which must commit exactly one undo step, and checks the model after it, after
    // undo (equal to before) and after redo (equal to after). The records of the step, as the
    // history keeps them, are kept in `lastGroup`. For a gesture, `edit` is its release: the
    // press already changed the selection and the play position, which no undo step holds.
    void expectStep(const std::function<void()>& edit);
    // Runs `edit` and expects it to leave the history and the model as they were.
    void expectNoStep(const std::function<void()>& edit);

    // The records of `lastGroup` in words: "start A 0->1000", "remove transition T", ...
    std::vector<std::string> described(const ChangeList& changes) const;
    // Names slices for `described`.
    std::map<const EditSlice*, std::string> names;

    ScopedFakeHost fake; // decoders fail at once, so every preview pass ends
    std::unique_ptr<TrackViewportModel> viewport;
    std::unique_ptr<_TimelineWidgetState> state;
    std::int64_t now = 1'000'000;
    std::vector<bool> stops;            // updatePreviewPts of each playback stop
    std::vector<bool> pointerDowns;     // what the panel was told
    std::vector<std::vector<TimelineMenuItem>> menus;
    std::vector<QRect> menuAnchors;
    std::vector<MessageDialog<int>> tips;
    std::vector<ChangeList> groups;     // every group the view handed to the history
    ChangeList lastGroup;
};

} // namespace tressel::test
