// Playback and recording control against the gmock host: requests during a start, the
// recording request that wins over a playback start, restart, and the recorder's length, undo
// lock and the host's own end of a recording.
#include <QPromise>
#include <QSignalSpy>

#include "playback_support.h"
#include "support/fake_dorv_host.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/embeded_plugin/audio_recorder.h"
#include "tressel/runtime/thread_latency.h"
#include "tressel/ui/view_model/audio_slice_recorder.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

using ::testing::_;
using ::testing::Return;

// Drives a project's preview controller through playback and recording while the test decides when
// the host answers. The host's player start hangs on a promise, so a test can act in the middle of
// a start and then let it finish. Recording lengths come from a field that the fake returns on
// each poll. Results are seen through the controller's state, the project's changed signal and
// whether undo is possible. Each test begins with a 3000 ms tone and one undo step, and ends with
// the controller stopped and the shared history cleared.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ON_CALL(*fake, createAudioPlayer()).WillByDefault(Return(7));
        // The start stays pending until a test finishes the promise. Tests that need no pause
        // finish it before they call startPlayer.
        ON_CALL(*fake, audioPlayerStart(_)).WillByDefault([this](int64_t) { return playerStart.future(); });
        // Reports a long queue, so polls during playback have no need to mix more sound.
        ON_CALL(*fake, audioPlayerGetBufferSamples(_)).WillByDefault(Return(100000));
        ON_CALL(*fake, createAudioRecorder()).WillByDefault(Return(9));
        ON_CALL(*fake, audioRecorderStart(_)).WillByDefault([](const dorv::RecorderStartRequest&) { return ready(true); });
        ON_CALL(*fake, audioRecorderGetProgress(_)).WillByDefault([this](int64_t) {
            ++recorderPolls;
            return std::optional<int64_t>(recorded);
        });
        // The answer is present but holds no media information.
        ON_CALL(*fake, parseMediaInfo(_)).WillByDefault([](const QString&) {
            return ready(std::optional<dorv::MediaInfoAnswer>());
        });
        playerStart.start();
        // Its length makes the project 3000 ms long, which the recording tests count on.
        auto tone = std::make_shared<ToneSlice>(0, 3000, 100);
        project->musicTracks.front()->addEditSlice(tone);
        project->updateDuration();
        // One step in the history, so that undo is possible unless refused.
        ChangeStack::instance().add(std::make_shared<AddTrackChange>(
            project, std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::video)));
    }
    void TearDown() override {
        // Playback or recording may still be running when a test ends. It is stopped before the
        // undo lock is lifted, and the history is emptied last so that no step reaches the next
        // test.
        finishes(controller().stop(false));
        ChangeStack::instance().enable();
        ChangeStack::instance().clearHistory();
    }

    ProjectPreviewController& controller() { return project->previewController(); }
    // The slice is marked as recording and placed on the audio track before startRecord sees it,
    // while the project's duration is not updated here.
    std::shared_ptr<EditRecordSlice> recordSlice(std::int64_t start) {
        auto slice = std::make_shared<EditRecordSlice>(1, QStringLiteral("/tmp/recording.wav"), start);
        slice->setRecording(true);
        project->audioTracks.front()->addEditSlice(slice);
        return slice;
    }

    // Declared before the project, so the fake host exists when the project is created and is
    // destroyed after it.
    ScopedFakeHost fake;
    EditProjectPtr project = EditProject::create();
    QPromise<bool> playerStart;
    // The length in milliseconds that the next poll reports; -1 stands for no answer.
    std::int64_t recorded = 0;
    int recorderPolls = 0;
};

TEST_F(ControllerTest, StopAndRecordDuringAStartAreIgnored) {
    QSignalSpy notices(project.get(), &EditProject::changed);
    auto starting = controller().startPlayer();
    ASSERT_TRUE(controller().isStarting());

    // The stop task itself finishes, but the pending start goes on.
    EXPECT_TRUE(finishes(controller().stop()));
    EXPECT_TRUE(controller().isStarting());
    EXPECT_FALSE(resultOf(controller().startRecord(QStringLiteral("default"), recordSlice(0))));
    // The refused recording must leave no request behind, or the start would give way to it once
    // it completes.
    EXPECT_FALSE(controller().recordRequested());
    EXPECT_EQ(notices.count(), 0);

    playerStart.addResult(true);
    playerStart.finish();
    ASSERT_TRUE(finishes(std::move(starting)));
    EXPECT_TRUE(controller().isPlaying());
    EXPECT_FALSE(controller().isStarting());
    // One notice for the whole start, sent when it completes and not when it begins.
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(ControllerTest, ARecordingRequestedDuringAPlaybackStartWins) {
    QSignalSpy notices(project.get(), &EditProject::changed);
    // The promise is still open, so the request below arrives in the middle of the start.
    auto starting = controller().startPlayer();
    controller().setRecordRequested(true); // the dub action, before it prepares the recording
    playerStart.addResult(true);
    playerStart.finish();
    ASSERT_TRUE(finishes(std::move(starting)));
    // The start consumes the request, so it cannot cancel a later playback as well.
    EXPECT_FALSE(controller().recordRequested());
    // Waits with the event loop running, because playback may end a little after the start task
    // does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isPlaying(); }, 5000));
    EXPECT_EQ(notices.count(), 1); // from the stop, none from the start
}

TEST_F(ControllerTest, RestartStopsJumpsToZeroAndPlays) {
    playerStart.addResult(true);
    playerStart.finish();
    // Starts away from zero, so that the jump made by the restart can be seen.
    project->setPreviewPts(1500);
    ASSERT_TRUE(finishes(controller().startPlayer()));
    auto first = controller().player();
    ASSERT_TRUE(first);
    ASSERT_TRUE(finishes(controller().restartPlayer()));
    ASSERT_TRUE(controller().isPlaying());
    // A restart creates a new player instead of rewinding the old one.
    EXPECT_NE(controller().player(), first);
    EXPECT_EQ(controller().player()->startPosition(), 0);

    // Without the final update the play position stays where the caller put it.
    project->setPreviewPts(700);
    ASSERT_TRUE(finishes(controller().stop(false)));
    // Leaves time for a late poll, which would move the position if one were still running.
    QTest::qWait(60);
    EXPECT_EQ(project->previewPts(), 700);
    EXPECT_FALSE(controller().isPlaying());
}

// The thread that polls asks for short time slices, so a busy machine delays its polls less.
TEST_F(ControllerTest, ThePollingThreadAsksForShortTimeSlices) {
    playerStart.addResult(true);
    playerStart.finish();
    ASSERT_TRUE(finishes(controller().startPlayer()));
    ASSERT_TRUE(controller().isPlaying());
    // Zero means the value cannot be read here, so the test is skipped rather than failed;
    // TearDown then stops the playback.
    if (currentTimeSlice() == std::chrono::microseconds(0)) GTEST_SKIP() << "this kernel reports no slice";
    EXPECT_EQ(currentTimeSlice(), ProjectPreviewController::kPollThreadSlice);
    ASSERT_TRUE(finishes(controller().stop()));
}

TEST_F(ControllerTest, RecordingGrowsTheSliceOnTheGridWithUndoRefused) {
    auto slice = recordSlice(1000);
    // The step added in SetUp makes undo possible, so the refusal below can come from the
    // recording alone.
    ASSERT_TRUE(ChangeStack::instance().canUndo());
    ASSERT_TRUE(resultOf(controller().startRecord(QStringLiteral("default"), slice)));
    EXPECT_TRUE(controller().isRecording());
    EXPECT_FALSE(ChangeStack::instance().canUndo());

    // The slice's length snaps to the frame grid: 1234 goes down to 1233, and 1299 goes up to
    // 1300.
    const std::pair<std::int64_t, std::int64_t> lengths[] = {{1234, 1233}, {1299, 1300}, {2000, 2000}};
    for (auto [length, duration] : lengths) {
        recorded = length;
        ASSERT_TRUE(finishes(controller().recorder()->updateProgress()));
        EXPECT_EQ(slice->duration(), duration) << "recorded " << length;
        EXPECT_EQ(project->previewPts(), 1000 + duration);
        // The tone holds the project at 3000 until the recording passes it: with the slice
        // starting at 1000, a length of 1233 reaches just 2233.
        EXPECT_EQ(project->duration(), std::max<std::int64_t>(3000, 1000 + duration));
    }

    // Without follow the slice and the project still grow, to 2500 and 3500, but the play position
    // stays at the 3000 left by the last round.
    controller().recorder()->follow = false;
    recorded = 2500;
    ASSERT_TRUE(finishes(controller().recorder()->updateProgress()));
    EXPECT_EQ(slice->duration(), 2500);
    EXPECT_EQ(project->duration(), 3500);
    EXPECT_EQ(project->previewPts(), 3000);

    ASSERT_TRUE(finishes(controller().stop()));
    EXPECT_FALSE(controller().isRecording());
    EXPECT_TRUE(ChangeStack::instance().canUndo());
    EXPECT_TRUE(slice->selected());
}

TEST_F(ControllerTest, TheHostsOwnEndOfARecordingStopsThroughTheController) {
    auto slice = recordSlice(0);
    ASSERT_TRUE(resultOf(controller().startRecord(QStringLiteral("default"), slice)));
    // Two polls show that polling is under way before the host ends the recording.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorderPolls >= 2; }, 5000));

    QSignalSpy notices(project.get(), &EditProject::changed);
    // Exactly one stop is expected, for the recorder handle given out in SetUp, even though the
    // host ended the recording itself.
    EXPECT_CALL(*fake, audioRecorderStop(9)).WillOnce([](int64_t) { return ready(); });
    // Delivers the message the host sends when a recording ends on its side.
    static_cast<EmbededMethodChannel&>(EmbededPlatform::instance()).onRecordStopped(9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isRecording(); }, 5000));
    EXPECT_TRUE(ChangeStack::instance().canUndo());
    EXPECT_GE(notices.count(), 1);

    // The poll ended with it: at most the final one comes after the stop.
    QTest::qWait(20);
    // Counted after a short pause that lets the final poll through; the longer wait that follows
    // must add none.
    const int polls = recorderPolls;
    QTest::qWait(120);
    EXPECT_EQ(recorderPolls, polls);
}

TEST_F(ControllerTest, AFailedRecorderStartLeavesTheControllerIdle) {
    ON_CALL(*fake, audioRecorderStart(_)).WillByDefault([](const dorv::RecorderStartRequest&) { return ready(false); });
    // The recorder was created before its start was refused, so it still has to be stopped once.
    EXPECT_CALL(*fake, audioRecorderStop(9)).WillOnce([](int64_t) { return ready(); });
    QSignalSpy notices(project.get(), &EditProject::changed);
    EXPECT_FALSE(resultOf(controller().startRecord(QStringLiteral("default"), recordSlice(0))));
    EXPECT_FALSE(controller().isRecording());
    EXPECT_FALSE(controller().recordRequested());
    // The undo lock must not outlast the failed start.
    EXPECT_TRUE(ChangeStack::instance().canUndo());
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(ControllerTest, WithoutAnInputDeviceEveryPollNotifies) {
    AudioDeviceEnumerator::instance().devices.clear();
    ASSERT_TRUE(resultOf(controller().startRecord(QStringLiteral("default"), recordSlice(0))));
    // Created after the start, so the notices counted come from the polls. The recorded length
    // stays 0 meanwhile, so growth is not what causes them.
    QSignalSpy notices(project.get(), &EditProject::changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.count() >= 3; }, 5000));

    AudioDeviceEnumerator::instance().devices = {AudioDeviceInfo{QStringLiteral("mic"), QStringLiteral("Mic"), true}};
    // Lets polls that began with the empty device list pass before the count is reset.
    QTest::qWait(50);
    notices.clear();
    recorded = -1; // no answer: the slice and the position stay, nothing notifies
    QTest::qWait(150);
    EXPECT_EQ(notices.count(), 0);
    // The enumerator is shared by the whole process, so the made-up device must not remain for
    // later tests.
    AudioDeviceEnumerator::instance().devices.clear();
}

} // namespace
} // namespace tressel::test
