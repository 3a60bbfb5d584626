// The timeline's units and rows: conversions, frame floors, row heights, tops and bands.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/widget/track/timeline_units.h"

using namespace tressel;
using namespace tressel::test;

TEST(TimelineUnitsTest, PixelsBecomeTruncatedTimesAndTimesFloorToTheFrameGrid) {
    struct Case {
        double px, pps;
        std::int64_t ms;
    };
    // Truncation goes toward zero on both sides: 10 px is 390.625 ms and gives 390, and -10 px
    // gives -390, not -391.
    for (const Case& c : {Case{10, 25.6, 390}, Case{-10, 25.6, -390}, Case{30, 25.6, 1171}, Case{25.6, 25.6, 1000},
                          Case{0.9, 1000, 0}, Case{-0.9, 1000, 0}}) {
        EXPECT_EQ(px2time(c.px, c.pps), c.ms) << c.px << " px at " << c.pps;
    }
    struct Floor {
        std::int64_t t, floored;
    };
    // The grid is 30 frames a second with each frame's start truncated: 67 lies in frame 2, which
    // starts at 66.67 and gives 66. Flooring twice can therefore step back a frame, as 66 itself
    // gives 33. Negative times go toward zero, so -34 gives -33.
    for (const Floor& f : {Floor{0, 0}, Floor{33, 0}, Floor{34, 33}, Floor{66, 33}, Floor{67, 66}, Floor{99, 66},
                           Floor{100, 100}, Floor{1999, 1966}, Floor{-34, -33}}) {
        EXPECT_EQ(frameFloor(f.t), f.floored) << f.t;
    }
    EXPECT_DOUBLE_EQ(timeToX(1000, 25.6, 5), 20.6);
}

class TimelineRowsTest : public ModelTest {};

TEST_F(TimelineRowsTest, FoldedTracksHaveNoRowAndTheOthersStackByKindAndMainFlag) {
    stack.addGroup({project->addTrack(EditTrackType::video), project->addTrack(EditTrackType::music)});
    auto rows = timelineRows(*project, 0);
    std::vector<int> heights;
    std::vector<double> tops;
    for (const auto& row : rows) {
        heights.push_back(row.height);
        tops.push_back(row.top);
    }
    // video main, video added, image, music main, music added, audio, text
    EXPECT_EQ(heights, (std::vector<int>{40, 34, 34, 34, 30, 34, 34}));
    // With no scroll each top is the sum of the heights above it, such as 40 + 34 = 74.
    EXPECT_EQ(tops, (std::vector<double>{0, 40, 74, 108, 142, 172, 206}));
    EXPECT_EQ(rows[1].track, track(EditTrackType::video, 1));

    // Folding drops the added video row but keeps the main one, so the image row moves up to 40,
    // less the scroll.
    project->setFolded(EditTrackType::video, true);
    rows = timelineRows(*project, 12.5);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].track, track(EditTrackType::video, 0));
    EXPECT_EQ(rows[1].track, track(EditTrackType::image));
    EXPECT_DOUBLE_EQ(rows[1].top, 40 - 12.5);

    // The band begins 2 px below the top and ends at the bottom, excluded.
    const TimelineRow& row = rows[1];
    // Here the top is 27.5 and the bottom 61.5, so 29.5 is inside and 61.5 is not.
    EXPECT_FALSE(row.bandContains(row.top + 1.9));
    EXPECT_TRUE(row.bandContains(row.top + 2));
    EXPECT_TRUE(row.bandContains(row.bottom() - 0.1));
    EXPECT_FALSE(row.bandContains(row.bottom()));
}

TEST(TimelineUnitsTest, TransitionMarksReachKAboveTheCentreAndFourBelow) {
    for (auto [height, k] : {std::pair{40, 13}, std::pair{34, 10}, std::pair{30, 9}}) {
        // The first argument is the row's centre, not its top: a 34 px row gives a band from 90 to
        // 104.
        const MarkBand band = transitionMarkBand(100, height);
        EXPECT_DOUBLE_EQ(band.top, 100 - k) << height;
        EXPECT_DOUBLE_EQ(band.bottom, 104) << height;
    }
}
