// The 30-frames-per-second time grid: frame steps, the pull-back of the play position when the
// project gets shorter, and the HH:MM:SS,FF display.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/view_model/project_time.h"

namespace tressel::test {
namespace {

// Checks the frame stepping and rounding functions against tables of milliseconds, then the same
// rules through a real project. The free functions are tested first without a project, so a
// failure there explains one in the fixture tests below. Those change a slice's length, call
// updateDuration to carry it into the project, and read back the play position. The case type
// serves both halves: a start position, a project length and the position expected afterwards.
struct StepCase {
    std::int64_t from;
    std::int64_t duration;
    std::int64_t expected;
};

TEST(TimeGrid, NextFrameLandsOnTheGrid) {
    // Grid points in each hundred are 0, 33 and 66, so three steps make exactly 100 ms and
    // rounding does not pile up. A position at the end stays there, as 5000 of 5000 does.
    const StepCase cases[] = {
        {0, 10000, 33},   {33, 10000, 66},  {66, 10000, 100}, {100, 10000, 133},
        {30, 50, 50},     // capped at the end
        {66, 99, 100},    // the lift onto the hundred comes after the cap
        {1966, 5000, 2000}, {5000, 5000, 5000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextFramePts(c.from, c.duration), c.expected) << "from " << c.from << " duration " << c.duration;
    }
}

TEST(TimeGrid, PreviousFrameStepsBackToZero) {
    // Backward steps are not the mirror of forward ones: from 100 they pass 67 and 34, while
    // forward steps pass 33 and 66.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {100, 67}, {67, 34}, {34, 0}, {166, 133}, {133, 100}, {66, 33}, {33, 0}, {10, 0}, {0, 0}, {2000, 1967},
    };
    for (const auto& [from, expected] : cases) EXPECT_EQ(previousFramePts(from), expected) << "from " << from;
}

TEST(TimeGrid, LastWholeFrameOfAProject) {
    // The answer moves on at 34 and 67 within a hundred: 3033 still gives 3000, and 3034 gives
    // 3033.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {2999, 2967}, {3000, 3000}, {3033, 3000}, {3034, 3033}, {3066, 3033}, {3067, 3067}, {0, 0}, {20, 0},
    };
    for (const auto& [duration, expected] : cases) {
        EXPECT_EQ(lastFramePts(duration), expected) << "duration " << duration;
        // Some rows return the duration itself, so the upper bound is checked apart from the exact
        // value.
        EXPECT_LE(lastFramePts(duration), duration);
    }
}

TEST(TimeGrid, FormatsFramesAsHoursMinutesSecondsFrames) {
    // The input counts frames, not milliseconds: 3725 is 124 seconds of 30 frames plus 5, shown as
    // 2 minutes, 4 seconds and 5 frames. Hours grow to three digits instead of wrapping.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00,00"},       {29, "00:00:00,29"},     {30, "00:00:01,00"},
        {3725, "00:02:04,05"},    {108000, "01:00:00,00"}, {30 * 3600 * 100 + 31, "100:00:01,01"},
    };
    for (const auto& [frames, text] : cases) EXPECT_EQ(EditProject::formatDuration(frames), QString::fromLatin1(text));
}

class ProjectTime : public ModelTest {};

TEST_F(ProjectTime, StepsFollowTheProjectLength) {
    track(EditTrackType::video)->addEditSlice(probe(EditSliceType::video, 0, 99));
    project->updateDuration();
    ASSERT_EQ(project->duration(), 99);
    project->setPreviewPts(66);
    project->nextFrame();
    EXPECT_EQ(project->previewPts(), 100); // one past the end, as the grid rule says
    // Going back from 100 gives 67, not the 66 the step started from.
    project->previousFrame();
    EXPECT_EQ(project->previewPts(), 67);
}

TEST_F(ProjectTime, ShorterProjectPullsThePlayPositionBack) {
    auto slice = probe(EditSliceType::video, 0, 6000);
    track(EditTrackType::video)->addEditSlice(slice);
    project->updateDuration();

    // A position beyond the new end moves to the last whole frame, as 5000 does to 2967. One
    // exactly at the end, 2999 of 2999, stays although it is off the grid.
    const StepCase cases[] = {{5000, 2999, 2967}, {5000, 3000, 3000}, {2999, 2999, 2999}, {1000, 2999, 1000}};
    for (const auto& c : cases) {
        slice->setDuration(6000);
        project->updateDuration();
        // Set while the project is still 6000 long, so that the shortening below is what moves it.
        project->setPreviewPts(c.from);
        slice->setDuration(c.duration);
        project->updateDuration();
        EXPECT_EQ(project->duration(), c.duration);
        EXPECT_EQ(project->previewPts(), c.expected) << "from " << c.from << " duration " << c.duration;
    }
}

TEST_F(ProjectTime, NewProjectShape) {
    EXPECT_EQ(project->tracks().size(), 5u);
    for (auto type : {EditTrackType::video, EditTrackType::image, EditTrackType::music, EditTrackType::audio,
                      EditTrackType::text}) {
        ASSERT_EQ(project->getTrackCount(type), 1);
        EXPECT_TRUE(track(type)->isMain);
    }
    EXPECT_EQ(project->gsScene()->size(), QSizeF(1280, 720));
    EXPECT_EQ(project->previewPts(), 0);
    EXPECT_EQ(project->duration(), 0);
    EXPECT_TRUE(project->isEmpty());
    EXPECT_TRUE(project->getTypeTracks(EditTrackType::unknow).empty());
    // The unknow type has an empty track list but a count of 1, so the count cannot stand in for
    // the list's size.
    EXPECT_EQ(project->getTrackCount(EditTrackType::unknow), 1);
    EXPECT_FALSE(project->isFolded(EditTrackType::unknow));
    EXPECT_EQ(toString(EditTrackType::music), "EditTrackType.music");
    EXPECT_EQ(toString(EditSliceType::transition), "EditSliceType.transition");
    EXPECT_CONSISTENT(project);
}

} // namespace
} // namespace tressel::test
