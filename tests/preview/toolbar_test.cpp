// The player toolbar: time codes, play or pause, replay, frame steps, the zoom slider and the
// maximise toggle, with a playback control that records what it is asked.
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "preview_support.h"
#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/preview/player_toolbar.h"
#include "tressel/undo/change_stack.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Gives each test a shown toolbar over a fresh project with one 5 s slice. The fake player records
// the playback calls and zooms collects the values the zoom callback receives.
class PlayerToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChangeStack::instance().clearHistory();
        project = EditProject::create();
        placeImage(project, {0, 0}, {100, 100}, 0, 5000); // a project of 5 s
        ChangeStack::instance().clearHistory();
        app = std::make_unique<AppModel>(QList<FontData>{});
        player = std::make_shared<FakePlayer>(project);
        toolbar = std::make_unique<_PlayerToolbar>(
            0.0, -0.3, 0.7, [this](double v) { zooms.push_back(v); }, project, app.get(), player);
        toolbar->resize(640, _PlayerToolbar::kHeight);
        toolbar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    }
    // The toolbar goes first because it was given a raw pointer to the app model and works on the
    // project. The history is shared by the whole process, so it is emptied before the next test.
    void TearDown() override {
        toolbar.reset();
        ChangeStack::instance().clearHistory();
        project.reset();
    }

    static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // The toolbar waits for the stop, which takes a while; then the condition holds.
    static bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    EditProjectPtr project;
    std::unique_ptr<AppModel> app;
    std::shared_ptr<FakePlayer> player;
    std::unique_ptr<_PlayerToolbar> toolbar;
    std::vector<double> zooms;
};

} // namespace

TEST_F(PlayerToolbarTest, TimeCodesFollowThePlayPositionAndTheDuration) {
    EXPECT_EQ(project->duration(), 5000);
    EXPECT_EQ(toolbar->durationText(), "/ 00:00:05,00");
    // The last field counts frames at 30 a second, not hundredths: 4966 ms is 4 s and 966 ms, or
    // 28.98 frames, shown as 29.
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{0, "00:00:00,00"}, {1000, "00:00:01,00"}, {1033, "00:00:01,01"}, {1066, "00:00:01,02"},
                 {4966, "00:00:04,29"}};
    for (const auto& c : cases) {
        project->setPreviewPts(c.ms);
        EXPECT_EQ(toolbar->ptsText(), c.text) << c.ms;
    }
    // 3723066 ms is 1 h, 2 min, 3 s and 66 ms, and 66 ms gives two frames.
    EXPECT_EQ(_PlayerToolbar::timeCode(3723066), "01:02:03,02");
    // The duration is the end of the longer slice, not the sum: 5 s and 65 s give 1:05, not 1:10.
    placeImage(project, {0, 0}, {10, 10}, 0, 65000);
    EXPECT_EQ(toolbar->durationText(), "/ 00:01:05,00") << "a longer project";
}

// A step moves the position by 33 ms, counted from where the player stands once its stop has
// finished. While paused that is the current position, so 1000 goes to 1033 and back.
TEST_F(PlayerToolbarTest, FrameStepsStopPlaybackFirstAndStepFromWhereItStopped) {
    project->setPreviewPts(1000);
    tap(toolbar->nextButton());
    EXPECT_TRUE(eventually([&] { return project->previewPts() == 1033; }));
    tap(toolbar->previousButton());
    EXPECT_TRUE(eventually([&] { return project->previewPts() == 1000; }));

    player->playing = true;
    player->stopAt = 2000; // where the sound actually stopped
    tap(toolbar->nextButton());
    // Holds right after the click because the fake's stop is still in its 20 ms wait and has not
    // moved the position yet.
    EXPECT_EQ(project->previewPts(), 1000) << "the step waits for the stop";
    EXPECT_TRUE(eventually([&] { return project->previewPts() == 2033; })) << "one frame after where it stopped";
    EXPECT_FALSE(player->playing);
    // The earlier stop cleared the flag, and the fake applies stopAt only while playing. Set
    // again, it puts the position back from 2033 to 2000, and the step then gives 1967.
    player->playing = true;
    player->stopAt = 2000;
    tap(toolbar->previousButton());
    EXPECT_TRUE(eventually([&] { return project->previewPts() == 1967; }));
    // The two steps made while paused ask for a stop as well, hence four.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"stop", "stop", "stop", "stop"}));
}

// The limit lies between 41 and 40 ms before the end of the 5000 ms project: with 41 left playback
// starts in place, with 40 it restarts from 0.
TEST_F(PlayerToolbarTest, PlayStartsFromThePositionUnlessTheEndIsNear) {
    project->setPreviewPts(4959); // 41 ms before the end
    tap(toolbar->playButton());
    // Can be checked without waiting, as the fake records the call and notifies the project before
    // it ever suspends.
    EXPECT_EQ(player->calls.back(), "start");
    EXPECT_TRUE(toolbar->showsPause()) << "the project's notification swaps in the pause button";
    EXPECT_TRUE(toolbar->pauseButton()->isVisible());
    EXPECT_FALSE(toolbar->playButton()->isVisible());
    EXPECT_EQ(toolbar->pauseButton()->size(), QSize(18, 18));

    tap(toolbar->pauseButton());
    EXPECT_EQ(player->calls.back(), "stop");
    // Here a wait is needed: the fake clears its playing flag and notifies only after its delay.
    // The play button must be back before the next tap on it.
    EXPECT_TRUE(eventually([&] { return !toolbar->showsPause(); })) << "the stopped playback's notification";

    project->setPreviewPts(4960); // 40 ms before the end: from the start
    tap(toolbar->playButton());
    EXPECT_EQ(player->calls.back(), "restart");
    EXPECT_EQ(project->previewPts(), 0);

    tap(toolbar->replayButton());
    EXPECT_EQ(player->calls.back(), "restart");
    EXPECT_EQ(toolbar->replayButton()->toolTip(), "Ctrl + Enter");
    EXPECT_EQ(toolbar->previousButton()->toolTip(), S::of().keyLeftTooltip());
    EXPECT_EQ(toolbar->playButton()->toolTip(), S::of().spaceKey());
}

TEST_F(PlayerToolbarTest, MaximiseTogglesThePreviewFlagAndTheSliderHandsOnTenths) {
    tap(toolbar->maximizeButton());
    EXPECT_TRUE(app->previewMaximized());
    tap(toolbar->maximizeButton());
    EXPECT_FALSE(app->previewMaximized());
    // The flag is changed behind the toolbar's back, so the next tap gives false only if the
    // button flips the model's current value rather than one it remembers.
    app->setPreviewMaximized(true); // the F5 key flips the same flag
    tap(toolbar->maximizeButton());
    EXPECT_FALSE(app->previewMaximized());
    EXPECT_EQ(toolbar->maximizeButton()->toolTip(), S::of().fullscreenTooltip());

    CustomSlider* slider = toolbar->zoomSlider();
    EXPECT_EQ(slider->width(), 100);
    // Two pixels beside the place of 0.5 must still report 0.5, which shows the rounding to
    // tenths.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->positionOf(0.5)) + 2, slider->height() / 2));
    // A click 20 pixels past the right end is held to the upper limit, 0.7.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, slider->height() / 2));
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_NEAR(zooms[0], 0.5, 1e-9);
    EXPECT_NEAR(zooms[1], 0.7, 1e-9);
}
