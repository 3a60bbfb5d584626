// The ripple placement: where a slice put on a row lands and how far the later slices are
// pushed, at the default scale (a window of 30 px = 1171 ms).
#include <gtest/gtest.h>

#include "timeline_support.h"

namespace tressel::test {
namespace {

class PlacementTest : public TimelineTest {};

// A slice that starts inside the window before our wanted start is judged by its midpoint. If the
// midpoint is still ahead, ours goes back to the window's start, 5000 - 1171 = 3829, and the other
// moves to our end, 6829. If it is behind us, as 7000 is for 7200, the other stays and ours
// follows its end at 7500.
TEST_F(PlacementTest, ASliceLandsAfterThePreviousOneAndPushesTheLaterOnesJustFarEnough) {
    struct Span {
        std::int64_t start, duration;
    };
    struct Case {
        const char* what;
        std::vector<Span> others;
        Span ours;
        std::int64_t oursAfter;
        std::vector<std::int64_t> othersAfter;
    };
    // Pushing stops at the first gap that absorbs it: ours ends at 12500, which moves 10000 to
    // 12500 and 12000 to 13500, while 20000 is not reached.
    const Case cases[] = {
        {"a slice in the window whose first half we land on goes behind ours", {{4500, 4000}}, {5000, 3000}, 3829, {6829}},
        {"but never before the previous end", {{3000, 1000}, {4500, 4000}}, {5000, 3000}, 4000, {3000, 7000}},
        {"in the window, landing after its midpoint", {{6500, 1000}}, {7200, 1000}, 7500, {6500}},
        {"more than the window before", {{2000, 4000}}, {4000, 1000}, 6000, {2000}},
        {"the window start is not below 0", {{0, 2000}}, {500, 1000}, 0, {1000}},
        {"a gap wide enough survives", {{10000, 1000}, {12000, 1000}, {20000, 1000}}, {9500, 3000}, 9500,
         {12500, 13500, 20000}},
        {"equal starts go behind ours, in list order", {{5000, 1000}, {5000, 500}}, {5000, 2000}, 5000, {7000, 8000}},
        {"a slice starting exactly at our end stays", {{8000, 1000}}, {5000, 3000}, 5000, {8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& slice : project->allSlices()) track(EditTrackType::video)->removeSlice(slice);
        std::vector<EditSlicePtr> others;
        // The others go on the row before ours and in table order, which the case with equal
        // starts relies on.
        for (const Span& span : c.others) others.push_back(put(track(EditTrackType::video), span.start, span.duration));
        auto ours = put(track(EditTrackType::video), c.ours.start, c.ours.duration);
        auto starts = [&] {
            std::vector<std::int64_t> starts;
            for (const auto& other : others) starts.push_back(other->start());
            return starts;
        };
        // Holds for the last case alone, where nothing moves: the group must be empty, so there is
        // no step to expect.
        if (c.oursAfter == c.ours.start && starts() == c.othersAfter) {
            EXPECT_TRUE(state->_placeEditSliceAtTrack(ours, c.ours.start, *track(EditTrackType::video)).empty());
            continue;
        }
        expectStep([&] {
            state->addGroup(state->_placeEditSliceAtTrack(ours, c.ours.start, *track(EditTrackType::video)));
        });
        EXPECT_EQ(ours->start(), c.oursAfter);
        EXPECT_EQ(starts(), c.othersAfter);
    }
}

TEST_F(PlacementTest, TheRecordsAreTheMovedStartsEachWithItsTransitionsRefitAndNothingOnAnEmptyRow) {
    auto video = track(EditTrackType::video);
    auto ours = put(video, 5000, 3000);
    EXPECT_TRUE(state->_placeEditSliceAtTrack(ours, 5000, *video).empty());

    auto pushed = put(video, 4500, 4000);
    auto next = put(video, 8600, 1000);
    auto fade = join(nullptr, pushed, 500, 4500); // at the pushed slice's start
    names = {{ours.get(), "ours"}, {pushed.get(), "pushed"}, {next.get(), "next"}, {fade.get(), "fade"}};
    // ours lands at 3829 and ends at 6829, where the pushed slice now starts. That one then ends
    // at 10829, beyond the next slice's 8600, so the push carries on. The fade's record comes
    // directly after that of its own slice.
    expectStep([&] { state->addGroup(state->_placeEditSliceAtTrack(ours, 5000, *video)); });
    EXPECT_EQ(described(lastGroup), (std::vector<std::string>{"start ours 5000->3829", "start pushed 4500->6829",
                                                              "start fade 4500->6829", "start next 8600->10829"}));
    EXPECT_EQ(fade->start(), 6829) << "the transition follows its slice";
}

} // namespace
} // namespace tressel::test
