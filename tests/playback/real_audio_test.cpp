// Playback and recording through the real host against the test script's PulseAudio server:
// a one-second project (a tone, or a video without sound) plays to its end and stops, and a recording from the monitor source
// gives a WAV file of the recorded length and a slice on the frame grid.
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "playback_support.h"
#include "support/ffmpeg_run.h"
#include "support/sound_server.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

class RealAudio : public ::testing::Test {
protected:
    void SetUp() override { TRESSEL_SKIP_WITHOUT_SOUND_SERVER(); }
    void TearDown() override {
        finishes(project->previewController().stop(false));
        ChangeStack::instance().enable();
        ChangeStack::instance().clearHistory();
    }

    QTemporaryDir dir;
    EditProjectPtr project = EditProject::create();
};

// What a one-second project holds: a tone as music, or a video made without sound (whose
// sound the player must take as none, not as a failure).
struct EndCase {
    const char* name;
    QStringList source; // the ffmpeg input options
    const char* file;
    bool asVideo;
};

class RealAudioEnd : public RealAudio, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RealAudioEnd, OneSecondProjectPlaysToItsEndAndStopsATenthOfASecondLater) {
    const EndCase& c = GetParam();
    const QString path = dir.filePath(QLatin1String(c.file));
    ASSERT_TRUE(runFfmpeg(c.source + QStringList{path}));
    std::optional<MediaInfo> info = resultOf(EmbededPlugin::parseMediaInfo(path));
    ASSERT_TRUE(info);
    EditSlicePtr slice;
    if (c.asVideo) {
        slice = std::make_shared<EditVideoSlice>(1000, *info, path, 0);
        project->videoTracks.front()->addEditSlice(slice);
    } else {
        auto music = std::make_shared<EditMusicSlice>(1000, path, 0);
        music->setMediaInfo(info);
        project->musicTracks.front()->addEditSlice(slice = music);
    }
    project->updateDuration();
    ASSERT_EQ(project->duration(), 1000);

    auto& controller = project->previewController();
    QElapsedTimer clock;
    clock.start();
    qint64 reachedAt = -1, stoppedAt = -1;
    bool everPlayed = false;
    QObject::connect(project.get(), &EditProject::changed, [&] {
        everPlayed = everPlayed || controller.isPlaying();
        if (reachedAt < 0 && project->previewPts() == 1000) reachedAt = clock.elapsed();
        if (reachedAt >= 0 && stoppedAt < 0 && everPlayed && !controller.isPlaying()) stoppedAt = clock.elapsed();
    });
    ASSERT_TRUE(finishes(controller.startPlayer()));
    ASSERT_TRUE(controller.isPlaying()) << "no audio output (is the test PulseAudio server running?)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedAt >= 0; }, 15000));
    EXPECT_EQ(project->previewPts(), 1000);
    // The stop waits 100 ms after the end (coarse timers may fire a little early).
    EXPECT_GE(stoppedAt - reachedAt, 90);
    EXPECT_FALSE(controller.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Projects, RealAudioEnd,
    ::testing::Values(EndCase{"Tone", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2"},
                              "tone.wav", false},
                      EndCase{"VideoWithoutSound",
                              {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=1", "-an", "-c:v",
                               "libx264", "-pix_fmt", "yuv420p"},
                              "silent.mp4", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealAudio, RecordingFromTheMonitorSourceGivesAWavOfTheRecordedLength) {
    // One earlier step, so undo is possible unless refused.
    ChangeStack::instance().add(std::make_shared<AddTrackChange>(
        project, std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::audio)));
    ASSERT_TRUE(ChangeStack::instance().canUndo());

    project->setPreviewPts(500);
    const QString path = dir.filePath(QStringLiteral("3f0b6c1e-8a4d-4c2b-9e1f-2a7d5c9b0e44.wav"));
    auto slice = std::make_shared<EditRecordSlice>(1, path, project->previewPts());
    auto& controller = project->previewController();
    ASSERT_TRUE(resultOf(controller.startRecord(QStringLiteral("default"), slice)))
        << "no audio input (is the test PulseAudio server running?)";
    // The toolbar adds the slice as one step right after the start; the step is recorded but
    // cannot be undone while the recording runs.
    slice->setRecording(true);
    ChangeStack::instance().add(std::make_shared<AddSliceChange>(project, project->audioTracks.front(), slice));
    EXPECT_FALSE(ChangeStack::instance().canUndo());
    ChangeStack::instance().undo();
    EXPECT_TRUE(project->getSliceTrack(slice));

    QTest::qWait(1300);
    EXPECT_FALSE(ChangeStack::instance().canUndo());
    EXPECT_GT(slice->duration(), 900);
    EXPECT_EQ(project->previewPts(), slice->start() + slice->duration());
    ASSERT_TRUE(finishes(controller.stop()));
    EXPECT_TRUE(ChangeStack::instance().canUndo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return slice->mediaInfo().has_value() && !slice->isRecording(); }, 10000));

    ASSERT_TRUE(QFile::exists(path));
    const std::int64_t fileMs = slice->mediaInfo()->duration / 1000;
    const std::int64_t end = slice->start() + slice->duration();
    EXPECT_EQ(frameGridPts(end), end);
    EXPECT_GE(slice->duration(), 1200);
    EXPECT_NEAR(double(fileMs), double(slice->duration()), 40.0);
    EXPECT_TRUE(slice->selected());
}

} // namespace
} // namespace tressel::test
