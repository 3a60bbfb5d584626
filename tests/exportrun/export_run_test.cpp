// Whole exports through the export thread, read back with libavformat: each container with its
// codecs, frame count, duration and sound length; a changed speed; failures that must not look
// like finished files; and a thread that dies before it could report.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "export_support.h"
#include "platform/dorv_host/host_log.h"
#include "support/ffmpeg_run.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/render/render_manager.h"

namespace tressel::test {
namespace {

constexpr double kFrame = 1.0 / 30;

// Runs one export to its end with its own manager; the last report.
OutputProgress exportTo(RenderManager& manager, const QString& text, const QString& path, int width, int height,
                        double speed = 1.0, int fps = 30) {
    runTask(manager.startOutput(path, width, height, fps, 0, 1, speed, text));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isOutputRunning(); }, 120000));
    runTask(manager.stopOutput());
    return manager.latestProgress();
}

class ExportRun : public ::testing::Test {
protected:
    TempHome home;
};

struct ContainerCase {
    const char* extension;
    const char* video;  // codec, empty for none
    const char* audio;
    int width, height;          // asked for
    int outWidth, outHeight;    // written
};

class ExportContainers : public ExportRun, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ExportContainers, FixtureProjectReadsBackWithItsStreamsFramesAndSound) {
    const ContainerCase c = GetParam();
    auto project = fixtureProject(2);
    ASSERT_EQ(project->duration(), 2000);
    const QString path = home.file(QStringLiteral("out") + QLatin1String(c.extension));

    RenderManager manager;
    const OutputProgress last = exportTo(manager, projectText(project), path, c.width, c.height);
    EXPECT_TRUE(last.valid);
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.total, 2'000'000);
    EXPECT_EQ(last.current, 2'000'000);
    EXPECT_EQ(last.frameRate, 30);

    const MediaReport report = inspect(path);
    ASSERT_TRUE(report.opened) << path.toStdString();
    EXPECT_EQ(report.videoCodec, QLatin1String(c.video));
    EXPECT_EQ(report.audioCodec, QLatin1String(c.audio));
    if (*c.video) {
        EXPECT_EQ(report.width, c.outWidth);
        EXPECT_EQ(report.height, c.outHeight);
        EXPECT_EQ(report.videoFrames, 60);
        EXPECT_NEAR(report.videoDuration, 2.0, kFrame + 1e-6);
    }
    EXPECT_EQ(report.sampleRate, 44100);
    EXPECT_EQ(report.channels, 2);
    // One codec frame of padding at most (the encoders' last frame may be filled up).
    EXPECT_NEAR(double(report.audioSamples), 88200.0, 1152.0 + 882.0);
    // The tone lasts to the end: its last 20 ms before the expected end are there.
    EXPECT_GT(report.level(88200 - 882 - 441, 88200 - 441), 0.05) << "the sound ends early";
}

INSTANTIATE_TEST_SUITE_P(Each, ExportContainers,
                         ::testing::Values(ContainerCase{".mp4", "h264", "aac", 322, 241, 320, 240},
                                           ContainerCase{".avi", "mpeg4", "mp3", 320, 240, 320, 240},
                                           ContainerCase{".mp3", "", "mp3", 320, 240, 0, 0}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// Looks at the export's folder once, after frame `at`, as a crash at that moment would leave it.
class FolderAtFrame : public OutputProbe {
public:
    FolderAtFrame(QString folder, int at) : _folder(std::move(folder)), _at(at) {}
    void onFrame(int frame) override {
        if (frame != _at) return;
        for (const QString& name : QDir(_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            seen.emplace_back(name, readFile(QDir(_folder).filePath(name)));
    }
    // Read after the export thread has ended.
    std::vector<std::pair<QString, QByteArray>> seen;

private:
    QString _folder;
    int _at;
};

// Until the file is whole it lies under a temporary name beside its final one, keeping the
// extension that decides the container; the final name keeps what it held before (here an older
// export), and a temporary file left by a crashed export of the same name is replaced.
TEST_P(ExportContainers, AnUnfinishedFileNeverHasTheFinalName) {
    const ContainerCase c = GetParam();
    const QString name = QStringLiteral("out") + QLatin1String(c.extension);
    const QString temporary = QStringLiteral("~export_") + name;
    const QString path = home.file(QStringLiteral("exports/") + name);
    ASSERT_TRUE(writeFile(path, "older export"));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("exports/") + temporary), QByteArray(100000, 'x')));

    RenderManager manager;
    auto probe = std::make_shared<FolderAtFrame>(home.file(QStringLiteral("exports")), 30);
    manager.outputOptions.probe = probe;
    const OutputProgress last = exportTo(manager, projectText(fixtureProject(2)), path, c.width, c.height);
    EXPECT_FALSE(last.failed);

    ASSERT_EQ(probe->seen.size(), 2u);
    EXPECT_EQ(probe->seen[0].first, name);
    EXPECT_EQ(probe->seen[0].second, QByteArray("older export")) << "the final name holds an unfinished file";
    EXPECT_EQ(probe->seen[1].first, temporary);
    EXPECT_FALSE(probe->seen[1].second.contains(QByteArray(100, 'x'))) << "the crashed export's file is not replaced";

    EXPECT_EQ(QDir(home.file(QStringLiteral("exports"))).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    const MediaReport report = inspect(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.videoCodec, QLatin1String(c.video));
    EXPECT_NEAR(double(report.audioSamples), 88200.0, 1152.0 + 882.0);
}

struct SpeedCase {
    double speed;
    std::int64_t total;
    int frames;
};

class ExportSpeeds : public ExportRun, public ::testing::WithParamInterface<SpeedCase> {};

// The tempo changer holds samples back; they are flushed at the end, so a faster export keeps
// the end of its sound and the sound lasts as long as the picture.
class SoundCounter : public OutputProbe {
public:
    void onSoundEnd(std::int64_t frames) override { sent = frames; }
    std::atomic<std::int64_t> sent{-1};
};

TEST_P(ExportSpeeds, SpeedShortensPictureAndSoundAlike) {
    const SpeedCase c = GetParam();
    auto project = fixtureProject(2);
    const QString path = home.file(QStringLiteral("fast.mp4"));
    RenderManager manager;
    auto counter = std::make_shared<SoundCounter>();
    manager.outputOptions.probe = counter;
    const OutputProgress last = exportTo(manager, projectText(project), path, 320, 240, c.speed);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.total, c.total);

    const MediaReport report = inspect(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.videoFrames, c.frames);
    EXPECT_NEAR(report.videoDuration, double(c.total) / 1e6, kFrame + 1e-6);
    const double expected = double(c.total) * 44100 / 1e6;
    // What the encoder got: the whole length, the tempo changer's held-back tail included.
    EXPECT_NEAR(double(counter->sent), expected, 1.0);
    EXPECT_NEAR(double(report.audioSamples), expected, 1152.0 + 882.0);
    // The samples the tempo changer held back are in the file.
    EXPECT_GT(report.level(std::int64_t(expected) - 882 - 441, std::int64_t(expected) - 441), 0.05)
        << "the sound ends early";
}

INSTANTIATE_TEST_SUITE_P(Each, ExportSpeeds,
                         ::testing::Values(SpeedCase{1.0, 2'000'000, 60}, SpeedCase{2.0, 1'000'000, 30},
                                           SpeedCase{1.5, 1'333'333, 40}),
                         [](const auto& info) { return "x" + std::to_string(int(info.param.speed * 10)); });

TEST(ExportFrames, OutputTimesAreExactOnWholeSeconds) {
    EXPECT_EQ(OutputThread::frameToPtsUsec(0, 30), 0);
    EXPECT_EQ(OutputThread::frameToPtsUsec(1, 30), 33333);
    EXPECT_EQ(OutputThread::frameToPtsUsec(2, 30), 66667);
    EXPECT_EQ(OutputThread::frameToPtsUsec(11, 30), 366667);
    EXPECT_EQ(OutputThread::frameToPtsUsec(30, 30), 1'000'000);
    EXPECT_EQ(OutputThread::frameToPtsUsec(3001, 30), 100'033'333);
    EXPECT_EQ(OutputThread::frameToPtsUsec(7, 7), 1'000'000);
    EXPECT_EQ(OutputThread::frameToPtsUsec(3, 7), 428571);
}

// Pictures without sound (a clip made without it, a GIF imported as video) give no sound of
// their own; the export completes with the music over the whole length.
TEST_F(ExportRun, PicturesWithoutSoundExportWithTheMusic) {
    auto project = soundlessPicturesProject();
    ASSERT_EQ(project->duration(), 2000);
    const QString path = home.file(QStringLiteral("soundless.mp4"));
    RenderManager manager;
    const OutputProgress last = exportTo(manager, projectText(project), path, 320, 240);
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.current, 2'000'000);

    const MediaReport report = inspect(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.videoFrames, 60);
    EXPECT_NEAR(double(report.audioSamples), 88200.0, 1152.0 + 882.0);
    EXPECT_GT(report.level(441, 882 + 441), 0.05) << "the music from the start";
    EXPECT_GT(report.level(88200 - 882 - 441, 88200 - 441), 0.05) << "the music to the end";
}

// A small grey picture of the output at `seconds`, as the ffmpeg program decodes it.
QByteArray greyPictureAt(const QString& path, double seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1", "-vf",
                            "scale=32:24", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!ffmpeg.waitForFinished(60000)) return {};
    return ffmpeg.readAllStandardOutput();
}

double meanDifference(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty()) return 255;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / double(a.size());
}

// A clip cut short with its header intact (it declares 4 s, its pictures stop near 2 s), imported
// and exported whole: the export completes with every frame, after the cut it shows the last
// picture that decoded (not black, not changing), and the log says once where the pictures stop.
TEST_F(ExportRun, AClipCutShortExportsWholeWithItsLastPictureAndOneLogLine) {
    const QString whole = home.file("whole.mp4");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=4", "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", "-g", "15", "-movflags", "+faststart", whole}));
    const QByteArray bytes = readFile(whole);
    const QString cut = home.file("cut.mp4");
    ASSERT_TRUE(writeFile(cut, bytes.left(bytes.size() / 2)));
    auto material = std::dynamic_pointer_cast<EditMediaData>(runTask(EditMaterialReader::read(cut, true)));
    ASSERT_TRUE(material && material->mediaInfo) << "the header is whole: the clip imports";
    EXPECT_GE(material->mediaInfo->duration, 3'900'000);

    auto project = EditProject::create();
    project->resetScene(320, 240);
    auto slice = EditVideoSlice::fromMaterial(*material, 0);
    ASSERT_TRUE(slice);
    ChangeStack::instance().add(std::make_shared<AddSliceChange>(project, project->videoTracks.front(), slice));
    ChangeStack::instance().clearHistory();
    ASSERT_GE(project->duration(), 3900);

    const QString path = home.file(QStringLiteral("cut-export.mp4"));
    RenderManager manager;
    const OutputProgress last = exportTo(manager, projectText(project), path, 320, 240);
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.current, last.total);
    const MediaReport report = inspect(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.videoFrames, int(std::lround(double(last.total) / 1e6 * 30)));

    const QByteArray early = greyPictureAt(path, 1.0), later = greyPictureAt(path, 3.0), end = greyPictureAt(path, 3.8);
    ASSERT_EQ(early.size(), 32 * 24);
    EXPECT_GT(meanDifference(later, QByteArray(later.size(), '\x10')), 20) << "black after the cut";
    EXPECT_LT(meanDifference(later, end), 2.0) << "the picture after the cut is the last one that decoded";

    const QString logFile = dorv::HostLog::logFilePath();
    QByteArray log;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            log = readFile(logFile);
            return log.contains("video data ends early");
        },
        20000))
        << log.toStdString();
    EXPECT_EQ(log.count("video data ends early"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(cut.toUtf8())) << log.toStdString();
}

TEST_F(ExportRun, EmptyProjectEndsAtOnceWithZeroTotal) {
    auto project = EditProject::create();
    project->resetScene(320, 240);
    RenderManager manager;
    const OutputProgress last = exportTo(manager, projectText(project), home.file(QStringLiteral("empty.mp4")), 320, 240);
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.total, 0);
    EXPECT_EQ(last.current, 0);
}

// An export whose writer cannot complete its file reports the failure in its last report,
// after it closed what it opened.
TEST_F(ExportRun, AWriterThatFailsReportsFailure) {
    auto project = fixtureProject(2);
    const QString text = projectText(project);
    struct Case {
        const char* what;
        QString path;
    };
    // Writes into a full device fail once the first packets go out (the file being written is
    // the one under the temporary name); a folder that is not there fails the writer's creation.
    const QString full = home.file(QStringLiteral("full.mp4"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), home.file(QStringLiteral("~export_full.mp4"))));
    for (const Case& c : {Case{"device full", full}, Case{"no folder", home.file(QStringLiteral("gone/out.mp4"))}}) {
        SCOPED_TRACE(c.what);
        RenderManager manager;
        const OutputProgress last = exportTo(manager, text, c.path, 320, 240);
        EXPECT_TRUE(last.valid);
        EXPECT_TRUE(last.finished);
        EXPECT_TRUE(last.failed);
        EXPECT_LT(last.current, last.total);
        EXPECT_FALSE(QFileInfo::exists(c.path)) << "a failed export has a file under the final name";
    }
}

class DiesAtStart : public OutputProbe {
public:
    void onStart() override { throw std::runtime_error("cannot start"); }
};

// The start completes when the thread ends before it could send its port.
TEST_F(ExportRun, StartReturnsWhenTheThreadDiesBeforeItsPort) {
    RenderManager manager;
    manager.outputOptions.probe = std::make_shared<DiesAtStart>();
    bool returned = false;
    auto body = [&]() -> QCoro::Task<> {
        auto start = manager.startOutput(home.file(QStringLiteral("x.mp4")), 320, 240, 30, 0, 1, 1.0, QString());
        co_await start;
        returned = true;
    };
    auto running = body();
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }, 10000));
    EXPECT_FALSE(manager.isOutputRunning());
    ASSERT_TRUE(manager.outputThread());
    EXPECT_FALSE(manager.outputThread()->hasThreadPort());
    EXPECT_EQ(manager.outputThread()->exitError(), "cannot start");
    EXPECT_FALSE(manager.latestProgress().valid);
    runTask(manager.stopOutput());
}

} // namespace
} // namespace tressel::test
