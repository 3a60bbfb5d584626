// Transition slices: their window, progress and aspect, filter attachment, the neighbour
// links, and the transition rule of their neighbours.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/view_model/edit_transition_slice.h"

namespace tressel::test {
namespace {

// Places transitions around probe slices, moves the time with updateGraphicsVisible, and reads
// back visibility, shader constants and filter state. The first two arguments of create act as
// length and start, which with the neighbours decide the window. Most tests work on a transition
// alone; the last one adds it to a project to check lookup and removal. Because neighbours are
// held weakly, each test keeps its slices in local variables for as long as the links matter.
class TransitionTest : public ModelTest {};

TEST_F(TransitionTest, OneSidedWindowAndProgress) {
    auto slice = probe(EditSliceType::video, 3000, 5000);
    auto transition = EditTransitionSlice::create(2000, 3000, "clip_box", QSizeF(1280, 720), nullptr, slice);
    // The window includes its start and excludes its end: 3000 plus a length of 2000 makes 4999
    // the last visible millisecond.
    const std::pair<std::int64_t, bool> cases[] = {{2999, false}, {3000, true}, {4999, true}, {5000, false}};
    for (const auto& [t, visible] : cases) {
        transition->updateGraphicsVisible(t);
        EXPECT_EQ(transition->gsItem()->isVisible(), visible) << "at " << t;
    }
    transition->updateGraphicsVisible(4000);
    // 1000 ms into a length of 2000 is one half.
    EXPECT_FLOAT_EQ(transition->constants().progress, 0.5f);
    EXPECT_FLOAT_EQ(transition->constants().aspect, 1280.0f / 720.0f);
    EXPECT_FALSE(transition->gsItem()->isSelectable());
    EXPECT_FALSE(transition->gsItem()->isHoverable());
}

TEST_F(TransitionTest, TwoSidedWindowSpansTheGap) {
    auto left = probe(EditSliceType::video, 0, 5000);
    auto right = probe(EditSliceType::video, 5500, 3000);
    auto transition = EditTransitionSlice::create(2000, 4000, "clip_box", QSizeF(1280, 720), left, right);
    // The left slice ends at 5000 and the right one starts at 5500. The gap of 500 is added to the
    // length of 2000, so the window runs from 4000 up to 6500.
    EXPECT_EQ(transition->dTime(), 500);
    transition->updateGraphicsVisible(6499);
    EXPECT_TRUE(transition->gsItem()->isVisible());
    transition->updateGraphicsVisible(6250);
    // Progress divides by the transition's own length, not by the widened window: 2250 / 2000 =
    // 1.125. It can therefore exceed 1 while the transition is still visible.
    EXPECT_FLOAT_EQ(transition->constants().progress, 1.125f);
    transition->updateGraphicsVisible(6500);
    EXPECT_FALSE(transition->gsItem()->isVisible());

    // Without a live right neighbour the window is the transition's own length.
    right.reset();
    // With the gap gone the window ends at 6000, so 6250, visible a moment ago, is now outside and
    // 5999 is the last moment inside.
    EXPECT_EQ(transition->dTime(), 0);
    transition->updateGraphicsVisible(6250);
    EXPECT_FALSE(transition->gsItem()->isVisible());
    transition->updateGraphicsVisible(5999);
    EXPECT_TRUE(transition->gsItem()->isVisible());
}

TEST_F(TransitionTest, ZeroLengthCountsAsFinished) {
    auto transition = EditTransitionSlice::create(0, 1000, "clip_box", QSizeF(1280, 720));
    // A length of zero cannot serve as a divisor, so progress is defined as 1, even at the very
    // start.
    EXPECT_FLOAT_EQ(transition->constantsAt(1000).progress, 1.0f);
    transition->updateGraphicsVisible(1000);
    // The window is empty, so the start time itself is already outside it.
    EXPECT_FALSE(transition->gsItem()->isVisible());
}

TEST_F(TransitionTest, FiltersAttachOnlyWhileOnScreen) {
    auto slice = probe(EditSliceType::image, 0, 5000);
    auto transition = EditTransitionSlice::create(1000, 0, "clip_box", QSizeF(1280, 720), nullptr, slice);
    // Creation alone attaches nothing; the first update inside the window does.
    EXPECT_FALSE(transition->filtersAttached());
    transition->updateGraphicsVisible(100);
    EXPECT_TRUE(transition->filtersAttached());
    // A second update inside the window must leave the filters attached while progress moves on to
    // 200 / 1000.
    transition->updateGraphicsVisible(200);
    EXPECT_TRUE(transition->filtersAttached());
    EXPECT_FLOAT_EQ(transition->constants().progress, 0.2f);
    transition->updateGraphicsVisible(1500);
    EXPECT_FALSE(transition->filtersAttached());
    // At 1500 the plain quotient would be 1.5, so the old 0.2 shows that the update left the
    // constants alone.
    EXPECT_FLOAT_EQ(transition->constants().progress, 0.2f); // hidden: nothing written
}

TEST_F(TransitionTest, NeighboursLinkBothWaysAndMove) {
    auto a = probe(EditSliceType::video, 0, 2000);
    auto b = probe(EditSliceType::video, 2000, 2000);
    auto c = probe(EditSliceType::video, 4000, 2000);
    auto transition = EditTransitionSlice::create(1000, 1500, "clip_box", QSizeF(1280, 720), a, b);
    // Creating the transition is enough to set the links on both neighbours.
    EXPECT_EQ(a->rightTransition(), transition);
    EXPECT_EQ(b->leftTransition(), transition);
    EXPECT_EQ(transition->gsItem()->z(), a->gsItem()->z()); // drawn at the left neighbour's layer

    transition->setLeftSlice(c);
    // The former neighbour must lose its link, or two slices would claim the same transition on
    // their right.
    EXPECT_EQ(a->rightTransition(), nullptr);
    EXPECT_EQ(c->rightTransition(), transition);
    EXPECT_EQ(transition->leftSlice(), c);

    transition->setLeftSlice(c); // same slice: the link stays
    EXPECT_EQ(c->rightTransition(), transition);

    // Passing null clears this side on both ends.
    transition->setRightSlice(nullptr);
    EXPECT_EQ(b->leftTransition(), nullptr);
    EXPECT_EQ(transition->rightSlice(), nullptr);

    // The transition holds its neighbours weakly.
    std::weak_ptr<EditSlice> watch = c;
    c.reset();
    EXPECT_TRUE(watch.expired());
    // After its slice has died, the getter answers null.
    EXPECT_EQ(transition->leftSlice(), nullptr);
}

TEST_F(TransitionTest, ProjectRemovalHidesIt) {
    auto slice = probe(EditSliceType::video, 0, 5000);
    track(EditTrackType::video)->addEditSlice(slice);
    auto transition = EditTransitionSlice::create(1000, 0, "clip_box", project->gsScene()->size(), nullptr, slice);
    project->addTransitionItem(transition);
    // Added twice on purpose: the project must keep a single entry.
    project->addTransitionItem(transition);
    EXPECT_EQ(project->transitions.size(), 1u);
    EXPECT_EQ(project->getTransitionByRightSlice(slice), transition);
    // The slice is the right neighbour here, so a search by left slice must not find it.
    EXPECT_EQ(project->getTransitionByLeftSlice(slice), nullptr);
    // This transition has no left neighbour, and a search for null must still not match that empty
    // side.
    EXPECT_EQ(project->getTransitionByLeftSlice(nullptr), nullptr);
    transition->updateGraphicsVisible(10);
    // Visible and attached first, so that the removal has something to undo. The local pointer
    // keeps the transition alive for the checks afterwards.
    ASSERT_TRUE(transition->filtersAttached());
    project->removeTransitionItem(transition);
    EXPECT_FALSE(transition->gsItem()->isVisible());
    EXPECT_FALSE(transition->filtersAttached());
    EXPECT_FALSE(inScene(*project, *transition));
    EXPECT_CONSISTENT(project);
}

} // namespace
} // namespace tressel::test
