// Playback and recording against the private PulseAudio server of the test script: a null sink
// "tressel_sink" whose monitor is remapped as the source "tressel_mic".
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "support/run_task.h"
#include "support/sound_server.h"
#include "support/temp_home.h"
#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/embeded_plugin/audio_player.h"
#include "tressel/embeded_plugin/audio_recorder.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Each test needs the sound server, so the check for it comes first in SetUp, ahead of the
// channel's initialization.
class AudioIo : public ::testing::Test {
protected:
    void SetUp() override {
        TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
        EmbededMethodChannel::ensureInitialized();
    }
};

// Interleaved 16-bit stereo, so a frame takes 4 bytes and both channels carry the same 440 Hz
// tone. At 44100 frames a second, sine(44100) is one second, or 176400 bytes.
QByteArray sine(int frames) {
    QByteArray pcm(frames * 4, '\0');
    auto* s = reinterpret_cast<int16_t*>(pcm.data());
    for (int i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = int16_t(6000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    return pcm;
}

// What a header claims, next to the file's real size. The defaults stay in place when the header
// is refused, except fileBytes, which is set beforehand.
struct Wav {
    bool valid = false;
    int rate = 0, channels = 0, bits = 0;
    qint64 dataBytes = 0, fileBytes = 0;
    // Bytes divided by bytes per second: 176400 / (44100 * 2 * 16 / 8) is 1. A refused file has
    // rate 0 and lasts 0 seconds.
    double seconds() const { return rate > 0 ? double(dataBytes) / (rate * channels * bits / 8) : 0; }
};

// Accepts only the plain 44-byte header with "data" at offset 36; a file with another chunk before
// its data counts as invalid.
Wav readWav(const QString& path) {
    Wav w;
    const QByteArray b = readFile(path);
    w.fileBytes = b.size();
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " || b.mid(36, 4) != "data") return w;
    std::array<char, 44> header;
    std::memcpy(header.data(), b.constData(), header.size());
    w.channels = qFromLittleEndian<quint16>(header.data() + 22);
    w.rate = int(qFromLittleEndian<quint32>(header.data() + 24));
    w.bits = qFromLittleEndian<quint16>(header.data() + 34);
    w.dataBytes = qFromLittleEndian<quint32>(header.data() + 40);
    // The RIFF size must be 36 more than the data size, for example 1036 for 1000 bytes of data.
    // The data size may be smaller than what follows the header, which leaves room for a file read
    // while it is still growing, but it may not promise more than is there.
    w.valid = qFromLittleEndian<quint32>(header.data() + 4) == quint32(36 + w.dataBytes) && w.dataBytes <= b.size() - 44;
    return w;
}

// Reads the current device list at each call, so it can be polled for a device that appears or
// goes away; empty means not listed.
QString inputId(const QString& name) {
    for (const auto& d : AudioDeviceEnumerator::instance().devices)
        if (d.id == name) return d.id;
    return {};
}

} // namespace

TEST_F(AudioIo, OneSecondPlayedCountsAboutOneSecondOfFrames) {
    auto player = runTask(AudioPlayer::create());
    ASSERT_TRUE(player->valid());
    runTask(player->writeBuffer(sine(44100)));
    // Nothing has been played before start(), so all the frames written are still queued.
    EXPECT_EQ(runTask(player->bufferSamples()), 44100) << "queued = written - played";
    ASSERT_TRUE(runTask(player->start()));
    QTest::qWait(300);
    const int64_t early = runTask(player->progress());
    EXPECT_GT(early, 0);
    // 300 ms is about 13230 frames. The limit of 35280 leaves room for a slow wake-up, yet lies
    // below the 44100 that a count of written frames would give.
    EXPECT_LT(early, 44100 * 8 / 10) << "progress follows what was played, not what was written";
    int64_t last = early;
    // The number of rounds is bounded so that a stalled device fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < 100 && runTask(player->bufferSamples()) > 0; ++i) {
        QTest::qWait(30);
        const int64_t now = runTask(player->progress());
        EXPECT_GE(now, last);
        last = now;
    }
    QTest::qWait(200);
    const int64_t played = runTask(player->progress());
    // The tolerance of 6 percent is 2646 frames either way.
    EXPECT_NEAR(double(played), 44100.0, 44100 * 0.06);
    EXPECT_EQ(runTask(player->bufferSamples()), 0);
    runTask(player->stop());
}

TEST_F(AudioIo, RecordingTheMonitorGivesAValidWavOfAboutOneSecond) {
    TempHome home;
    AudioDeviceEnumerator::instance().start();
    QTRY_VERIFY_WITH_TIMEOUT(!inputId("tressel_mic").isEmpty(), 5000);

    bool stopped = false;
    auto recorder = runTask(AudioRecorder::create([&] { stopped = true; }));
    // The same recorder is started again below, so a refused device must leave it usable.
    EXPECT_FALSE(runTask(recorder->start("no-such-device", home.file("x.wav"))));

    // The take lasts about as long as the recorder ran, however late a loaded machine wakes
    // this thread: from when the start returned to when the stop was asked, give or take the
    // device's latency, and never more than the whole span of both calls.
    const QString path = home.file("take.wav");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runTask(recorder->start(inputId("tressel_mic"), path)));
    // Taken after start() returned, for the lower limit. If that is 0.1 s, the stop is asked at
    // 1.3 s and returns at 1.4 s, the take must last between 0.95 s and 1.5 s.
    const double started = clock.elapsed() / 1000.0;
    QTest::qWait(1150);
    // The header is brought up to date while recording: a crash now leaves a readable file.
    const Wav during = readWav(path);
    EXPECT_TRUE(during.valid);
    EXPECT_GT(during.seconds(), 0.7);
    EXPECT_GT(runTask(recorder->progress()), 900);
    const double stopAsked = clock.elapsed() / 1000.0;
    runTask(recorder->stop());
    const double stopReturned = clock.elapsed() / 1000.0;
    const Wav wav = readWav(path);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    // Stricter than readWav(), which lets the header lag: once stopped, it must count every byte.
    EXPECT_EQ(wav.dataBytes, wav.fileBytes - 44);
    EXPECT_GE(wav.seconds(), stopAsked - started - 0.25);
    EXPECT_LE(wav.seconds(), stopReturned + 0.1);
    // The callback is for a recording that ends by itself; a requested stop() must not trigger it.
    EXPECT_FALSE(stopped);
}

// Uses a source of its own, which can be unloaded without taking "tressel_mic" from the other
// tests.
TEST_F(AudioIo, LosingTheDeviceStopsTheRecordingWithANotice) {
    TempHome home;
    QProcess pactl;
    pactl.start("pactl", {"load-module", "module-remap-source", "source_name=tressel_gone",
                          "master=tressel_sink.monitor"});
    ASSERT_TRUE(pactl.waitForFinished(5000));
    // pactl prints the index of the module it loaded, which the unload below needs.
    const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    AudioDeviceEnumerator::instance().start();
    QTRY_VERIFY_WITH_TIMEOUT(!inputId("tressel_gone").isEmpty(), 5000);

    int stops = 0;
    // Declared before create() because the callback captures it by reference; it is filled by the
    // time a started recording can call back. The callback stops the recorder from within its own
    // notice, so stop() has to work there.
    std::shared_ptr<AudioRecorder> recorder;
    recorder = runTask(AudioRecorder::create([&] {
        ++stops;
        runTask(recorder->stop());
    }));
    const QString path = home.file("lost.wav");
    ASSERT_TRUE(runTask(recorder->start(inputId("tressel_gone"), path)));
    QTest::qWait(400);
    QProcess::execute("pactl", {"unload-module", module});
    QTRY_COMPARE_WITH_TIMEOUT(stops, 1, 5000);
    EXPECT_TRUE(readWav(path).valid) << "what was recorded stays readable";
    QTRY_VERIFY_WITH_TIMEOUT(inputId("tressel_gone").isEmpty(), 5000);
}
