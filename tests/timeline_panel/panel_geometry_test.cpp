// The panel's and the ruler's arithmetic as tables: content size, zoom steps, the scroll
// targets of zoom and playback, a drag of the panel, the ruler's ticks and labels at three
// zoom levels, and the times a tap and a drag on the ruler seek to.
#include <gtest/gtest.h>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/ruler_geometry.h"
#include "tressel/ui/widget/track/track_panel_geometry.h"

namespace tressel::test {
namespace {

using namespace track_panel;

EditTrackList mainTracks() {
    EditTrackList tracks;
    for (auto type : {EditTrackType::video, EditTrackType::image, EditTrackType::music, EditTrackType::audio,
                      EditTrackType::text})
        tracks.push_back(std::make_shared<EditTrack>(true, nullptr, type));
    return tracks;
}

TEST(PanelGeometry, ContentHeightCountsUnfoldedTracksByKindWhetherMainOrAdded) {
    EditTrackList tracks = mainTracks();
    EXPECT_EQ(contentHeight(tracks), 176); // 40 + 4 x 34
    auto added = std::make_shared<EditTrack>(false, nullptr, EditTrackType::video);
    tracks.insert(tracks.begin() + 1, added);
    EXPECT_EQ(contentHeight(tracks), 216); // the added row is 34 high, the content grows by 40
    auto addedText = std::make_shared<EditTrack>(false, nullptr, EditTrackType::text);
    tracks.push_back(addedText);
    EXPECT_EQ(contentHeight(tracks), 250);
    added->folded = true;
    addedText->folded = true;
    EXPECT_EQ(contentHeight(tracks), 176);
}

TEST(PanelGeometry, ContentWidthLeavesTrailingSpaceAndNeverAnEmptyRange) {
    struct Case {
        std::int64_t duration;
        double pps, visible, width;
        int range;
    };
    for (const Case& c : {
             Case{0, 25.6, 1000, 1001, 1},         // empty project: one pixel to scroll
             Case{10000, 25.6, 1000, 1001, 1},      // 256 + 128 is less than the view
             Case{60000, 25.6, 1000, 1664, 664},    // 1536 + 128
             Case{60010, 25.6, 1000, 1664.256, 665}, // a fraction of a pixel can still be reached
             Case{60000, 1440, 1000, 86528, 85528},
         }) {
        SCOPED_TRACE(c.duration);
        EXPECT_DOUBLE_EQ(contentWidth(c.duration, c.pps, c.visible), c.width);
        EXPECT_EQ(scrollRange(c.width, c.visible), c.range);
    }
    EXPECT_EQ(scrollRange(100, 300), 0);
}

TEST(PanelGeometry, ZoomStepsOneLevelAgainstTheWheelAndStaysInRange) {
    struct Case {
        double level, dy, next;
    };
    for (const Case& c : {Case{11, 50, 10}, Case{11, -50, 12}, Case{0, 50, 0}, Case{24, -50, 24}, Case{23.5, -50, 24},
                          Case{11, 0, 11}}) {
        EXPECT_EQ(zoomStep(c.level, c.dy), c.next) << c.level << " " << c.dy;
    }
    // A notch away from the user (angle +120) is an upward step and zooms in.
    EXPECT_EQ(wheelDeltaY(120), -50);
    EXPECT_EQ(wheelDeltaY(-240), 100);
}

TEST(PanelGeometry, ZoomCentresThePlayheadWithinTheRange) {
    struct Case {
        std::int64_t pts, duration;
        double target;
    };
    // 25.6 px/s, a view 1000 wide: content 1664 for a minute, range 664.
    for (const Case& c : {Case{30000, 60000, 768 - 500}, Case{0, 60000, 0}, Case{10000, 60000, 0},
                          Case{60000, 60000, 664}, Case{5000, 0, 0}}) {
        EXPECT_DOUBLE_EQ(centreTarget(c.pts, c.duration, 25.6, 1000), c.target) << c.pts;
    }
}

TEST(PanelGeometry, FollowingPagesThePlayheadToTheLeftEdgeAndStopsAtTheEnd) {
    // Visible at the position: nothing to do, both edges included.
    EXPECT_FALSE(followTarget(20000, 60000, 25.6, 0, 1000).has_value());
    EXPECT_FALSE(followTarget(0, 60000, 25.6, 0, 1000).has_value());
    EXPECT_FALSE(followTarget(39062, 120000, 25.6, 0, 1000).has_value()); // x = 999.99
    // Right of the view: the playhead lands on the left edge.
    EXPECT_DOUBLE_EQ(*followTarget(40000, 120000, 25.6, 0, 1000), 1024);
    // Left of it (a seek back): the same rule.
    EXPECT_DOUBLE_EQ(*followTarget(10000, 120000, 25.6, 2000, 1000), 256);
    // Near the end the jump stops at the end of the range: 3072 + 128 - 1000.
    EXPECT_DOUBLE_EQ(*followTarget(110000, 120000, 25.6, 0, 1000), 2200);
}

TEST(PanelGeometry, ThePanelDragMovesTheContentWithThePointerPerAxis) {
    const QPointF range(500, 40);
    EXPECT_EQ(panTarget({100, 10}, {30, -5}, range), QPointF(70, 15));
    EXPECT_EQ(panTarget({100, 10}, {200, 0}, range), QPointF(0, 10));
    EXPECT_EQ(panTarget({100, 10}, {-600, 30}, range), QPointF(500, 0));
    EXPECT_EQ(panTarget({100, 10}, {0, -90}, range), QPointF(100, 40));
    // Without a range an axis cannot move.
    EXPECT_EQ(panTarget({0, 0}, {-30, -30}, QPointF(0, 0)), QPointF(0, 0));
}

ruler::RulerGrid gridAt(double level, double offsetX = 0) {
    TrackViewportModel model;
    model.setTrackScale(level);
    return {offsetX, model.framesPerMinorTick(), model.pixelsPerMinorTick(), model.minorTicksPerMajor()};
}

TEST(RulerGeometry, TicksAndLabelsFollowTheGridAtThreeLevels) {
    struct Expected {
        double x;
        bool major;
        const char* label;
    };
    struct Case {
        double level, offsetX, width;
        std::vector<Expected> ticks; // a selection, by position in the list
        std::vector<std::size_t> at;
        std::size_t count;
    };
    const std::vector<Case> cases{
        // Level 11: 48 px a tick of 56.25 frames, every eighth labelled, 15 s apart.
        {11, 0, 800, {{0, true, "00,00"}, {48, false, ""}, {384, true, "00:00:15,00"}, {768, true, "00:00:30,00"}},
         {0, 1, 8, 16}, 17},
        // Scrolled by 100 px: tick 2 (at -4) is skipped, tick 3 comes first; the labels keep
        // their times.
        {11, 100, 800, {{44, false, ""}, {284, true, "00:00:15,00"}}, {0, 5}, 16},
        // Level 24: 48 px a frame, every fifth tick labelled.
        {24, 0, 300, {{0, true, "00,00"}, {240, true, "00:00:00,05"}}, {0, 5}, 7},
        // Level 0: 40 px for 67500 frames, labels five hours apart.
        {0, 0, 320, {{320, true, "05:00:00,00"}}, {8}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::vector<ruler::RulerTick> ticks = ruler::rulerTicks(gridAt(c.level, c.offsetX), c.width);
        ASSERT_EQ(ticks.size(), c.count);
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            const ruler::RulerTick& tick = ticks.at(c.at[i]);
            EXPECT_DOUBLE_EQ(tick.x, c.ticks[i].x);
            EXPECT_EQ(tick.major, c.ticks[i].major);
            EXPECT_EQ(tick.label, QString::fromUtf8(c.ticks[i].label));
        }
        for (const auto& tick : ticks) {
            EXPECT_GE(tick.x, 0);
            EXPECT_LE(tick.x, c.width); // the tick on the right edge is drawn too
        }
    }
}

TEST(RulerGeometry, OnlyTheOriginLabelIsKeptInsideTheRuler) {
    const auto ticks = ruler::rulerTicks(gridAt(11), 800);
    EXPECT_DOUBLE_EQ(ruler::labelLeft(ticks[0], 30), 0);
    EXPECT_DOUBLE_EQ(ruler::labelLeft(ticks[8], 60), 384 - 30);
    // Scrolled so that a later label reaches past the left edge: it is cut, not moved.
    const auto scrolled = ruler::rulerTicks(gridAt(11, 380), 800);
    ASSERT_EQ(scrolled.front().index, 8);
    EXPECT_DOUBLE_EQ(ruler::labelLeft(scrolled.front(), 60), 4 - 30);
}

TEST(RulerGeometry, ThePlayheadMarkerPointsAtThePlayPositionOnTheBottomEdge) {
    const ruler::RulerGrid grid = gridAt(11, 100);
    EXPECT_DOUBLE_EQ(ruler::playheadX(15000, grid), 384 - 100);
    const QPolygonF marker = ruler::playheadMarker(50, 40);
    ASSERT_EQ(marker.size(), 5);
    EXPECT_EQ(marker[0], QPointF(50, 40));
    EXPECT_EQ(marker.boundingRect(), QRectF(44, 23, 12, 17));
}

TEST(RulerGeometry, RulerXBecomesTheNearestFrameThenTheNearestMillisecond) {
    const ruler::RulerGrid fine = gridAt(24); // one frame every 48 px
    struct Case {
        double x;
        std::int64_t ms;
    };
    for (const Case& c : {Case{0, 0}, Case{48, 33}, Case{96, 67}, Case{144, 100}, Case{71, 33}, Case{73, 67},
                          Case{-30, -33}}) {
        EXPECT_EQ(ruler::timeAtX(c.x, fine), c.ms) << c.x;
    }
    // Scrolled: the offset counts in.
    EXPECT_EQ(ruler::timeAtX(0, gridAt(24, 96)), 67);
    // Level 11: 48 px are 56.25 frames, 1875 ms.
    EXPECT_EQ(ruler::timeAtX(48, gridAt(11)), 1867);
}

TEST(RulerGeometry, ATapSeeksWithinTheProjectOnly) {
    const ruler::RulerGrid grid = gridAt(24);
    EXPECT_EQ(ruler::tapTime(96, grid, 1000), 67);
    EXPECT_EQ(ruler::tapTime(-30, grid, 1000), 0); // left of the origin: the origin
    EXPECT_EQ(ruler::tapTime(48 * 30, grid, 1000), 1000);
    EXPECT_FALSE(ruler::tapTime(48 * 31, grid, 1000).has_value()); // past the end: nothing
    // An empty project: only a tap whose time rounds to 0 seeks.
    EXPECT_EQ(ruler::tapTime(20, grid, 0), 0);
    EXPECT_FALSE(ruler::tapTime(30, grid, 0).has_value());
}

TEST(RulerGeometry, ADragSeeksClampedAndScrollsOncePerMoveNearTheEnds) {
    const double width = 1000;
    struct Case {
        double x, offsetX;
        double scroll;
        std::int64_t ms;
    };
    // Level 24 (48 px a frame), a project of 5 s.
    for (const Case& c : {
             Case{480, 0, 0, 333},          // frame 10
             Case{-200, 0, 0, 0},           // left of the ruler at the origin: no scroll back
             Case{20, 480, -48, 333},       // near the left end, scrolled: 20 - 24 + 480 = frame 9.9
             Case{990, 0, 48, 700},         // near the right end: 990 + 24 = frame 21.1
             Case{5000, 0, 48, 700},        // beyond it: clamped to the ruler, then ahead
             Case{5000, 240000, 48, 5000},  // past the project's end: on the end
         }) {
        SCOPED_TRACE(c.x);
        const auto pan = ruler::panUpdate(c.x, width, gridAt(24, c.offsetX), 5000);
        ASSERT_TRUE(pan.has_value());
        EXPECT_EQ(pan->scroll, c.scroll);
        EXPECT_EQ(pan->time, c.ms);
    }
    EXPECT_FALSE(ruler::panUpdate(480, width, gridAt(24), 0).has_value()); // no drags on an empty project
}

} // namespace
} // namespace tressel::test
