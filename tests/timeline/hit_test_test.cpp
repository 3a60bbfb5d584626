// What lies under a point of the timeline: slices in their rows' bands, the grown hit area of
// selected slices, the trim zones, the transition marks, and rows found by height.
#include <gtest/gtest.h>

#include "timeline_support.h"

namespace tressel::test {
namespace {

// Puts slices and transitions on known rows and asks the timeline's state what lies at given
// points, mostly through tables of points on both sides of a limit. Slice lookup comes first: a
// press builds on it to choose between trimming and moving, and the transition lookup takes the
// slice it found as input. The remaining tests cover the time at which a transition sits and the
// row chosen for a given kind and height. Most limits include their lower edge and exclude their
// upper one.
class TimelineHitTest : public TimelineTest {};

TEST_F(TimelineHitTest, SlicesTakeThePointerInTheirRowBandAndSelectedOnesSevenPixelsBeyondTheirEdges) {
    auto video = track(EditTrackType::video);
    auto image = track(EditTrackType::image);
    auto a = put(video, 1000, 2000);
    auto b = put(image, 1000, 2000);
    struct Case {
        const char* what;
        QPointF p;
        bool selectA;
        EditSlicePtr hit;
    };
    // The first row is 40 px high and its band runs from 2 up to but not including 40; the next
    // row starts at 40, so its band begins at 42. In time a slice covers its start but not its
    // end, and selection widens that range by 7 px on both sides with the same rule.
    const Case cases[] = {
        {"band top", {xOf(2000), 2}, false, a},
        {"above the band", {xOf(2000), 1.9}, false, nullptr},
        {"band bottom", {xOf(2000), 39.9}, false, a},
        {"between rows", {xOf(2000), 40}, false, nullptr},
        {"next row's band", {xOf(2000), 42}, false, b},
        {"start", {xOf(1000), 20}, false, a},
        {"before the start", {xOf(1000) - 0.1, 20}, false, nullptr},
        {"end, excluded", {xOf(3000), 20}, false, nullptr},
        {"selected: 7 px before", {xOf(1000) - 7, 20}, true, a},
        {"selected: beyond 7 px", {xOf(1000) - 7.1, 20}, true, nullptr},
        {"selected: just under 7 px after", {xOf(3000) + 6.9, 20}, true, a},
        {"selected: 7 px after", {xOf(3000) + 7, 20}, true, nullptr},
    };
    for (const Case& c : cases) {
        // Set for each case, because selection alone changes the width of the hit area.
        a->setSelected(c.selectA);
        EXPECT_EQ(state->_findSliceAtPos(c.p), c.hit) << c.what;
    }
    state->_findSliceAtPos({xOf(2000), 50});
    // The lookup also stores the centre of the row it hit: the image row starts at 40 and is 34 px
    // high.
    EXPECT_DOUBLE_EQ(state->clickRowCenterY(), 40 + 17);

    // A folded track has no row: the rows below move up into its place.
    auto second = addTrack(EditTrackType::video);
    // The added video row takes the place at 40 and pushes the image row down to 74, so the same
    // point now finds this slice instead of b.
    auto hidden = put(second, 1000, 2000);
    EXPECT_EQ(state->_findSliceAtPos({xOf(2000), 50}), hidden);
    // Folding hides the added video row but keeps the first one, which is why the image row
    // returns to 40 and not to 0.
    project->setFolded(EditTrackType::video, true);
    EXPECT_EQ(state->_findSliceAtPos({xOf(2000), 50}), b);

    // The scroll offsets shift the content under the view.
    project->setFolded(EditTrackType::video, false);
    viewport->setOffsetX(xOf(1000));
    viewport->setOffsetY(40);
    // The view point (1, 10) becomes content y 10 + 40 = 50 and an x just past 1000 ms, which is
    // inside the slice on the second row.
    EXPECT_EQ(state->_findSliceAtPos({1, 10}), hidden);
}

TEST_F(TimelineHitTest, APressTrimsInTheSevenPixelZonesAtTheEdgesAndTheLeftZoneWinsOnANarrowSlice) {
    auto video = track(EditTrackType::video);
    auto wide = put(video, 2000, 2000);   // 51.2 px
    auto narrow = put(video, 6000, 500);  // 12.8 px
    struct Case {
        const char* what;
        EditSlicePtr slice;
        double x; // from the slice's start on screen
        bool selected;
        TouchMode mode;
    };
    const double w = xOf(4000) - xOf(2000);
    const double n = xOf(6500) - xOf(6000);
    // On the narrow slice of 12.8 px the left zone reaches to 7 and the right one starts at 5.8.
    // Both 6.5 and the middle at 6.4 lie in the overlap and trim the left edge; 7.5 is past the
    // left zone and trims the right.
    const Case cases[] = {
        {"start", wide, 0, false, TouchMode::left},
        {"7 px in", wide, 7, false, TouchMode::left},
        {"beyond the left zone", wide, 7.1, false, TouchMode::center},
        {"beyond the right zone", wide, w - 7.1, false, TouchMode::center},
        {"7 px before the end", wide, w - 7, false, TouchMode::right},
        {"selected, 7 px before the start", wide, -7, true, TouchMode::left},
        {"selected, just under 7 px after the end", wide, w + 6.9, true, TouchMode::right},
        {"narrow: the zones overlap", narrow, 6.5, false, TouchMode::left},
        {"narrow: right of the left zone", narrow, 7.5, false, TouchMode::right},
        {"narrow: its middle", narrow, n / 2, false, TouchMode::left},
    };
    for (const Case& c : cases) {
        // Clears the selection left by the previous case, which would otherwise widen a hit area
        // and move the zones' outer limits.
        project->unSelectedAll();
        c.slice->setSelected(c.selected);
        press({xOf(c.slice->start()) + c.x, 20});
        EXPECT_EQ(state->touchSlice(), c.slice) << c.what;
        EXPECT_EQ(state->touchMode(), c.mode) << c.what;
        // Ends the gesture, so that the next case starts with a fresh press.
        release({xOf(c.slice->start()) + c.x, 20});
    }
}

TEST_F(TimelineHitTest, TransitionMarksAreHitOnlyInTheirBandInRowsOfEveryHeight) {
    auto addedVideo = addTrack(EditTrackType::video);
    auto addedImage = addTrack(EditTrackType::image);
    // The rows differ in height, and the mark's band is derived from the height, so one row would
    // not prove the formula.
    for (const auto& row : {track(EditTrackType::video), addedVideo, addedImage}) {
        project->unSelectedAll();
        auto a = put(row, 0, 4000);
        auto b = put(row, 4000, 4000);
        auto t = join(a, b, 2000, 3000);
        const int h = getTrackHeight(*row);
        // The band reaches further up than down. For 40 px, 40 / 2.4 rounds to 17 and k is 13, so
        // it covers 7 up to 24; for 34 px, k is 14 - 4 = 10. Below the centre it is 4 px in both
        // cases.
        const double k = std::lround(h / 2.4) - 4;
        const double centre = rowTop(row) + h / 2.0;
        struct Case {
            double x, y;
            bool hit;
        };
        const Case cases[] = {
            {xOf(3500), centre - k, true},       {xOf(3500), centre - k - 0.1, false},
            {xOf(3500), centre + 3.9, true},     {xOf(3500), centre + 4, false},
            {xOf(3000), centre, true},           {xOf(3000) - 0.1, centre, false},
            {xOf(4500), centre, true},           {xOf(5000) - 0.1, centre, true},
            {xOf(5000), centre, false},
        };
        for (const Case& c : cases) {
            // Points before 4000 ms find a and later ones find b, so the mark must be reachable
            // from either joined slice.
            const auto slice = state->_findSliceAtPos({c.x, c.y});
            ASSERT_TRUE(slice) << h << " " << c.x << "," << c.y;
            EXPECT_EQ(state->_findClickTransition(slice, {c.x, c.y}), c.hit ? t : nullptr)
                << "row of " << h << " at " << c.x << "," << c.y;
        }
    }
    // Without a slice, or with one that has no transition, the answer is null.
    EXPECT_EQ(state->_findClickTransition(nullptr, {1, 1}), nullptr);
    EXPECT_EQ(state->_findClickTransition(probe(EditSliceType::video, 0, 100), {1, 1}), nullptr);
}

TEST_F(TimelineHitTest, ATransitionsTimeFollowsItsNeighbours) {
    auto video = track(EditTrackType::video);
    auto left = put(video, 0, 4000);
    auto right = put(video, 5000, 3000);
    auto both = EditTransitionSlice::create(2000, 3000, "clip_banding", {1280, 720}, left, right);
    EXPECT_EQ(state->_getTransitionPts(*both), 3000);
    // The stored start of 1234 is deliberately unlike the answer: with only a right neighbour, the
    // time is that slice's start.
    auto atStart = EditTransitionSlice::create(1500, 1234, "clip_banding", {1280, 720}, nullptr, right);
    EXPECT_EQ(state->_getTransitionPts(*atStart), 5000);
    auto other = put(video, 9000, 1000);
    auto atEnd = EditTransitionSlice::create(400, 1234, "clip_banding", {1280, 720}, other, nullptr);
    // With only a left neighbour the transition ends where that slice ends: 9000 + 1000 - 400 =
    // 9600.
    EXPECT_EQ(state->_getTransitionPts(*atEnd), 9600);
    auto alone = EditTransitionSlice::create(1500, 777, "clip_banding", {1280, 720});
    // With no neighbour to follow, the stored start is used as it is.
    EXPECT_EQ(state->_getTransitionPts(*alone), 777);
}

TEST_F(TimelineHitTest, TheTargetRowIsTheLastOfItsKindAtOrAboveTheHeightElseTheFirst) {
    auto v1 = track(EditTrackType::video);
    auto v2 = addTrack(EditTrackType::video);
    auto m1 = track(EditTrackType::music);
    auto m2 = addTrack(EditTrackType::music);
    // Rows: video 0 and 40, image 74, music 108 and 142, audio 172, text 206.
    struct Case {
        EditTrackType kind;
        double y;
        EditTrackPtr row;
    };
    // A row's top belongs to the row itself, so 40 gives the second video row and 39.9 the first.
    // Heights above or far below all rows of a kind still find one; null is left for a kind that
    // has no row.
    const Case cases[] = {
        {EditTrackType::video, -5, v1},  {EditTrackType::video, 0, v1},   {EditTrackType::video, 39.9, v1},
        {EditTrackType::video, 40, v2},  {EditTrackType::video, 500, v2}, {EditTrackType::music, 0, m1},
        {EditTrackType::music, 141, m1}, {EditTrackType::music, 142, m2}, {EditTrackType::unknow, 10, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(state->_getTargetTrack(c.kind, c.y), c.row) << int(c.kind) << " " << c.y;
    project->setFolded(EditTrackType::music, true);
    // The second music row would start at 142, but folded it can't be a target, so 150 falls back
    // to the first.
    EXPECT_EQ(state->_getTargetTrack(EditTrackType::music, 150), m1);
}

} // namespace
} // namespace tressel::test
