// The transition panel's rules over small projects of picture slices: where the slider puts
// the cut, the alignments, the duration field, attaching an independent transition, the type
// list and a transition without length. Every action that records is checked as one undo step.
#include <gtest/gtest.h>

#include "panel_support.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/edit/transition_edit_state.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"
#include "tressel/undo/value_changes.h"

namespace tressel::test {
namespace {

using Index = TransitionAlignment::Index;

// Provides slices for the tests, which work in milliseconds. The percentage they check is the
// share of the transition that lies before the cut: 0 puts the whole transition after it, 100 the
// whole before it.
class TransitionStateTest : public PanelTest {
protected:
    // L [0, 3000) and R [3000, 6000) with a transition of `duration` starting at `start`.
    EditTransitionSlicePtr twoSided(std::int64_t start, std::int64_t duration) {
        // Kept in the fixture so that a test can reach the neighbours later. L ends exactly where
        // R begins, so there is one cut, at 3000.
        left = image(0, 3000);
        right = image(3000, 3000);
        auto t = transition(start, duration, left, right);
        edit(t);
        return t;
    }

    // Gives -1 when no alignment is shown, so a missing one fails the comparison instead of
    // dereferencing an empty value.
    int alignment(const TransitionEditState& state) const {
        return state.initAlignment() ? state.initAlignment()->index : -1;
    }

    EditSlicePtr left, right;
};

// The start is the cut minus the share before it. At 70 that share is 700 of 1000 ms, which gives
// 3000 - 700 = 2300. A point within 100 ms of the start, middle or end is moved onto it first: 45
// means 450 ms, 50 away from the middle, so it becomes 500 and the start 2500.
TEST_F(TransitionStateTest, TheSliderSnapsTheCutToStartMiddleAndEndAndEachMoveIsOneStep) {
    auto t = twoSided(3000, 1000); // starts at the cut
    TransitionEditState state(project, viewport.get());
    ASSERT_EQ(alignment(state), Index::start);
    // One slider division for each millisecond of the transition.
    EXPECT_EQ(state.divisions(), 1000);

    // The rows continue from one another, and `moves` depends on that: 60 lies exactly 100 ms from
    // the middle, still snaps, and finds the transition already at 2500 from the row before.
    const struct {
        double value;
        std::int64_t start;
        double percentage;
        int alignment;
        bool moves;
    } moves[] = {
        {45, 2500, 50, Index::center, true},  // within 100 ms of the middle
        {60, 2500, 50, Index::center, false}, // still within: T stays, nothing recorded
        {70, 2300, 70, Index::custom, true},
        {92, 2000, 100, Index::end, true},    // within 100 ms of the end
        {8, 3000, 0, Index::start, true},     // within 100 ms of the start: R's start
        {3, 3000, 0, Index::start, false},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(::testing::Message() << "slider at " << m.value);
        if (m.moves) {
            // Read before the move, since the record must hold the start that this row found.
            const std::int64_t from = t->start();
            const ChangeList records = step([&] { state._onProgressChange(m.value); });
            ASSERT_EQ(records.size(), 1u);
            auto pts = record<SlicePtsChange>(records);
            ASSERT_TRUE(pts);
            EXPECT_EQ(pts->oldValue(), from);
            EXPECT_EQ(pts->newValue(), m.start);
        } else {
            noStep([&] { state._onProgressChange(m.value); });
        }
        EXPECT_EQ(t->start(), m.start);
        EXPECT_EQ(state.recordedStart(), m.start);
        EXPECT_DOUBLE_EQ(state.percentage(), m.percentage);
        EXPECT_EQ(alignment(state), m.alignment);
    }
    EXPECT_EQ(t->duration(), 1000) << "the slider never changes the length";
    // A slider event without a value is ignored; the start stays where the last row put it.
    state._onProgressChange(std::nullopt);
    EXPECT_EQ(t->start(), 3000);
}

// With 200 ms, no point is more than 100 ms from the middle. At 0 and 100 the start and the end
// are within reach too, so this also fixes the priority: the middle wins. The start is 3000 - 100
// = 2900 throughout.
TEST_F(TransitionStateTest, AShortTransitionIsAlwaysCutInItsMiddle) {
    auto t = twoSided(3000, 200);
    TransitionEditState state(project, viewport.get());
    for (double value : {0.0, 10.0, 30.0, 50.0, 70.0, 90.0, 100.0}) {
        state._onProgressChange(value);
        EXPECT_EQ(t->start(), 2900) << "slider at " << value;
        EXPECT_DOUBLE_EQ(state.percentage(), 50);
        EXPECT_EQ(alignment(state), Index::center);
    }
}

// With a gap between the neighbours there are two edges. The cut is measured from L's end, so a
// start of 2500 reads as 50 percent, but at zero the transition belongs wholly to R and must begin
// at 4000. Starting at 3000 would lay it over the gap.
TEST_F(TransitionStateTest, AtZeroPercentTheTransitionStartsAtTheRightNeighbourAcrossAGap) {
    left = image(0, 3000);
    right = image(4000, 3000);
    auto t = transition(2500, 1000, left, right);
    edit(t);
    TransitionEditState state(project, viewport.get());
    EXPECT_DOUBLE_EQ(state.percentage(), 50);
    step([&] { state._onProgressChange(0); });
    EXPECT_EQ(t->start(), 4000) << "R's start, not L's end";
}

// A centred transition takes half its length from either side, so the shorter neighbour sets the
// limit: L has 1000 ms, which allows 2 * 1000 = 2000 and a start of 1000 - 1000 = 0.
TEST_F(TransitionStateTest, TypingALongDurationIntoACentredTransitionFitsItIntoTheShorterNeighbour) {
    left = image(0, 1000);
    right = image(1000, 3000);
    auto t = transition(750, 500, left, right);
    edit(t);
    TransitionEditState state(project, viewport.get());
    ASSERT_EQ(alignment(state), Index::center);

    const ChangeList records = step([&] {
        // The digits of 5000 as they arrive. The transition is resized on the way, but the record
        // must still start from the 750 and 500 that were there before the first digit.
        for (int typed : {5, 50, 500, 5000}) state.onDurationChanged(typed);
        EXPECT_EQ(t->duration(), 2000) << "placed while typing";
        EXPECT_EQ(t->start(), 0);
        EXPECT_EQ(stack.undoCount(), 0u) << "typing records nothing";
        state.onDurationFinished(5000);
    });
    ASSERT_EQ(records.size(), 2u);
    auto pts = record<SlicePtsChange>(records, 0);
    auto length = record<SliceDurationChange>(records, 1);
    ASSERT_TRUE(pts && length);
    EXPECT_EQ(pts->oldValue(), 750);
    EXPECT_EQ(pts->newValue(), 0);
    EXPECT_EQ(length->oldValue(), 500);
    EXPECT_EQ(length->newValue(), 2000);
    EXPECT_EQ(t->start(), 0);
    EXPECT_EQ(t->duration(), 2000);
    EXPECT_EQ(state.shownDuration(), 2000);
    EXPECT_EQ(alignment(state), Index::center);

    // The field now shows the fitted 2000, so finishing at that value is no edit.
    noStep([&] { state.onDurationFinished(2000); });
}

// Placed at the start, the transition lies wholly over R, which is only 400 ms long, so 1000 is
// cut to 400 and the step needs a second record for the length. Placed at the end afterwards, it
// keeps the 400 and starts at 3000 - 400 = 2600; the former length does not come back.
TEST_F(TransitionStateTest, AlignmentsPlaceTheTransitionAndStartShortensItToTheRightNeighbour) {
    left = image(0, 3000);
    right = image(3000, 400);
    auto t = transition(2500, 1000, left, right);
    edit(t);
    TransitionEditState state(project, viewport.get());

    const ChangeList records = step([&] { state._onSelectAlignment(state.alignments().at(Index::start)); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(record<SlicePtsChange>(records, 0));
    EXPECT_TRUE(record<SliceDurationChange>(records, 1));
    EXPECT_EQ(t->start(), 3000);
    EXPECT_EQ(t->duration(), 400);
    EXPECT_EQ(alignment(state), Index::start);

    step([&] { state._onSelectAlignment(state.alignments().at(Index::end)); });
    EXPECT_EQ(t->start(), 2600);
    EXPECT_DOUBLE_EQ(state.percentage(), 100);
    noStep([&] { state._onSelectAlignment(state.alignments().at(Index::end)); });
    // Custom names no position, so there is nothing to move and nothing to record.
    noStep([&] { state._onSelectAlignment(state.alignments().at(Index::custom)); });
    EXPECT_EQ(alignment(state), Index::custom) << "custom only changes what is shown";
    EXPECT_EQ(t->start(), 2600);
}

// Half of 1001 is truncated to 500, which is about 49.95 percent. Because that is not exactly 50,
// the panel shows custom right after centring, and this is the expected result.
TEST_F(TransitionStateTest, CentringAnOddLengthCutsAtTheTruncatedHalfAndThenShowsCustom) {
    auto t = twoSided(3000, 1001);
    TransitionEditState state(project, viewport.get());
    step([&] { state._onSelectAlignment(state.alignments().at(Index::center)); });
    EXPECT_EQ(t->start(), 2500);
    EXPECT_NEAR(state.percentage(), 500 * 100.0 / 1001, 1e-9);
    EXPECT_EQ(alignment(state), Index::custom);
}

TEST_F(TransitionStateTest, TheSideLabelFollowsWhichNeighbourIsSelected) {
    auto t = twoSided(2500, 1000);
    TransitionEditState state(project, viewport.get());
    EXPECT_EQ(state.sideLabel(), LanguageProvider::getTransRight());
    EXPECT_FALSE(state.independent());
    EXPECT_TRUE(state.neighbourNear());
    left->setSelected(true);
    // Selecting a slice alone is no change of the history. This record has the same old and new
    // type, so it alters nothing and serves only to make the panel read the selection again.
    stack.add(std::make_shared<TransitionTypeChange>(t, t->shader(), t->shader())); // any change of the history
    EXPECT_EQ(state.sideLabel(), LanguageProvider::getTransLeft());
}

// The transition covers the last second of L, hence 100 percent, and no slice follows. Moving the
// cut would need a slice on the other side, so slider and alignment must leave it both unmoved and
// unattached.
TEST_F(TransitionStateTest, AnIndependentTransitionAtTheLastSliceCannotAttachAndRecordsNothing) {
    left = image(0, 3000);
    auto t = transition(2000, 1000, left, nullptr);
    edit(t);
    TransitionEditState state(project, viewport.get());
    EXPECT_EQ(state.sideLabel(), LanguageProvider::getTransIndependent());
    EXPECT_TRUE(state.independent());
    EXPECT_FALSE(state.neighbourNear()) << "the alignment list is grey";
    EXPECT_TRUE(left->selected()) << "its neighbour is marked";
    EXPECT_DOUBLE_EQ(state.percentage(), 100);
    for (double value : {0.0, 30.0, 70.0}) noStep([&] { state._onProgressChange(value); });
    noStep([&] { state._onSelectAlignment(state.alignments().at(Index::center)); });
    EXPECT_EQ(t->start(), 2000);
    EXPECT_FALSE(t->rightSlice());

    // A neighbour on no track has no slice to attach to either.
    auto offTrack = imageSlice(0, 3000);
    // Its neighbour was made without being put on a track, so there is no row of slices to search
    // for the next one. The same state is used on: it follows the newly edited transition.
    auto loose = transition(2500, 1000, offTrack, nullptr);
    edit(loose);
    EXPECT_FALSE(state.neighbourNear());
    noStep([&] { state._onProgressChange(20); });
    EXPECT_FALSE(loose->rightSlice());
}

// Moving the slider of an independent transition links it to the slice on its open side, however
// wide the gap; nearness only decides whether the alignment list can be used. The cut is then A's
// end, so 50 percent gives 2000 - 500 = 1500.
TEST_F(TransitionStateTest, TheSliderAttachesAcrossAGapAndTakesTheEdgeFromTheTransitionThere) {
    auto a = image(0, 2000);
    auto b = image(5000, 3000);
    auto atEndOfA = transition(1500, 500, a, nullptr);
    auto t = transition(5000, 1000, nullptr, b);
    edit(t);
    TransitionEditState state(project, viewport.get());
    EXPECT_TRUE(state.independent());
    EXPECT_FALSE(state.neighbourNear()) << "A ends 3 s before B: the alignment list is grey";
    EXPECT_DOUBLE_EQ(state.percentage(), 0);
    EXPECT_EQ(alignment(state), Index::start);

    // The order in the group matters: the transition at A's end is removed first, which frees that
    // edge, then this one is linked to A, and last it is moved.
    const ChangeList records = step([&] { state._onProgressChange(50); });
    ASSERT_EQ(records.size(), 3u);
    auto removal = record<RemoveTransitionChange>(records, 0);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->transition(), atEndOfA);
    EXPECT_TRUE(record<EditTransitionSliceChange>(records, 1));
    EXPECT_TRUE(record<SlicePtsChange>(records, 2));
    EXPECT_EQ(t->leftSlice(), a);
    EXPECT_EQ(t->rightSlice(), b);
    EXPECT_EQ(t->start(), 1500);
    EXPECT_FALSE(project->containsTransition(atEndOfA.get()));
    EXPECT_FALSE(state.independent());

    // One undo brings both transitions back as they were, each linked to its neighbour.
    stack.undo();
    EXPECT_TRUE(project->containsTransition(atEndOfA.get()));
    EXPECT_EQ(atEndOfA->leftSlice(), a);
    EXPECT_EQ(t->leftSlice(), nullptr);
    EXPECT_EQ(t->start(), 5000);
    EXPECT_CONSISTENT(project);
    EXPECT_TRUE(state.independent());
}

// A gap of 1 s is near enough for the alignment list. Placed at the end, the transition finishes
// where A ends: 2000 - 1000 = 1000. A has no transition there yet, so no removal is recorded.
TEST_F(TransitionStateTest, TheAlignmentListAttachesToANearSlice) {
    auto a = image(0, 2000);
    auto b = image(3000, 3000);
    auto t = transition(3000, 1000, nullptr, b);
    edit(t);
    TransitionEditState state(project, viewport.get());
    EXPECT_TRUE(state.neighbourNear()) << "A ends 1 s before B";
    const ChangeList records = step([&] { state._onSelectAlignment(state.alignments().at(Index::end)); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(record<EditTransitionSliceChange>(records, 0));
    EXPECT_EQ(t->leftSlice(), a);
    EXPECT_EQ(t->start(), 1000);
}

TEST_F(TransitionStateTest, ChoosingATypeRecordsItOnceAndAnUnknownTypeShowsItsName) {
    auto t = twoSided(2500, 1000);
    // A name that is not in the type list, as a project may bring along. The panel shows it as it
    // is, instead of a translated label or an empty field.
    t->setShader(QStringLiteral("from_a_file"));
    TransitionEditState state(project, viewport.get());
    ASSERT_TRUE(state.initTransitionItem());
    EXPECT_EQ(state.initTransitionItem()->name, "from_a_file");

    const TransitionItem box = state.items().at(2);
    const ChangeList records = step([&] { state._onSelectTransitionItem(box); });
    auto type = record<TransitionTypeChange>(records);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->oldValue(), "from_a_file");
    EXPECT_EQ(type->newValue(), "clip_box");
    EXPECT_EQ(state.shownType(), "clip_box");
    EXPECT_EQ(state.initTransitionItem()->name, LanguageProvider::getClipBox());
    noStep([&] { state._onSelectTransitionItem(box); });
    // An empty choice in the list is ignored.
    noStep([&] { state._onSelectTransitionItem(std::nullopt); });
}

// Without length the share before the cut would be a division by zero, so it is taken as 50. The
// slider likewise gets 1 division instead of 0, and moving it changes nothing.
TEST_F(TransitionStateTest, ATransitionWithoutLengthCountsAsCutInItsMiddle) {
    auto t = twoSided(3000, 0);
    TransitionEditState state(project, viewport.get());
    EXPECT_DOUBLE_EQ(state.percentage(), 50);
    EXPECT_EQ(alignment(state), Index::center);
    EXPECT_EQ(state.divisions(), 1);
    state._onProgressChange(30);
    EXPECT_DOUBLE_EQ(state.percentage(), 50);
    EXPECT_EQ(t->start(), 3000);

    left = image(7000, 1000);
    // The slice is passed as the right neighbour here, despite the field's name. With a length
    // such a transition would read 0 percent; without one it reads 50 as well.
    auto independent = transition(7000, 0, nullptr, left);
    edit(independent);
    EXPECT_DOUBLE_EQ(state.percentage(), 50);
    EXPECT_EQ(state.slice(), independent) << "the panel follows the edited transition";
}

TEST_F(TransitionStateTest, UndoAndRedoAnywhereAreFollowed) {
    auto t = twoSided(3000, 1000);
    TransitionEditState state(project, viewport.get());
    int redraws = 0;
    state.redraw = [&] { ++redraws; };
    // Added straight to the stack and not through the panel, as another part of the program would
    // do it. The panel has to pick up the new start both from this and from the undo.
    stack.add(std::make_shared<SlicePtsChange>(project, t, 3000, 2500));
    EXPECT_EQ(redraws, 1);
    EXPECT_DOUBLE_EQ(state.percentage(), 50);
    EXPECT_EQ(state.recordedStart(), 2500);
    stack.undo();
    EXPECT_EQ(redraws, 2);
    EXPECT_DOUBLE_EQ(state.percentage(), 0);
    project->previewNotifier.update();
    EXPECT_EQ(redraws, 2) << "the panel-refresh notifier is not followed";
    // A history change again, so the panel does read, but L goes from 0 to 0 and all shown values
    // stay equal.
    stack.add(std::make_shared<SlicePtsChange>(project, left, 0, 0));
    EXPECT_EQ(redraws, 2) << "a read that finds nothing changed draws nothing";
}

} // namespace
} // namespace tressel::test
