// Dragging one slice: snapping to other rows' edges, the vertical limit to rows of its kind,
// and trims that keep to the neighbours, the source and the shortest length.
#include <gtest/gtest.h>

#include "timeline_support.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"

namespace tressel::test {
namespace {

// The helpers below press and move but do not release, so the assertions read the temporary model
// while the slices keep their own values. A test that needs a commit calls release itself.
class MoveTest : public TimelineTest {
protected:
    // The drag distance that moves a start on the frame grid by `ms` (on the grid) after the floors.
    double dxFor(std::int64_t ms) const { return (double(ms) + 1.5) * pps() / 1000; }

    // Presses `slice` in its middle (or at `from`) and moves the pointer by (dx, dy), long
    // enough after the press to be followed. The next press drops the gesture.
    const TempEditModel& dragBy(const EditSlicePtr& slice, double dx, double dy = 0, double from = -1) {
        // The row comes from the project, so the slice must already lie on one.
        const auto row = project->getSliceTrack(slice);
        // A negative `from` stands for the middle, which keeps clear of the zones at both ends,
        // where a press would start a trim instead of a move.
        const double x = from >= 0 ? from : (xOf(slice->start()) + xOf(slice->start() + slice->duration())) / 2;
        const QPointF p(x, rowTop(row) + getTrackHeight(*row) / 2.0);
        press(p);
        move(p + QPointF(dx, dy), 400);
        // This refers to the state's own model and is not a snapshot: the next gesture changes
        // what an earlier caller still holds, so each result has to be checked before the
        // following drag.
        return state->tempModel();
    }
    const TempEditModel& trimLeft(const EditSlicePtr& slice, double dx) { return dragBy(slice, dx, 0, xOf(slice->start())); }
    // One pixel inside the end, so that the press still falls on the slice and in its right zone.
    const TempEditModel& trimRight(const EditSlicePtr& slice, double dx) {
        return dragBy(slice, dx, 0, xOf(slice->start() + slice->duration()) - 1);
    }
};

TEST_F(MoveTest, AMovedStartSnapsToAnotherRowsEdgeWithinTenPixelsOrThirtyMilliseconds) {
    struct Case {
        double scale;
        std::int64_t edge, target, start;
    };
    // At 25.6 px/s ten pixels are 390 ms; at 1440 px/s they are 6 ms and 30 ms reach further.
    const Case cases[] = {{11, 5000, 5366, 5000}, {11, 5000, 5400, 5400}, {24, 5010, 5033, 5010}, {24, 5010, 5066, 5066}};
    // The first pair lies either side of the pixel limit: 366 ms from the edge snaps, 400 ms does
    // not. The second pair does the same for the time limit, with 23 ms and 56 ms.
    for (const Case& c : cases) {
        viewport->setTrackScale(c.scale);
        viewport->setAutoAlign(true);
        // Slices left from the previous case would offer edges of their own to snap to.
        for (const auto& slice : project->allSlices()) project->getSliceTrack(slice)->removeSlice(slice);
        auto ours = put(track(EditTrackType::video), 0, 1000);
        // The edge under test is the image slice's end. 5010 is not on the frame grid, so a
        // snapped start must take the edge itself without being floored to a frame.
        put(track(EditTrackType::image), 3000, c.edge - 3000);
        const TempEditModel& temp = dragBy(ours, dxFor(c.target));
        EXPECT_EQ(temp.tempPts, c.start) << c.scale << " " << c.target;
        EXPECT_EQ(temp.isSnapped, c.start != c.target);
        if (temp.isSnapped) { EXPECT_EQ(temp.snapPts, c.edge); }
    }
}

TEST_F(MoveTest, SnappingPrefersTheFirstOfEqualCandidatesTheLastExactOneAndNoneBeforeZero) {
    viewport->setAutoAlign(true);
    auto ours = put(track(EditTrackType::video), 0, 1000);
    // Two edges 100 ms from 5000, on the image row (first) and the music row.
    auto early = put(track(EditTrackType::image), 3000, 2100);
    // Dragged to 5000, ours would end at 6000, at least 900 ms from any edge. Only its start can
    // snap, and 5100 and 4900 tie for it.
    auto late = put(track(EditTrackType::music), 4900, 3000);
    EXPECT_EQ(dragBy(ours, dxFor(5000)).snapPts, 5100);
    EXPECT_EQ(state->tempModel().tempPts, 5100);

    // Exact candidates: the start on the image row's end, the end on the music row's start; the later wins.
    early->setDuration(2000);
    late->setStart(6000);
    // Nothing was released, so ours still starts at 0 and the same distance leads to 5000 again.
    // tempPts is 5000 whichever candidate wins; only snapPts tells them apart.
    const TempEditModel& exact = dragBy(ours, dxFor(5000));
    EXPECT_EQ(exact.tempPts, 5000);
    EXPECT_EQ(exact.snapPts, 6000);

    // The nearest candidate would start the slice before 0: it is never used.
    early->setStart(2000);
    early->setDuration(900);
    late->setStart(60000);
    ours->setDuration(3000);
    // ours would cover 100 to 3100. Its end is 200 ms from the image slice's end at 2900, within
    // the reach of 390 ms, but aligning the two would put the start at -100.
    const TempEditModel& below = dragBy(ours, dxFor(100));
    EXPECT_FALSE(below.isSnapped);
    EXPECT_EQ(below.tempPts, 100);

    // Snapping off: only the frame floor.
    viewport->setAutoAlign(false);
    late->setStart(5000);
    // One pixel is 39 ms at this scale, so the start is dragged to 5039 and floored to 5033. With
    // snapping on, the music slice's edge at 5000 would be in reach.
    const TempEditModel& off = dragBy(ours, 5000 * pps() / 1000 + 1);
    EXPECT_FALSE(off.isSnapped);
    EXPECT_EQ(off.tempPts, 5033);
}

// The offset is relative to the slice's own row and limited by the first and last row of its kind.
// With rows 40 px apart that allows 0 to 40 from the upper video row and -40 to 0 from the lower
// one.
TEST_F(MoveTest, TheVerticalOffsetKeepsTheSliceAmongTheRowsOfItsKind) {
    auto second = addTrack(EditTrackType::video);
    auto ours = put(track(EditTrackType::video), 0, 2000);
    EXPECT_EQ(dragBy(ours, 0, 200).tempOffsetY, 40) << "over the music rows it stays on the last video row";
    EXPECT_EQ(dragBy(ours, 0, -30).tempOffsetY, 0);
    auto lower = put(second, 4000, 2000);
    // Within the limits the offset follows the pointer exactly and does not jump by whole rows.
    EXPECT_EQ(dragBy(lower, 0, -25).tempOffsetY, -25);
    EXPECT_EQ(dragBy(lower, 0, -100).tempOffsetY, -40);
    auto music = put(track(EditTrackType::music), 0, 2000);
    EXPECT_EQ(dragBy(music, 0, -100).tempOffsetY, 0) << "a kind with one row does not leave it";
}

// The end is fixed, so tempPts + tempDuration equals start + duration in each case. The limits on
// the left outrank the shortest length: the short video ends at 1200 and would need to start at
// 800 to last 400 ms, but its offset of 100 lets it go back only to 900, which leaves 300.
TEST_F(MoveTest, ALeftTrimKeepsItsEndAndStopsAtTheNeighbourTheSourceAndTheShortestLength) {
    auto image = track(EditTrackType::image);
    auto video = track(EditTrackType::video);
    struct Case {
        const char* what;
        EditTrackPtr row;
        // The offset is the amount of source before the slice's start, and so the most a video can
        // grow to the left. A previousEnd of -1 means no previous slice.
        std::int64_t start, duration, offset, previousEnd;
        double dx;
        std::int64_t tempPts, tempDuration;
    };
    // Ten pixels are 390.6 ms here, rounded up to 400, so a drag past the end stops at 8000 - 400
    // = 7600. The distances are worked out once, when the table is built; changing the scale
    // inside the loop would falsify them.
    const Case cases[] = {
        {"grows to the left", image, 5000, 3000, 0, -1, dxFor(-1000), 4000, 4000},
        {"stops at the previous slice's end", image, 5000, 3000, 0, 4500, dxFor(-2000), 4500, 3500},
        {"not before 0", image, 1000, 3000, 0, -1, dxFor(-5000), 0, 4000},
        {"not before the source's beginning", video, 5000, 3000, 1000, -1, dxFor(-3000), 4000, 4000},
        {"keeps at least 10 px, rounded up to frames", image, 5000, 3000, 0, -1, dxFor(7800), 7600, 400},
        {"a short slice at 0 keeps its length", image, 0, 200, 0, -1, 1, 0, 200},
        {"a short slice after another keeps its length", image, 1000, 200, 0, 1000, 1, 1000, 200},
        {"a short video keeps its source start", video, 1000, 200, 100, -1, 1, 900, 300},
    };
    for (const Case& c : cases) {
        for (const auto& slice : project->allSlices()) project->getSliceTrack(slice)->removeSlice(slice);
        if (c.previousEnd >= 0) put(c.row, c.previousEnd - 500, 500);
        auto slice = put(c.row, c.start, c.duration);
        slice->setOffset(c.offset);
        const TempEditModel& temp = trimLeft(slice, c.dx);
        // Makes sure the press hit the left zone, since a press taken as a move would fill the
        // same model with other values.
        ASSERT_EQ(state->touchMode(), TouchMode::left) << c.what;
        EXPECT_EQ(temp.tempPts, c.tempPts) << c.what;
        EXPECT_EQ(temp.tempDuration, c.tempDuration) << c.what;
        EXPECT_EQ(slice->start(), c.start) << "a drag changes only the temporary model";
    }
}

TEST_F(MoveTest, ARightTrimStopsAtTheNextSliceAndTheSourcesEndAndNeverLeavesLessThanAFrame) {
    auto row = [this](EditTrackType type) { return track(type); };
    auto video = std::make_shared<EditVideoSlice>(5000, MediaInfo(0, 10'000'000, 320, 240, 2, 0), "/m/a.mp4", 0);
    // The source ends at 10000, so from offset 2000 the slice can last 8000 ms at most.
    video->setOffset(2000);
    auto noInfo = std::make_shared<EditVideoSlice>(3000, std::nullopt, "/m/gone.mp4", 0);
    auto music = std::make_shared<EditMusicSlice>(500, "/m/gone.mp3", 0);
    auto sticker = EditGifSlice::create(1000, 40, 40, "spark", "/s/spark.gif", 0, 2500, 500);
    auto nearEnd = std::make_shared<EditVideoSlice>(20, MediaInfo(0, 10'000'000, 320, 240, 2, 0), "/m/a.mp4", 0);
    // What is left of the source is exactly the slice's 20 ms, less than one frame.
    nearEnd->setOffset(9980);
    struct Case {
        const char* what;
        // Null makes the loop put a plain slice on the row, from 1000 to 4000.
        EditSlicePtr slice;
        EditTrackType type;
        double dx;
        std::int64_t nextStart; // -1: none
        std::int64_t tempDuration;
    };
    const Case cases[] = {
        {"a video stops at its source's end", video, EditTrackType::video, dxFor(20000), -1, 8000},
        {"a video without media stays as long as it is", noInfo, EditTrackType::video, dxFor(5000), -1, 3000},
        {"sound without media reaches 1 s", music, EditTrackType::music, dxFor(5000), -1, 1000},
        {"a sticker stops at its animation's end", sticker, EditTrackType::image, dxFor(5000), -1, 2000},
        {"stops at the next slice, even one it overlaps", nullptr, EditTrackType::text, dxFor(5000), 2000, 1000},
        {"the shortest length", nullptr, EditTrackType::text, dxFor(-10000), -1, 400},
        {"a slice at the same start: the length stays", nullptr, EditTrackType::text, dxFor(1000), 1000, 3000},
        {"a source ending within a frame: the length stays", nearEnd, EditTrackType::video, dxFor(1000), -1, 20},
    };
    for (const Case& c : cases) {
        for (const auto& slice : project->allSlices()) project->getSliceTrack(slice)->removeSlice(slice);
        EditSlicePtr slice = c.slice;
        if (!slice) {
            slice = put(row(c.type), 1000, 3000);
        } else {
            row(c.type)->addEditSlice(slice);
        }
        if (c.nextStart >= 0) put(row(c.type), c.nextStart, 4000);
        // This slice is about half a pixel wide, so a press one pixel before its end lands just
        // left of its start. Being selected lets it take a press slightly outside its edges.
        slice->setSelected(c.slice == nearEnd);
        const TempEditModel& temp = trimRight(slice, c.dx);
        ASSERT_EQ(state->touchMode(), c.slice == nearEnd ? TouchMode::left : TouchMode::right) << c.what;
        if (c.slice == nearEnd) {
            // 20 ms are less than a pixel: the slice can only be taken by its left zone.
            state->_moveRightBar(c.dx);
        }
        EXPECT_EQ(temp.tempDuration, c.tempDuration) << c.what;
    }
}

TEST_F(MoveTest, ATrimCommitsItsOffsetStartAndLengthInOneStepAndTheTransitionsFollow) {
    auto video = track(EditTrackType::video);
    auto left = put(video, 0, 4000);
    auto ours = put(video, 6000, 4000);
    ours->setOffset(3000);
    // One-sided and placed at the start of ours, so it has to follow when a trim moves that start.
    auto fade = join(nullptr, ours, 1000, 6000);
    names = {{ours.get(), "ours"}, {fade.get(), "fade"}};
    trimLeft(ours, dxFor(-1000));
    // The start and the offset both go back by 1000, so what was visible before keeps its place in
    // time, and the end stays at 10000.
    expectStep([&] { release(at(video, 5000)); });
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"offset ours 3000->2000", "start ours 6000->5000",
                                                              "length ours 4000->5000", "start fade 6000->5000"}));
    EXPECT_EQ(left->start(), 0) << "a trim moves no other slice";

    // The end goes from 10000 to 8000 while the start stays, so neither the offset nor the fade
    // gets a record.
    trimRight(ours, dxFor(-2000));
    expectStep([&] { release(at(video, 8000)); });
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"length ours 5000->3000"}));

    // A trim that ends where it began records nothing.
    trimRight(ours, 0.5);
    expectNoStep([&] { release(at(video, 8000)); });
}

} // namespace
} // namespace tressel::test
