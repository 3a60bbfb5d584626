// Synthetic gestures on the timeline: what a press selects and opens, when a release commits,
// and the undo steps of moves, group moves and row changes.
#include <gtest/gtest.h>

#include "timeline_support.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

// The waits given to press, move and release count from the previous event, so the age of a
// gesture is the sum of its waits. The limits tested here depend on these sums.
class PointerTest : public TimelineTest {};

// Time and distance are judged at the release: the total time since the press, and how far the
// pointer then is from the pressed point, not how far it went in between.
TEST_F(PointerTest, AReleaseCommitsOnlyAfterThreeHundredMillisecondsOrFiftyPixels) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 2000, 2000);
    auto b = put(video, 3000, 2000); // overlaps a: the placement makes room
    names = {{a.get(), "A"}, {b.get(), "B"}};

    // Far and back within 300 ms: nothing, even though the drag was followed meanwhile.
    press(at(video, 2500));
    move(at(video, 2500) + QPointF(100, 0), 50);
    EXPECT_NE(state->tempModel().tempPts, 2000);
    move(at(video, 2500) + QPointF(10, 0), 20);
    // 50 + 20 + 20 = 90 ms after the press and 10 px away, so neither limit is met. The pointer
    // callback still reports the release, and the temporary model stops editing.
    expectNoStep([&] { release(at(video, 2500) + QPointF(10, 0), 20); });
    EXPECT_EQ(pointerDowns, (std::vector<bool>{true, false}));
    EXPECT_FALSE(state->tempModel().isEditing);

    // A slow click without a move: the same start, then the placement.
    press(at(video, 2500));
    // Exactly 300 ms is enough. The start is recorded even though it is unchanged, and the
    // placement then pushes B from 3000 to A's end at 4000.
    expectStep([&] { release(at(video, 2500), 300); });
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"start A 2000->2000", "start B 3000->4000"}));

    // A fast move of 50 px commits at once.
    press(at(video, 2500));
    // Exactly 50 px is enough, and vertical distance counts as much as horizontal.
    expectStep([&] { release(at(video, 2500) + QPointF(0, 50), 10); });
}

TEST_F(PointerTest, TwoLeftPressesWithin500MsAnd50PxOpenThePanelAndRightPressesBetweenDoNotCount) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 4000, 4000);
    auto t = join(a, b, 2000, 3000);
    const QPointF onA(20, 20); // whole numbers: the 50 px limits are exact
    const QPointF onMark = at(video, 3500, -5);

    press(onA);
    release(onA, 100);
    EXPECT_EQ(viewport->editingSlice(), nullptr) << "one click does not open the panel";
    rightPress(onA + QPointF(200, 0), 50);
    // Ends the right press with a raw event, because the left button's release helper would not
    // describe it.
    state->_onMouseButtonUp({onA, {}, Qt::NoButton, false});
    // 150 ms after the first left press. The offset is 49 px across and 10 px down, just over 50
    // px in a straight line, so opening the panel shows that each axis is compared on its own.
    press(onA + QPointF(49, 10), false, 0);
    EXPECT_EQ(viewport->editingSlice(), a) << "the right press between does not count";
    release(onA, 10);

    viewport->setEditingSlice(nullptr);
    // The second press of a pair also counts as the first of the next one. The panel was cleared
    // just before, so finding it open proves that this press opened it.
    press(onA, false, 100);
    EXPECT_EQ(viewport->editingSlice(), a) << "a third quick press is a double click again";
    release(onA, 10);

    struct Case {
        const char* what;
        std::int64_t wait;
        QPointF offset;
        bool opens;
    };
    const Case cases[] = {{"500 ms later", 500, {}, false}, {"50 px aside", 100, {50, 0}, false},
                          {"50 px below", 100, {0, -50}, false}, {"just in time", 499, {}, true}};
    for (const Case& c : cases) {
        viewport->setEditingSlice(nullptr);
        // The helper's default wait must keep this press from pairing with the last one of the
        // previous case. The release takes 0 ms, so c.wait is the whole time between the two
        // presses.
        press(onA + QPointF(0, 0));
        release(onA, 0);
        press(onA + c.offset, false, c.wait);
        EXPECT_EQ(viewport->editingSlice() != nullptr, c.opens) << c.what;
        release(onA, 0);
    }

    // On a transition mark the panel shows the transition; the slice stays selected.
    viewport->setEditingSlice(nullptr);
    // The transition covers 3000 to 5000 across the cut at 4000, and 3500 lies on its mark above
    // a, which is why a is the slice that gets selected.
    press(onMark);
    release(onMark);
    press(onMark, false, 100);
    EXPECT_EQ(viewport->editingSlice(), t);
    EXPECT_TRUE(a->selected());
    release(onMark);

    // While the panel is open, one click switches it to the clicked slice.
    press(at(video, 6000), false, 2000);
    EXPECT_EQ(viewport->editingSlice(), b);
}

TEST_F(PointerTest, CtrlAddsToTheSelectionAndAPressOnOneOfSeveralSelectedMovesThemTogether) {
    auto video = track(EditTrackType::video);
    auto image = track(EditTrackType::image);
    auto a = put(video, 1000, 1000);
    auto b = put(video, 2500, 1000);
    auto c = put(image, 3000, 1000);
    auto d = put(video, 4000, 2000);
    names = {{a.get(), "A"}, {b.get(), "B"}, {c.get(), "C"}, {d.get(), "D"}};

    press(at(video, 1500));
    release(at(video, 1500));
    press(at(video, 3000), true);
    EXPECT_TRUE(a->selected() && b->selected());
    EXPECT_TRUE(state->isMultiSelect());
    release(at(video, 3000));
    press(at(image, 3500), true);
    release(at(image, 3500));
    EXPECT_EQ(state->_getSelectedSliceCount(), 3);
    press(at(image, 3500), true);
    release(at(image, 3500));
    EXPECT_TRUE(c->selected()) << "Ctrl+click on a selected slice keeps it";
    // Ctrl on empty space is still a click on empty space: it starts a rubber band.
    press(at(image, 9000), true);
    EXPECT_FALSE(state->isMultiSelect());
    EXPECT_TRUE(state->tempModel().isSelecting);
    EXPECT_EQ(state->_getSelectedSliceCount(), 0);
    release(at(image, 9000));
    // The click on empty space cleared the selection, so the three are selected directly for the
    // group moves below.
    for (const auto& slice : {a, b, c}) slice->setSelected(true);

    // Dragged 3 s to the left: every track's first slice stops at 0, the next keeps its order.
    press(at(video, 3000));
    EXPECT_TRUE(state->tempModel().isGroupMoving);
    // The offset shown during the drag is not limited; the limits apply at the commit. A would
    // land at -2000 and stops at 0, B would land at -500 and stops at A's end, 1000.
    move(at(video, 3000) + QPointF(-3000 * pps() / 1000, 0), 400);
    EXPECT_DOUBLE_EQ(state->tempModel().groupOffsetX, -3000 * pps() / 1000);
    expectStep([&] { release(at(video, 0)); });
    EXPECT_EQ(a->start(), 0);
    EXPECT_EQ(b->start(), 1000);
    EXPECT_EQ(c->start(), 0);
    EXPECT_EQ(d->start(), 4000);
    EXPECT_EQ(described(lastGroup),
              (std::vector<std::string>{"start A 1000->0", "start B 2500->1000", "start C 3000->0"}));

    // Dragged right onto D: the placements come after all the starts.
    press(at(video, 500));
    // The extra 0.1 px is about 4 ms and keeps rounding from flooring the move to a frame short of
    // 3500.
    move(at(video, 500) + QPointF(3500 * pps() / 1000 + 0.1, 0), 400);
    // A covers 3500 to 4500, so D moves from 4000 to 4500 and ends at 6500, which in turn moves B
    // from 4500 to 6500.
    expectStep([&] { release(at(video, 4000)); });
    // A's placement pushes D and then B, which keeps its start at its own placement.
    EXPECT_EQ(described(lastGroup),
              (std::vector<std::string>{"start A 0->3500", "start B 1000->4500", "start C 0->3500",
                                        "start D 4000->4500", "start B 4500->6500"}));
}

TEST_F(PointerTest, ARubberBandSelectsTheSlicesItTouchesAndAnEmptyClickClosesThePanel) {
    auto video = track(EditTrackType::video);
    auto image = track(EditTrackType::image);
    auto music = track(EditTrackType::music);
    auto a = put(video, 1000, 1000);
    auto b = put(image, 1500, 1000);
    auto c = put(music, 1000, 1000);
    auto far = put(video, 6000, 1000);
    viewport->setEditingSlice(far);
    far->setSelected(true);

    // Left of every slice, so the press hits none and starts the band.
    const QPointF from(xOf(500), 10);
    press(from);
    EXPECT_EQ(viewport->editingSlice(), nullptr) << "a click on empty space closes the panel";
    EXPECT_FALSE(far->selected());
    EXPECT_TRUE(state->tempModel().isSelecting);
    // Down to the image row's top + 2, excluded; across the start of b.
    move({xOf(1600), rowTop(image) + 2.5}, 400);
    EXPECT_TRUE(a->selected());
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(c->selected());
    EXPECT_EQ(state->tempModel().selectEnd, QPointF(xOf(1600), rowTop(image) + 2.5));
    // Both coordinates sit exactly on b's limits, and neither counts as crossed. The selection is
    // worked out again on each move, so shrinking the band drops b, while a, starting at 1000, is
    // still inside.
    move({xOf(1500), rowTop(image) + 2});
    EXPECT_FALSE(b->selected()) << "the band must cross into the row's band and past the slice's start";
    expectNoStep([&] { release({xOf(1500), rowTop(image) + 2}); });
    EXPECT_TRUE(a->selected()) << "the release keeps what the band selected";
    EXPECT_FALSE(state->tempModel().isSelecting);
}

TEST_F(PointerTest, AClickSeeksOnlyWhenThePlayPositionIsMoreThanTenPixelsAwayAndNotBeyondTheEnd) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    press(at(video, 2000));
    EXPECT_EQ(project->previewPts(), 2000);
    release(at(video, 2000));
    // The limit is measured from the play position, which the first press set to 2000; exactly 10
    // px is still too near to seek.
    press(at(video, 2000) + QPointF(10, 0));
    EXPECT_EQ(project->previewPts(), 2000) << "10 px from the play position";
    release(at(video, 2000));
    press(at(video, 2000) + QPointF(10.1, 0));
    // 10.1 px are 394 ms, so the time under the pointer is 2394 and the seek goes to the frame at
    // 2366.
    EXPECT_EQ(project->previewPts(), frameFloor(px2time(xOf(2000) + 10.1, pps())));
    release(at(video, 2000));
    // The selected slice takes the press 7 px beyond the project's end.
    press(at(video, 4000) + QPointF(6, 0));
    EXPECT_EQ(project->previewPts(), 4000);
    release(at(video, 4000));
    press({xOf(1000), 100});
    EXPECT_EQ(project->previewPts(), 4000) << "a press on empty space does not seek";
}

// M sits between two neighbours and shares a transition with each. Neither transition can survive
// once M is on another row than its partner, whereas a fade has only the one slice and stays
// valid.
TEST_F(PointerTest, AMoveToAnotherRowRemovesTheTwoSidedTransitionsAtBothEndsAndKeepsTheOneSided) {
    auto v1 = track(EditTrackType::video);
    auto v2 = addTrack(EditTrackType::video);
    auto l = put(v1, 0, 2000);
    auto m = put(v1, 2000, 2000);
    auto r = put(v1, 4000, 2000);
    auto t1 = join(l, m, 1000, 1500);
    auto t2 = join(m, r, 1000, 3500);
    auto other = put(v2, 0, 1000);
    auto fade = join(other, nullptr, 500, 500);
    names = {{l.get(), "L"}, {m.get(), "M"}, {r.get(), "R"}, {t1.get(), "T1"}, {t2.get(), "T2"},
             {other.get(), "O"}, {fade.get(), "F"}};

    press(at(v1, 3000));
    // The 0.1 px guards the frame floor, and 40 px is one row down, onto the second video row.
    move(at(v1, 3000) + QPointF(1000 * pps() / 1000 + 0.1, 40), 400);
    EXPECT_EQ(state->tempModel().tempOffsetY, 40);
    // M's new start is recorded first, then both transitions go, and only after that does the
    // slice change rows. It lands at 3000, clear of the slice that ends at 1000, so no placement
    // records follow.
    expectStep([&] { release(at(v2, 4000)); });
    EXPECT_EQ(described(lastGroup),
              (std::vector<std::string>{"start M 2000->3000", "remove transition T2", "remove transition T1",
                                        "remove slice", "add M", "start T2 3500->4500"}));
    EXPECT_TRUE(v2->contains(m.get()));
    EXPECT_FALSE(project->containsTransition(t1.get()));
    EXPECT_FALSE(project->containsTransition(t2.get()));

    // A one-sided transition goes along with its slice.
    press(at(v2, 500));
    move(at(v2, 500) + QPointF(0, -40), 400);
    expectStep([&] { release(at(v1, 500)); });
    // L also starts at 0 on this row, so the slice arrives on an occupied spot and must still end
    // up on it with its fade.
    EXPECT_TRUE(v1->contains(other.get()));
    EXPECT_TRUE(project->containsTransition(fade.get()));
    EXPECT_EQ(fade->leftSlice(), other);
}

TEST_F(PointerTest, TheCommitPutsThePlayPositionBackEvenBeyondAShortenedEnd) {
    auto video = track(EditTrackType::video);
    put(video, 0, 2000);
    auto b = put(video, 5000, 3000);
    // The press itself seeks to 6000, the position the commit has to bring back.
    press(at(video, 6000));
    ASSERT_EQ(project->previewPts(), 6000);
    move(at(video, 6000) + QPointF(-4000 * pps() / 1000, 0), 400);
    std::int64_t playPosition = -1;
    // b is dragged to 1000, which is the midpoint of the slice from 0 to 2000, so it is placed
    // behind that one at 2000. The project then ends at 5000, before the play position. The
    // position is read straight after the release, ahead of expectStep's own checks.
    expectStep([&] {
        release(at(video, 2000));
        playPosition = project->previewPts();
    });
    EXPECT_EQ(b->start(), 2000);
    EXPECT_EQ(project->duration(), 5000);
    EXPECT_EQ(playPosition, 6000);
}

TEST_F(PointerTest, AGestureWhoseSliceLeftTheProjectMeanwhileCommitsNothing) {
    auto video = track(EditTrackType::video);
    auto a = probe(EditSliceType::video, 1000, 2000);
    // Added through the undo stack, so that undo can take the slice away in the middle of a
    // gesture.
    stack.addGroup({std::make_shared<AddSliceChange>(project, video, a)});
    for (TouchMode mode : {TouchMode::center, TouchMode::left, TouchMode::right}) {
        ASSERT_TRUE(video->contains(a.get()));
        const double x = mode == TouchMode::left ? xOf(1000) : mode == TouchMode::right ? xOf(3000) - 1 : xOf(2000);
        press({x, 20});
        ASSERT_EQ(state->touchMode(), mode);
        // 400 ms and a real change in position: the release would commit if the slice were still
        // there.
        move({x - 20, 60}, 400);
        stack.undo();
        expectNoStep([&] { release({x - 20, 60}); });
        // Puts the slice back for the next mode; the assertion at the top of the loop confirms it.
        stack.redo();
    }
}

TEST_F(PointerTest, HoverMarksTheSliceUnderThePointerUntilItLeaves) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 2000);
    auto b = put(video, 3000, 2000);
    state->_onMouseEnter(at(video, 1000));
    EXPECT_EQ(state->hoverSlice(), a);
    EXPECT_TRUE(a->hovered());
    // The pointer goes from one slice to the other without an exit between, so the state has to
    // clear the old mark when it sets the new one.
    state->_onMouseHover(at(video, 4000));
    EXPECT_FALSE(a->hovered());
    EXPECT_TRUE(b->hovered());
    state->_onMouseExit();
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(state->hoverSlice(), nullptr);
}

} // namespace
} // namespace tressel::test
