// Exports through the client's encoders and media writer, in the export's calling order, read
// back with libavformat.
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "media_fixtures.h"
#include "platform/dorv_host/stream_encoders.h"
#include "support/run_task.h"
#include "tressel/embeded_plugin/audio_encoder.h"
#include "tressel/embeded_plugin/media_writer.h"
#include "tressel/embeded_plugin/video_encoder.h"

using namespace tressel;
using namespace tressel::test;

namespace {

struct ExportSpec {
    QString name;
    int frames = 30;
    int fps = 30;
    int keyFrameInterval = 1; // seconds, as the export settings send it
    int64_t bitrate = 0;
    int stopAfter = -1; // frames after which the export is dropped on an error path
    bool burst = false; // every picture and block sent before any answer is awaited
};

struct Export {
    std::shared_ptr<AudioEncoder> audio;
    std::shared_ptr<VideoEncoder> video;
    std::shared_ptr<MediaWriter> writer;
};

constexpr int kWidth = 320, kHeight = 240;

// Runs an export of `spec.frames` solid pictures and their sound; returns the output path.
QString runExport(const ExportSpec& spec) {
    const QString path = fixturePath(spec.name);
    QFile::remove(path);
    const bool sound = path.endsWith(".mp3", Qt::CaseInsensitive);
    Export e;
    e.audio = runTask(AudioEncoder::create(sound ? AudioEncoderType::mp3 : AudioEncoderType::aac));
    if (!sound) e.video = runTask(VideoEncoder::create(kWidth, kHeight, spec.fps, spec.bitrate, spec.keyFrameInterval));
    const QByteArray extradata = runTask(e.audio->extradata()).value_or(QByteArray(""));
    const QByteArray sps = e.video ? runTask(e.video->sps()).value_or(QByteArray("")) : QByteArray("");
    const QByteArray pps = e.video ? runTask(e.video->pps()).value_or(QByteArray("")) : QByteArray("");
    e.writer = runTask(MediaWriter::create(path, extradata, !sound, kWidth, kHeight, spec.fps, spec.bitrate,
                                           spec.keyFrameInterval, sps, pps));
    runTask(e.audio->setWriter(e.writer));
    if (e.video) runTask(e.video->setWriter(e.writer));

    QByteArray y(kWidth * kHeight, '\0'), uv(kWidth * kHeight / 2, char(128));
    QByteArray block(882 * 4, '\0');
    int64_t samples = 0;
    double phase = 0;
    std::vector<QCoro::Task<int64_t>> answers;
    for (int i = 0; i < spec.frames; ++i) {
        if (i == spec.stopAfter) return path; // the wrappers go undestroyed, as on an error
        if (e.video) {
            // A moving ramp: flat pictures would make encoders choose key frames of their own.
            for (int r = 0; r < kHeight; ++r)
                for (int c = 0; c < kWidth; ++c) y[r * kWidth + c] = char(16 + (c + r + 4 * i) % 200);
            auto sending = e.video->sendNV12Frame(reinterpret_cast<const uint8_t*>(y.constData()), kWidth,
                                                  reinterpret_cast<const uint8_t*>(uv.constData()), kWidth, kWidth,
                                                  kHeight, int64_t(i) * 1000000 / spec.fps);
            if (spec.burst) answers.push_back(std::move(sending));
            else runTask(std::move(sending));
        }
        // 20 ms blocks keep up with the frame clock.
        while (samples * spec.fps < int64_t(i + 1) * 44100) {
            auto* s = reinterpret_cast<int16_t*>(block.data());
            for (int k = 0; k < 882; ++k, phase += 2 * M_PI * 440 / 44100) s[2 * k] = s[2 * k + 1] = int16_t(8000 * std::sin(phase));
            auto sending = e.audio->sendS16Samples(block, samples);
            if (spec.burst) answers.push_back(std::move(sending));
            else runTask(std::move(sending));
            samples += 882;
        }
    }
    for (auto& answer : answers) runTask(std::move(answer));
    runTask(e.audio->flush());
    if (e.video) runTask(e.video->flush());
    runTask(e.audio->destroy());
    if (e.video) runTask(e.video->destroy());
    runTask(e.writer->destroy());
    return path;
}

} // namespace

TEST(HostExport, WritesEachContainerWithItsCodecs) {
    struct Case {
        const char* name;
        const char* video;
        const char* audio;
        uint32_t tag;
    };
    for (const Case& c : {Case{"out.mp4", "h264", "aac", 0}, Case{"out.avi", "mpeg4", "mp3", MKTAG('X', 'V', 'I', 'D')},
                          Case{"OUT.MP4", "h264", "aac", 0}, Case{"out.mp3", "", "mp3", 0}}) {
        SCOPED_TRACE(c.name);
        const StreamReport r = inspect(runExport({c.name}));
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.videoCodec, QString(c.video));
        EXPECT_EQ(r.audioCodec, QString(c.audio));
        EXPECT_NEAR(r.duration, 1.0, 0.12);
        EXPECT_GT(r.audioPackets, 30);
        if (*c.video) {
            EXPECT_EQ(r.videoFrames, 30);
            EXPECT_EQ(r.decodedFrames, 30);
            EXPECT_EQ(r.width, kWidth);
            EXPECT_EQ(r.height, kHeight);
        } else {
            EXPECT_EQ(r.videoFrames, 0);
        }
        if (c.tag) { EXPECT_EQ(r.videoTag, c.tag); }
    }
}

// What a whole export prints on the standard error: the encoders' own statistics (x264's frame
// and macroblock counts, AAC's average quantiser) come at every export's end and must not.
TEST(HostExport, AnExportPrintsNoEncoderStatistics) {
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    dup2(captured.handle(), 2);
    for (const char* name : {"quiet.mp4", "quiet.avi"}) runExport({name});
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    captured.seek(0);
    const QString printed = QString::fromUtf8(captured.readAll());
    for (const char* statistic : {"frame I:", "mb I  I16..4", "kb/s:", "Qavg:", "[libx264 @", "[aac @"}) {
        EXPECT_FALSE(printed.contains(QLatin1String(statistic))) << statistic << " in:\n" << printed.toStdString();
    }
}

// The export keeps several pictures and blocks with the encoders before it awaits their
// answers: the host must still encode them in the order they were sent.
TEST(HostExport, CallsSentTogetherAreEncodedInOrder) {
    const StreamReport r = inspect(runExport({"burst.mp4", 90, 30, 1, 0, -1, true}));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.videoFrames, 90);
    EXPECT_EQ(r.decodedFrames, 90);
    EXPECT_NEAR(r.duration, 3.0, 0.12);
    EXPECT_GT(r.audioPackets, 120);
}

// Pictures sent together from one caller buffer that is rewritten as soon as each call returns:
// every picture reaches the file as it was when it was sent, also when the encoder scales it
// from another size, an odd one too.
TEST(HostExport, PicturesSentTogetherKeepTheirOwnPixels) {
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"own-size.mp4", kWidth, kHeight}, Case{"half-size.mp4", kWidth / 2, kHeight / 2},
                          Case{"odd-size.mp4", 161, 121}}) {
        SCOPED_TRACE(c.name);
        const QString path = fixturePath(c.name);
        QFile::remove(path);
        auto audio = runTask(AudioEncoder::create(AudioEncoderType::aac));
        auto video = runTask(VideoEncoder::create(kWidth, kHeight, 30, 0, 1));
        auto writer = runTask(MediaWriter::create(path, runTask(audio->extradata()).value_or(QByteArray("")), true,
                                                  kWidth, kHeight, 30, 0, 1, runTask(video->sps()).value_or(QByteArray("")),
                                                  runTask(video->pps()).value_or(QByteArray(""))));
        runTask(audio->setWriter(writer));
        runTask(video->setWriter(writer));
        const int uvStride = c.width + (c.width & 1);
        QByteArray y(c.width * c.height, '\0'), uv(uvStride * ((c.height + 1) / 2), char(128));
        constexpr int kFrames = 40;
        std::vector<QCoro::Task<int64_t>> answers;
        for (int i = 0; i < kFrames; ++i) {
            y.fill(char(40 + 4 * i));
            answers.push_back(video->sendNV12Frame(reinterpret_cast<const uint8_t*>(y.constData()), c.width,
                                                   reinterpret_cast<const uint8_t*>(uv.constData()), uvStride,
                                                   c.width, c.height, int64_t(i) * 1000000 / 30));
        }
        y.fill('\0');
        for (auto& answer : answers) runTask(std::move(answer));
        runTask(audio->flush());
        runTask(video->flush());
        runTask(audio->destroy());
        runTask(video->destroy());
        runTask(writer->destroy());
        const StreamReport r = inspect(path);
        ASSERT_EQ(r.width, kWidth);
        ASSERT_EQ(r.meanLuma.size(), size_t(kFrames));
        for (int i = 0; i < kFrames; ++i) EXPECT_NEAR(r.meanLuma[i], 40 + 4 * i, 2.0) << "picture " << i;
    }
}

TEST(HostExport, KeyFrameIntervalIsInSeconds) {
    const StreamReport everySecond = inspect(runExport({"gop1.mp4", 90, 30, 1}));
    EXPECT_EQ(everySecond.videoFrames, 90);
    EXPECT_GE(everySecond.keyFrames, 3);
    EXPECT_LE(everySecond.keyFrames, 4);
    const StreamReport everyFour = inspect(runExport({"gop4.avi", 90, 30, 4, 2000000}));
    EXPECT_EQ(everyFour.keyFrames, 1);
    EXPECT_EQ(everyFour.decodedFrames, 90);
}

TEST(HostExport, AnExportDroppedHalfWayStillOpens) {
    const QString path = runExport({"cut.mp4", 60, 30, 1, 0, 20});
    // The wrappers' finalisers finish the file without being awaited.
    StreamReport r;
    for (int i = 0; i < 100 && !(r = inspect(path)).opened; ++i) QTest::qWait(50);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.videoCodec, QString("h264"));
    EXPECT_EQ(r.videoFrames, 20) << "what the encoder still held went into the file";
    EXPECT_EQ(r.decodedFrames, r.videoFrames);
    EXPECT_NEAR(r.duration, 20.0 / 30, 0.1);
}

TEST(HostExport, FailuresReachTheCaller) {
    // An output type the writer does not know, and a folder that does not exist.
    for (const char* path : {"/tmp/tressel-unknown.mkv", "/nonexistent-folder/out.mp4"}) {
        EXPECT_THROW(runTask(MediaWriter::create(path, QByteArray(""), true, 320, 240, 30, 0, 1, QByteArray(""),
                                                 QByteArray(""))),
                     dorv::HostError)
            << path;
    }
    // Pictures of an impossible size, samples before the encoder has a writer, a torn sample frame.
    EXPECT_THROW(runTask(VideoEncoder::create(321, 240, 30, 0, 1)), dorv::HostError);
    auto audio = runTask(AudioEncoder::create(AudioEncoderType::aac));
    EXPECT_THROW(runTask(audio->sendS16Samples(QByteArray(3528, '\0'), 0)), dorv::HostError);
    auto video = runTask(VideoEncoder::create(320, 240, 30, 0, 1));
    EXPECT_FALSE(runTask(video->sps()).value_or(QByteArray()).isEmpty());
    EXPECT_FALSE(runTask(video->pps()).value_or(QByteArray()).isEmpty());
    EXPECT_FALSE(runTask(audio->extradata()).value_or(QByteArray()).isEmpty()) << "AAC for mp4 has global headers";
    const QString path = fixturePath("fail.mp4");
    auto writer = runTask(MediaWriter::create(path, QByteArray(""), true, 320, 240, 30, 0, 1, QByteArray(""),
                                              QByteArray("")));
    runTask(audio->setWriter(writer));
    EXPECT_THROW(runTask(audio->setWriter(writer)), dorv::HostError) << "linked twice";
    EXPECT_THROW(runTask(audio->sendS16Samples(QByteArray(7, '\0'), 0)), dorv::HostError);
    runTask(video->setWriter(writer));
    EXPECT_THROW(runTask(video->sendNV12Frame(nullptr, 320, nullptr, 320, 320, 240, 0)), dorv::HostError);
    runTask(audio->destroy());
    runTask(video->destroy());
    EXPECT_NO_THROW(runTask(audio->destroy())) << "a second destroy sends nothing";
    runTask(writer->destroy());
    EXPECT_EQ(writer->_handle, 0);
    // A writer whose encoders were never linked leaves no playable file: that is an error.
    auto lonely = runTask(MediaWriter::create(fixturePath("lonely.mp4"), QByteArray(""), true, 320, 240, 30, 0, 1,
                                              QByteArray(""), QByteArray("")));
    EXPECT_THROW(runTask(lonely->destroy()), dorv::HostError);
}

namespace {

// Nice values of this process's threads, by thread id.
std::map<int, int> threadNiceValues() {
    std::map<int, int> nice;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // Fields after the command name in parentheses; the nice value is field 19.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16) nice[tid.toInt()] = fields[16].toInt();
    }
    return nice;
}

} // namespace

// The H.264 encoder's own threads run at the priority of the thread that opens them, as the rest
// of an export does: they do most of its work, and at a lower priority other work on the machine
// would take their share.
TEST(HostExport, EncoderThreadsRunAtThePriorityOfTheThreadThatOpensThem) {
    const id_t self = static_cast<id_t>(gettid());
    const int opening = getpriority(PRIO_PROCESS, self);
    // At the lowest priority there is no lower one to tell apart.
    if (opening >= 19) GTEST_SKIP() << "the suite runs at the lowest priority";
    const std::map<int, int> before = threadNiceValues();
    {
        dorv::VideoStreamEncoder encoder(dorv::VideoEncoderParams{320, 240, 30, 0, 1});
        EXPECT_EQ(getpriority(PRIO_PROCESS, self), opening);
        int started = 0, same = 0;
        for (const auto& [tid, nice] : threadNiceValues()) {
            if (before.count(tid)) continue;
            ++started;
            if (nice == opening) ++same;
        }
        EXPECT_GT(started, 0);
        EXPECT_EQ(same, started);
    }
}
