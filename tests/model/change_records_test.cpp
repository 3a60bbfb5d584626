// Every record kind, run through the history: the model after undo equals the model before,
// after redo the model after, and the whole project stays consistent at every step.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"
#include "tressel/undo/value_changes.h"

namespace tressel::test {
namespace {

// Drives record kinds through the undo history and compares snapshots of the model taken around
// each step. The helpers place slices and transitions through the same history, so each setup step
// is an entry of its own below the group under test. checkGroup makes a round trip of execute,
// undo and redo and leaves the group applied, which is why a single undo after it takes back just
// that group. Where building a transition already changes its neighbours, the snapshot is taken
// first and handed to checkGroup.
class ChangeRecords : public ModelTest {
protected:
    // Places a slice through the history, as the timeline does.
    template <typename Slice>
    std::shared_ptr<Slice> place(EditTrackPtr onTrack, std::shared_ptr<Slice> slice) {
        // Adding to the history also executes the record, so the slice is on its track on return,
        // and an undo right after this call takes it off again.
        stack.add(std::make_shared<AddSliceChange>(project, onTrack, slice));
        return slice;
    }

    // Either neighbour may be null for a one-sided transition. With start 1500 and duration 1000
    // the transition covers 1500 to 2500, centred on a cut at 2000.
    EditTransitionSlicePtr transitionBetween(const EditSlicePtr& left, const EditSlicePtr& right, std::int64_t start,
                                             std::int64_t duration) {
        // create takes the duration before the start, the reverse of this helper's parameters;
        // both are plain integers, so a swap would compile.
        auto transition =
            EditTransitionSlice::create(duration, start, "clip_box", project->gsScene()->size(), left, right);
        stack.add(std::make_shared<AddTransitionChange>(project, transition));
        return transition;
    }
};

TEST_F(ChangeRecords, AddAndRemoveTracks) {
    auto added = std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::image);
    checkGroup({std::make_shared<AddTrackChange>(project, added)});
    // The fixture's project starts with one image track, so the added one is the second.
    EXPECT_EQ(project->getTrackCount(EditTrackType::image), 2);

    // The track gets one slice with media and one without before it is removed, so the removal has
    // to deal with a slice that has a scene item and one that stays out of the scene.
    place(added, imageSlice(0, 1000));
    place(added, probe(EditSliceType::image, 2000, 1000, /*exists=*/false));
    checkGroup({std::make_shared<RemoveTrackChange>(project, added)});
    EXPECT_EQ(project->getTrackCount(EditTrackType::image), 1);
    // checkGroup left the removal applied, so this takes back the removal alone and not the two
    // placements before it.
    stack.undo();
    // The pointers are compared: undo lists the same track object again at index 1, not a copy.
    EXPECT_EQ(track(EditTrackType::image, 1), added);
}

// Records that are prepared together must still restore the order of the list, although each
// removal changes the positions of the tracks behind it.
TEST_F(ChangeRecords, RemovingSeveralTracksInOneGroupPutsEachBackInPlace) {
    std::vector<EditTrackPtr> extra;
    for (int i = 0; i < 3; ++i) {
        extra.push_back(std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::video));
        stack.add(std::make_shared<AddTrackChange>(project, extra.back()));
        // The slices last 1000, 2000 and 3000, so each track adds a different length to the
        // project.
        place(extra.back(), probe(EditSliceType::video, 0, 1000 * (i + 1)));
    }
    // The records are built before any of them runs, as the project's clear does.
    checkGroup({std::make_shared<RemoveTrackChange>(project, extra[0]),
                std::make_shared<RemoveTrackChange>(project, extra[1]),
                std::make_shared<RemoveTrackChange>(project, extra[2])});
    EXPECT_EQ(project->getTrackCount(EditTrackType::video), 1);
    stack.undo();
    // Undo runs the group backward: extra[2] returns first, while the main track stands alone,
    // then extra[1] and extra[0]. The list must still end in its first order.
    EXPECT_EQ(project->videoTracks, (EditTrackList{track(EditTrackType::video), extra[0], extra[1], extra[2]}));
}

TEST_F(ChangeRecords, RemovingATrackOutsideItsListOnlyMovesItsItems) {
    auto loose = std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::video);
    auto slice = probe(EditSliceType::video, 0, 100);
    // The track is given the project's scene when it is made, so adding a slice fills the scene
    // without the project listing the track.
    loose->addEditSlice(slice); // its item is in the scene although the track is not listed
    auto remove = std::make_shared<RemoveTrackChange>(project, loose);
    // The index is already known before the record runs; -1 stands for a track that is not in the
    // project's list.
    EXPECT_EQ(remove->index(), -1);
    stack.add(remove);
    EXPECT_FALSE(inScene(*project, *slice));
    stack.undo();
    EXPECT_TRUE(inScene(*project, *slice));
    // Undo puts the items back into the scene but must not insert a track that was not listed
    // before, so the count stays at one.
    EXPECT_EQ(project->getTrackCount(EditTrackType::video), 1);
}

TEST_F(ChangeRecords, AddSliceWithMissingMediaStaysOutOfTheScene) {
    auto missing = probe(EditSliceType::video, 0, 1000, /*exists=*/false);
    checkGroup({std::make_shared<AddSliceChange>(project, track(EditTrackType::video), missing)});
    // Only the picture is left out: the slice is still on its track and still counts toward the
    // project's length.
    EXPECT_EQ(project->getSliceTrack(missing), track(EditTrackType::video));
    EXPECT_FALSE(inScene(*project, *missing));
    EXPECT_EQ(project->duration(), 1000);
}

TEST_F(ChangeRecords, AddSliceShowsItAtThePlayPosition) {
    // Keeps the project 3000 long when the image is undone, so that the play position of 500 stays
    // inside it.
    auto keeper = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 3000));
    project->setPreviewPts(500);
    auto slice = probe(EditSliceType::image, 0, 1000);
    checkGroup({std::make_shared<AddSliceChange>(project, track(EditTrackType::image), slice)});
    // The play position 500 lies within the slice's 0 to 1000, so adding it has to show its item
    // as well.
    EXPECT_TRUE(slice->gsItem()->isVisible());
    EXPECT_TRUE(inScene(*project, *slice));
    // Selected directly, not by a record, so undo of the add must clear the selection itself as it
    // takes the slice away.
    slice->setSelected(true);
    stack.undo();
    EXPECT_FALSE(slice->selected());
    EXPECT_FALSE(slice->gsItem()->isVisible());
    EXPECT_EQ(slice->closes, 2); // once in the round trip above, once here
    EXPECT_EQ(project->duration(), 3000);
}

TEST_F(ChangeRecords, RemoveSliceAndPutItBack) {
    place(track(EditTrackType::image), imageSlice(0, 5000)); // keeps the project long
    // 1200 lies within the first slice's 1000 to 1500 and before the second's 2000 to 2500. The
    // third has no media, so the three removals below cover a shown, a hidden and an absent item.
    project->setPreviewPts(1200);
    auto inside = place(track(EditTrackType::video), probe(EditSliceType::video, 1000, 500));
    auto outside = place(track(EditTrackType::video), probe(EditSliceType::video, 2000, 500));
    auto missing = place(track(EditTrackType::video), probe(EditSliceType::video, 3000, 500, false));
    // Removing deselects; putting back does not select again.
    inside->setSelected(true);
    // The selected slice is removed and put back by itself first, so that all three slices are on
    // the track, none of them selected, when the group below starts.
    stack.add(std::make_shared<RemoveSliceChange>(project, track(EditTrackType::video), inside));
    EXPECT_FALSE(inside->selected());
    EXPECT_FALSE(inside->gsItem()->isSelected());
    stack.undo();
    checkGroup({std::make_shared<RemoveSliceChange>(project, track(EditTrackType::video), inside),
                std::make_shared<RemoveSliceChange>(project, track(EditTrackType::video), outside),
                std::make_shared<RemoveSliceChange>(project, track(EditTrackType::video), missing)});
    EXPECT_TRUE(track(EditTrackType::video)->slices.empty());
    stack.undo();
    EXPECT_TRUE(inScene(*project, *inside));
    // Visibility follows the play position after undo: 1200 is inside the first slice and outside
    // the second, while the slice without media does not enter the scene at all.
    EXPECT_TRUE(inside->gsItem()->isVisible());
    EXPECT_FALSE(outside->gsItem()->isVisible());
    EXPECT_FALSE(inScene(*project, *missing));
}

TEST_F(ChangeRecords, AddAndRemoveTransitions) {
    auto left = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 3000));
    auto right = place(track(EditTrackType::video), probe(EditSliceType::video, 3000, 3000));
    // The play position is on the cut, inside the 2500 to 3500 that the transition covers, so
    // adding the transition must show it at once.
    project->setPreviewPts(3000);
    // Making a transition links it into its neighbours at once; undoing its entry releases them.
    const ModelState before = capture(*project);
    auto transition = EditTransitionSlice::create(1000, 2500, "clip_box", QSizeF(1280, 720), left, right);
    checkGroup(before, {std::make_shared<AddTransitionChange>(project, transition)});
    EXPECT_TRUE(transition->gsItem()->isVisible());
    // Filters come and go with the record: attached while the transition is in the project,
    // detached again after its removal below.
    EXPECT_TRUE(transition->filtersAttached());
    EXPECT_TRUE(inScene(*project, *transition));

    checkGroup({std::make_shared<RemoveTransitionChange>(project, transition)});
    EXPECT_FALSE(transition->gsItem()->isVisible());
    EXPECT_FALSE(transition->filtersAttached());
    EXPECT_TRUE(project->transitions.empty());
}

// A drop at a slice's end replaces the transition there. Undo gives the old transition back to
// both its neighbours, redo the new one, and no slice keeps a transition that left the project
// (it would be drawn by itself and through that transition's filter).
TEST_F(ChangeRecords, DroppedTransitionReplacesTheOneAtASliceEnd) {
    auto a = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 2000));
    auto b = place(track(EditTrackType::video), probe(EditSliceType::video, 2000, 2000));
    auto old = transitionBetween(a, b, 1500, 1000);
    // 1600 lies in both the old transition (1500 to 2500) and the dropped one (1000 to 2000), so
    // either one is under the play position when it is in the project.
    project->setPreviewPts(1600);
    // Must come before create, which already takes over the end of the left slice; a later
    // snapshot would hold the new link as the state to return to.
    const ModelState before = capture(*project);
    auto dropped = EditTransitionSlice::create(1000, 1000, "over_white", project->gsScene()->size(), a, nullptr);
    // The old transition is released before the new one is added. Undo runs the other way, so the
    // new one lets go of the slice before the old one links to it again.
    checkGroup(before, {std::make_shared<RemoveTransitionChange>(project, old),
                        std::make_shared<AddTransitionChange>(project, dropped)});
    EXPECT_EQ(a->rightTransition(), dropped);
    // The dropped transition has no right neighbour, so the start of the second slice is left free
    // rather than passed on.
    EXPECT_EQ(b->leftTransition(), nullptr);
    stack.undo();
    EXPECT_EQ(a->rightTransition(), old);
    EXPECT_EQ(b->leftTransition(), old);
}

// The transition panel attaches a one-sided transition to the slice before it, taking that
// slice's end from the transition there; it sets the neighbour at once, then hands the group over.
TEST_F(ChangeRecords, AttachedTransitionTakesTheSliceEndFromAnother) {
    auto n = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 2000));
    auto r = place(track(EditTrackType::video), probe(EditSliceType::video, 2500, 2000));
    // Covers 1000 to 2000, the last half of the first slice. The other transition covers 2500 to
    // 3500 and is linked to the slice after it only.
    auto atEnd = transitionBetween(n, nullptr, 1000, 1000);
    auto loose = transitionBetween(nullptr, r, 2500, 1000);
    // Taken before setLeftSlice, so undo has to go back past a link that was made outside the
    // history.
    const ModelState before = capture(*project);
    loose->setLeftSlice(n);
    checkGroup(before, {std::make_shared<RemoveTransitionChange>(project, atEnd),
                        std::make_shared<EditTransitionSliceChange>(loose, WeakTransition(nullptr, r),
                                                                    WeakTransition(n, r))});
    EXPECT_EQ(n->rightTransition(), loose);
    stack.undo();
    EXPECT_EQ(n->rightTransition(), atEnd);
    // The right neighbour is the same in the old and the new pair, so undo must not drop it while
    // it clears the left one.
    EXPECT_EQ(r->leftTransition(), loose);
}

TEST_F(ChangeRecords, TimingRecords) {
    auto slice = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 1000));
    // Timing records are given the old value and then the new one. The old value has to be the
    // current one, because undo writes it back.
    checkGroup({std::make_shared<SlicePtsChange>(project, slice, 0, 4000)});
    EXPECT_EQ(slice->start(), 4000);
    checkGroup({std::make_shared<SliceDurationChange>(project, slice, 1000, 2500)});
    // The slice now starts at 4000 and lasts 2500, and the project ends with it at 6500.
    EXPECT_EQ(project->duration(), 6500);
    checkGroup({std::make_shared<SliceOffsetChange>(project, slice, 0, 300)});
    EXPECT_EQ(slice->offset(), 300);
    checkGroup({std::make_shared<SliceZChange>(project, slice, slice->z(), 42)});
    EXPECT_EQ(slice->z(), 42);
}

TEST_F(ChangeRecords, MovingASliceLoadsAFrameOnlyWhereThePlayPositionIs) {
    auto slice = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 1000));
    project->setPreviewPts(500);
    // Run directly and not through the stack, because the stack reloads pictures itself after
    // timing records and would hide what this record loads.
    auto away = std::make_shared<SlicePtsChange>(project, slice, 0, 2000);
    slice->frames.clear();
    away->execute();
    // At 2000 to 3000 the slice no longer covers the play position of 500, so no frame is needed.
    EXPECT_TRUE(slice->frames.empty());
    away->undo();
    // Undo moves the slice back under the play position, which calls for exactly one frame.
    EXPECT_EQ(slice->frames, (std::vector<std::int64_t>{500}));

    // Kinds without a source offset keep none.
    auto picture = place(track(EditTrackType::image), imageSlice(0, 1000));
    stack.add(std::make_shared<SliceOffsetChange>(project, picture, 0, 250));
    // The record asks for 250, yet the image slice still reports 0.
    EXPECT_EQ(picture->offset(), 0);
}

TEST_F(ChangeRecords, TransitionNeighbourChange) {
    auto a = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 2000));
    auto b = place(track(EditTrackType::video), probe(EditSliceType::video, 2000, 2000));
    auto c = place(track(EditTrackType::video), probe(EditSliceType::video, 4000, 2000));
    auto transition = transitionBetween(a, b, 1500, 1000);
    // Only the links change. The new left neighbour starts at 4000, well after the transition, so
    // the times play no part here.
    checkGroup({std::make_shared<EditTransitionSliceChange>(transition, WeakTransition(a, b), WeakTransition(c, b))});
    EXPECT_EQ(transition->leftSlice(), c);
    EXPECT_EQ(c->rightTransition(), transition);
    // The slice that is replaced must let go of its end, or it would still point to a transition
    // that belongs to another slice.
    EXPECT_EQ(a->rightTransition(), nullptr);
}

TEST_F(ChangeRecords, TransitionNeighbourThatDiedBecomesNone) {
    auto right = place(track(EditTrackType::video), probe(EditSliceType::video, 2000, 2000));
    auto transition = EditTransitionSlice::create(500, 1800, "clip_box", QSizeF(1280, 720), nullptr, right);
    WeakTransition old;
    {
        auto left = probe(EditSliceType::video, 0, 2000);
        // WeakTransition does not keep its slices alive: the left one is owned by this block alone
        // and is gone when the block ends.
        old = WeakTransition(left, right);
    }
    EditTransitionSliceChange change(transition, old, WeakTransition(nullptr, right));
    auto other = probe(EditSliceType::video, 0, 10);
    transition->setLeftSlice(other); // something to be replaced
    // Undo without an execute before it. The old left neighbour has expired, so it is read as
    // none, and the slice set just above is unlinked instead of being kept.
    change.undo();
    EXPECT_EQ(transition->leftSlice(), nullptr);
    EXPECT_EQ(transition->rightSlice(), right);
    EXPECT_EQ(transition->dTime(), 0);
}

TEST_F(ChangeRecords, ValueRecords) {
    auto slice = place(track(EditTrackType::image), imageSlice(0, 1000));
    auto transition = transitionBetween(nullptr, slice, 0, 500);
    // Each old value must equal what the new slice or transition already has, such as a size of
    // 640 by 480; otherwise undo would write a state that differs from the snapshot. The
    // keep-aspect record is given only the old flag.
    const std::vector<ChangePtr> records = {
        std::make_shared<PositionChange>(slice, QPointF(0, 0), QPointF(12.5, -40)),
        std::make_shared<SizeChange>(slice, QSizeF(640, 480), QSizeF(320, 200)),
        std::make_shared<RotateChange>(slice, 0.0, 0.75),
        std::make_shared<TranslucentChange>(slice, 255, 128),
        std::make_shared<ContrastChange>(slice, 0, 20),
        std::make_shared<BrightnessChange>(slice, 0, -30),
        std::make_shared<HighlightChange>(slice, 0, 40),
        std::make_shared<HueChange>(slice, 0, -10),
        std::make_shared<TemperatureChange>(slice, 0, 15),
        std::make_shared<SaturationChange>(slice, 0, 60),
        std::make_shared<CropChange>(slice, CropRect{0, 0, 640, 480}, CropRect{20, 10, 600, 400}),
        std::make_shared<NameChange>(slice, QString("red.png"), QString("title.png")),
        std::make_shared<ItemKeepAspectChange>(slice, false),
        std::make_shared<TransitionTypeChange>(transition, QString("clip_box"), QString("over_white")),
    };
    // Each record becomes an entry of its own and stays applied, so later ones run on top of the
    // earlier ones and the final values can be read after the loop.
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const ModelState before = capture(*project);
        checkGroup({records[i]});
        // Without this check a record that does nothing would pass the round trip, since all its
        // snapshots would be equal.
        EXPECT_NE(capture(*project), before) << "the record changed nothing";
    }
    EXPECT_EQ(slice->name(), "title.png");
    EXPECT_TRUE(slice->gsItem()->isKeepAspect());
    EXPECT_EQ(transition->shader(), "over_white");
    // The constants handed to the item follow the stored values: crop left 20 arrives as 20,
    // saturation 60 as 1.2.
    EXPECT_FLOAT_EQ(slice->itemConstants().cropLeft, 20.0f);
    EXPECT_FLOAT_EQ(slice->itemConstants().saturation, 1.2f);
    // Two undos are needed: the first takes back the transition's type, which was the last record,
    // and the second the keep-aspect flag.
    stack.undo(); // the keep-aspect flag goes back to the stored one
    stack.undo();
    EXPECT_FALSE(slice->gsItem()->isKeepAspect());
}

TEST_F(ChangeRecords, NameChangeLeavesKindsWithoutANameAlone) {
    // A plain slice does not keep a name, so the record must do nothing and the name stays empty.
    auto plain = std::make_shared<EditSlice>(0, 100);
    NameChange change(plain, QString(), QString("subtitle"));
    change.execute();
    EXPECT_EQ(plain->name(), QString());
}

TEST_F(ChangeRecords, ClearingAndRestoringAProject) {
    auto video = place(track(EditTrackType::video), probe(EditSliceType::video, 0, 2000));
    auto next = place(track(EditTrackType::video), probe(EditSliceType::video, 2000, 2000));
    auto picture = place(track(EditTrackType::image), imageSlice(500, 1000));
    auto extra = std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::image);
    stack.add(std::make_shared<AddTrackChange>(project, extra));
    place(extra, imageSlice(0, 300));
    auto transition = transitionBetween(video, next, 1500, 1000);

    // Slices go first, then transitions, then extra tracks. Undo runs backward, so an extra track
    // is listed again before its slices are put back on it.
    ChangeList clear;
    // These loops only build records. Nothing is removed until checkGroup runs them, so the lists
    // being walked do not change.
    for (const auto& t : project->tracks()) {
        for (const auto& s : t->slices) clear.push_back(std::make_shared<RemoveSliceChange>(project, t, s));
    }
    for (const auto& t : project->transitions) clear.push_back(std::make_shared<RemoveTransitionChange>(project, t));
    for (const auto& t : project->tracks()) {
        if (!t->isMain) clear.push_back(std::make_shared<RemoveTrackChange>(project, t));
    }
    checkGroup(std::move(clear));
    EXPECT_TRUE(project->isEmpty());
    // Main tracks are skipped above, so the five that remain are the main ones, now empty.
    EXPECT_EQ(project->tracks().size(), 5u);
    EXPECT_TRUE(sceneItems(*project).empty());
    EXPECT_EQ(project->duration(), 0);
}

} // namespace
} // namespace tressel::test
