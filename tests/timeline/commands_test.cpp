// The context menu and the keys: what the menu offers, and Edit, the layer moves, copy,
// delete, paste and split.
#include <gtest/gtest.h>

#include "timeline_support.h"

namespace tressel::test {
namespace {

// Adds to the timeline fixture what the menu tests need: opening a menu, comparing its items and
// running one by its label.
class CommandTest : public TimelineTest {
protected:
    // A right click: press and release at `p`; the menu's items.
    const std::vector<TimelineMenuItem>& rightClick(QPointF p) {
        rightPress(p);
        // The second point is the first moved by (1000, 500), so a test can tell which of the two
        // a menu was placed by. The click is expected to open a menu, as the last one recorded is
        // handed back.
        state->_onMouseButtonUp({p, p.toPoint() + QPoint(1000, 500), Qt::NoButton, false});
        return menus.back();
    }
    // Pairs each text with its enabled flag, so one comparison covers wording, order and state.
    static std::vector<std::pair<QString, bool>> labels(const std::vector<TimelineMenuItem>& items) {
        std::vector<std::pair<QString, bool>> result;
        for (const auto& item : items) result.emplace_back(item.label, item.enabled);
        return result;
    }
    // Runs the first item with this label without looking at whether it is enabled; a missing
    // label fails the test.
    void run(const std::vector<TimelineMenuItem>& items, const QString& label) {
        for (const auto& item : items) {
            if (item.label == label) return state->_runCommand(item.command);
        }
        ADD_FAILURE() << "no item " << label.toStdString();
    }
};

TEST_F(CommandTest, TheMenuOffersFourItemsForSeveralSlicesTwoForATransitionAndFiveOtherwise) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 4000, 4000);
    // The transition lasts 2000 from 3000, so it spans 3000 to 5000 across the border at 4000.
    join(a, b, 2000, 3000);
    using Items = std::vector<std::pair<QString, bool>>;
    const Items five{{"Edit", true}, {"Up Level", true}, {"Down Level", true}, {"copy", true}, {"Delete", true}};

    EXPECT_EQ(labels(rightClick(at(video, 1000))), five);
    EXPECT_EQ(stops, (std::vector<bool>{false, true})) << "the press stops playback as it is, the menu with its update";
    // The menu hangs on a 2 by 2 square at the release's second point, not at the point within the
    // timeline.
    EXPECT_EQ(menuAnchors.back(), QRect(at(video, 1000).toPoint() + QPoint(1000, 500), QSize(2, 2)));
    EXPECT_TRUE(a->selected());
    // 3500 lies in the transition's span and also within a, which ends at 4000; that is why a can
    // still be selected afterwards.
    EXPECT_EQ(labels(rightClick(at(video, 3500, -5))), (Items{{"EditTrans", true}, {"DeleteTrans", true}}));
    EXPECT_TRUE(a->selected()) << "the slice under the mark stays selected";
    // Both slices end by 8000, so 20000 is past everything on the row.
    EXPECT_EQ(labels(rightClick({xOf(20000), 20})), five) << "on empty space";
    EXPECT_TRUE(project->selectedSlices().empty());

    b->setSelected(true);
    a->setSelected(true);
    // The press lands on a, already one of two selected slices, so it must not narrow the
    // selection to a alone. The copy item is absent here, not merely disabled.
    EXPECT_EQ(labels(rightClick(at(video, 1000))),
              (Items{{"Edit", false}, {"Up Level", false}, {"Down Level", false}, {"Delete", true}}));
    EXPECT_TRUE(a->selected() && b->selected()) << "the selection stays";
    EXPECT_TRUE(pointerDowns.empty()) << "right presses are not reported to the panel";

    // The working item deletes all of them in one step, the transition between them once.
    expectStep([&] { run(menus.back(), "Delete"); });
    EXPECT_TRUE(project->allSlices().empty());
    EXPECT_TRUE(project->transitions.empty());
}

TEST_F(CommandTest, EditOpensThePanelAndMovesThePlayPositionOnlyWhenItIsNotNearTheClick) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 2000, 4000);
    // Carries the timeline on to 11000, beyond the 6100 tried below, which falls in the gap after
    // a's end at 6000.
    put(video, 7000, 4000);
    // The click is at 3000; 20 px are 781 ms.
    struct Case {
        std::int64_t before, after;
    };
    // A play position up to 781 ms from the click stays, the limit included: 2500 is 500 away and
    // 3781 exactly 781, so both are kept, while 3800 is 800 away and jumps to 3000, as do 0 and
    // 6100.
    const Case cases[] = {{0, 3000}, {2500, 2500}, {3781, 3781}, {3800, 3000}, {6100, 3000}};
    for (const Case& c : cases) {
        project->setPreviewPts(c.before);
        // Cleared in each round, so that the check below proves this round's Edit set it.
        viewport->setEditingSlice(nullptr);
        run(rightClick(at(video, 3000)), "Edit");
        EXPECT_EQ(project->previewPts(), c.after) << c.before;
        EXPECT_EQ(viewport->editingSlice(), a);
    }
    auto b = put(video, 11000, 1000);
    // With no left slice the transition sits on b's start, from 11000 to 11500, and the click at
    // 11200 falls inside it.
    auto t = join(nullptr, b, 500, 11000);
    run(rightClick(at(video, 11200, -5)), "EditTrans");
    EXPECT_EQ(viewport->editingSlice(), t);
    viewport->setEditingSlice(nullptr);
    run(rightClick({xOf(30000), 20}), "Edit");
    EXPECT_EQ(viewport->editingSlice(), nullptr) << "nothing on empty space";
}

TEST_F(CommandTest, UpAndDownLevelRedrawTheSliceAboveOrBelowTheItemItOverlapsInOneStep) {
    auto lower = put(track(EditTrackType::video), 0, 4000);
    auto upper = put(track(EditTrackType::image), 0, 4000);
    project->setPreviewPts(1000);
    ASSERT_LT(lower->z(), upper->z());
    // The right click picks the lower slice, and the item lifts it over the one it overlaps. The
    // second click must find the same slice by its row, although it is now drawn on top.
    expectStep([&] { run(rightClick(at(track(EditTrackType::video), 1000)), "Up Level"); });
    EXPECT_GT(lower->z(), upper->z());
    expectStep([&] { run(rightClick(at(track(EditTrackType::video), 1000)), "Down Level"); });
    EXPECT_LT(lower->z(), upper->z());
    // Both slices end at 4000, so the click at 9000 has no slice for the item to act on.
    expectNoStep([&] { run(rightClick({xOf(9000), 20}), "Up Level"); });
}

TEST_F(CommandTest, CopyPutsTheCopyAfterTheSlicePushingTheRowAndDropsTheTransitionItBreaksInOneStep) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 2000);
    auto b = put(video, 2000, 2000);
    auto t = join(a, b, 2000, 1000);
    names = {{a.get(), "A"}, {b.get(), "B"}, {t.get(), "T"}};
    // Kept so that the copy can be found afterwards as the one slice that was not there before.
    const auto before = project->allSlices();
    expectStep([&] { run(rightClick(at(video, 500)), "copy"); });
    // The copy of a takes 2000 to 4000 and b moves on by 2000 to 4000 to 6000, so the copy now
    // parts the two slices t joined.
    EXPECT_EQ(project->duration(), 6000);
    EXPECT_EQ(b->start(), 4000);
    EXPECT_FALSE(project->containsTransition(t.get()));
    EditSlicePtr copy;
    for (const auto& slice : project->allSlices()) {
        if (std::find(before.begin(), before.end(), slice) == before.end()) copy = slice;
    }
    ASSERT_TRUE(copy);
    // The copy needs its name before the group is described below.
    names[copy.get()] = "copy";
    EXPECT_EQ(copy->start(), 2000);
    // Only the first two entries and the last are fixed: the copy is added, b makes room, and the
    // broken transition goes last. Other changes may stand between them.
    ASSERT_GE(lastGroup.size(), 3u);
    EXPECT_EQ(described({lastGroup.front()}), std::vector<std::string>{"add copy"});
    EXPECT_EQ(described({lastGroup[1]}), std::vector<std::string>{"start B 2000->4000"});
    EXPECT_EQ(described({lastGroup.back()}), std::vector<std::string>{"remove transition T"});

    expectNoStep([&] { run(rightClick({xOf(30000), 20}), "copy"); });
}

TEST_F(CommandTest, CAndVPasteTheCopiedSliceAtThePlayPositionMakingRoomOnItsRow) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 4000, 1000);
    put(track(EditTrackType::music), 0, 40000); // room for play positions
    // Nothing has been copied yet, so V has nothing to paste.
    expectNoStep([&] { state->_onKeyEvent(Qt::Key_V); }) ;

    // A plain click selects a, which is what C then copies.
    press(at(video, 1000));
    release(at(video, 1000));
    state->_onKeyEvent(Qt::Key_C);
    EXPECT_EQ(viewport->copiedSlice(), a);

    // In the second half of the copied slice: the copy goes to its end.
    project->setPreviewPts(3000);
    // Drops the stops recorded by the click above, leaving only the paste's own.
    stops.clear();
    expectStep([&] { state->_onKeyEvent(Qt::Key_V); });
    EXPECT_EQ(stops, (std::vector<bool>{true}));
    // The copy fills 4000 to 8000, so b moves from 4000 to 8000.
    EXPECT_EQ(b->start(), 8000);
    EXPECT_EQ(video->slices.size(), 3u);
    // The copy is last in the list although b starts later, so the list's order is not that of the
    // start times.
    const EditSlicePtr copy = video->slices.back();
    EXPECT_EQ(copy->start(), 4000);
    EXPECT_EQ(copy->duration(), 4000);

    // The copied slice's state at the time of the paste.
    a->setDuration(1000);
    // The row is free after b ends at 9000, so the copy lands exactly at the play position. Its
    // duration of 1000 shows that the paste reads the slice as it is now, not as it was when C was
    // pressed.
    project->setPreviewPts(20000);
    expectStep([&] { state->_onKeyEvent(Qt::Key_V); });
    EXPECT_EQ(video->slices.back()->start(), 20000);
    EXPECT_EQ(video->slices.back()->duration(), 1000);

    // A copied slice deleted meanwhile pastes nothing; C with nothing selected forgets it.
    stack.addGroup(*project->removeSlice(a));
    expectNoStep([&] { state->_onKeyEvent(Qt::Key_V); });
    project->unSelectedAll();
    state->_onKeyEvent(Qt::Key_C);
    EXPECT_EQ(viewport->copiedSlice(), nullptr);
}

TEST_F(CommandTest, APasteBreaksTheCopiedSlicesEndTransitionOnlyWhenTheCopyLandsRightAfterIt) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 4000, 4000);
    auto t = join(a, b, 2000, 3000);
    put(track(EditTrackType::music), 0, 40000); // room for play positions
    // Set directly, without the click and the C key, as only the paste is under test.
    viewport->setCopiedSlice(a);
    project->setPreviewPts(30000);
    expectStep([&] { state->_onKeyEvent(Qt::Key_V); });
    EXPECT_TRUE(project->containsTransition(t.get())) << "a paste far away leaves the transition alone";
    EXPECT_EQ(t->leftSlice(), a);

    // 3000 is in the second half of a, so the copy goes to a's end at 4000 and pushes b on by
    // 4000.
    project->setPreviewPts(3000);
    expectStep([&] { state->_onKeyEvent(Qt::Key_V); });
    EXPECT_FALSE(project->containsTransition(t.get())) << "the copy now stands between a and b";
    EXPECT_EQ(b->start(), 8000);
}

TEST_F(CommandTest, DeleteRemovesTheSelectedSlicesOrTheTransitionPickedByTheLastRightPress) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 4000, 4000);
    auto c = put(track(EditTrackType::image), 0, 1000);
    auto t = join(a, b, 2000, 3000);

    // This press does two things the rest relies on: it makes t the menu's slice and selects a.
    rightClick(at(video, 3500, -5));
    ASSERT_EQ(state->menuSlice(), t);
    expectStep([&] { state->_onKeyEvent(Qt::Key_Delete); });
    EXPECT_FALSE(project->containsTransition(t.get()));
    EXPECT_TRUE(video->contains(a.get()));
    // The transition is gone: the key acts on the selection (a, selected by the right press).
    expectStep([&] { state->_onKeyEvent(Qt::Key_Delete); });
    EXPECT_FALSE(video->contains(a.get()));

    // A left press ends the transition's turn as the keys' target.
    auto t2 = join(b, nullptr, 1000, 7000);
    rightClick(at(video, 7500, -5));
    ASSERT_EQ(state->menuSlice(), t2);
    // The press selects c and takes the target away from t2, so Delete removes c and leaves the
    // transition in place.
    press(at(track(EditTrackType::image), 500));
    release(at(track(EditTrackType::image), 500));
    expectStep([&] { state->_onKeyEvent(Qt::Key_Delete); });
    EXPECT_FALSE(project->getSliceTrack(c));
    EXPECT_TRUE(project->containsTransition(t2.get()));
    // With c deleted, neither a selection nor a picked transition is left for the key.
    expectNoStep([&] { state->_onKeyEvent(Qt::Key_Delete); });
    EXPECT_EQ(state->touchSlice(), nullptr);
}

TEST_F(CommandTest, BSplitsTheSelectedSliceStrictlyContainingThePlayPositionAndOtherKeysAreLeftAlone) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 1000, 4000);
    a->setSelected(true);
    // The slice runs from 1000 to 5000; a split at either edge would leave a piece of no length.
    for (std::int64_t edge : {1000, 5000}) {
        project->setPreviewPts(edge);
        expectNoStep([&] { state->_onKeyEvent(Qt::Key_B); });
    }
    project->setPreviewPts(2000);
    stops.clear();
    expectStep([&] { state->_onKeyEvent(Qt::Key_B); });
    EXPECT_EQ(stops, (std::vector<bool>{true}));
    EXPECT_EQ(video->slices.size(), 2u);
    // The split at 2000 leaves a with 1000 to 2000, and the second slice on the row is the rest.
    EXPECT_EQ(a->duration(), 1000);
    // False reports that the timeline did not take the key.
    for (int key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Z, Qt::Key_Escape}) EXPECT_FALSE(state->_onKeyEvent(key));
}

} // namespace
} // namespace tressel::test
