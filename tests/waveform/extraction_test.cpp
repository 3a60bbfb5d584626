// The extraction queue: how many run, when they start, what a placeholder holds, who is told,
// how a failed source is tried again; and the data and state records it keeps.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

#include "console_capture.h"
#include "support/fake_dorv_host.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_state_manager.h"
#include "wav_fixture.h"

namespace tressel::test {
namespace {

using ::testing::_;
// The longest wait in milliseconds, not a pause: qWaitFor returns as soon as its condition holds,
// so a large value costs time only when a test fails.
constexpr int kWait = 30000;

// The tests share one process-wide extraction object, so whatever a test leaves in its queue,
// cache or clock would reach the next. SetUp and TearDown bring these back to a known state, and
// the fake host answers media questions from `durations`.
class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ON_CALL(*host, parseMediaInfo(_)).WillByDefault([this](const QString& path) {
            std::optional<dorv::MediaInfoAnswer> answer;
            // A path that is not in `durations` gets an empty answer, which stands for a file the
            // host cannot describe.
            if (auto it = durations.find(path); it != durations.end()) answer = dorv::MediaInfoAnswer{1, it->second};
            return ready(answer);
        });
        extraction.waveformCache.clear();
        extraction.loadWaveforms(true, {});
    }
    void TearDown() override {
        // The order matters. The waiting sources go first, because each extraction that ends
        // starts the next one. Then the running ones are waited for, and only after that is the
        // cache cleared, since a running extraction could still put its entry back.
        extraction.pendingSources.clear();
        EXPECT_TRUE(QTest::qWaitFor([&] { return extraction.inWorkPaths.isEmpty(); }, kWait));
        extraction.waveformCache.clear();
        extraction.clock = savedClock;
        ExtractWavSingleton::instance().setProcessRunner({});
    }

    // A mono WAV of `seconds` at 1000 Hz (40 frames a window) at half scale.
    QString wav(const QString& name, int seconds = 2) {
        // Two seconds at 1000 Hz are 2000 frames, or 50 windows of 40 frames. The sample 16384 out
        // of 32768 gives 0.5 in each window.
        return writeWav(home.file(name), WavSpec().withRate(1000), constantPcm(seconds * 1000, 16384));
    }
    // The duration is in microseconds, while WaveformData keeps milliseconds.
    static MediaInfo info(qint64 durationUs) { return MediaInfo(1, durationUs, 0, 0, 1, 0); }
    // False both when there is no entry yet and when the entry is still a placeholder.
    bool complete(const QString& path) const {
        const auto data = extraction.find(path);
        return data && data->isComplete;
    }

    TempHome home;
    ScopedFakeHost host;
    std::map<QString, qint64> durations;
    WaveformExtractionSingleton& extraction = WaveformExtractionSingleton::instance();
    // Copied while the fixture is built, before a test can put in its own clock. It has to stay
    // below `extraction`, because members are initialised in the order of their declaration.
    std::function<qint64()> savedClock = extraction.clock;
};

TEST_F(ExtractionTest, AtMostFourRunAndEachStartsTwoHundredMsAfterItsTrigger) {
    WaveformSources sources;
    for (int i = 0; i < 6; ++i) {
        const QString path = wav(QString("s%1.wav").arg(i));
        sources.push_back({path, info(2'000'000)});
    }
    QElapsedTimer clock;
    clock.start();
    // Six triggers with the same list must neither queue a source twice nor take more places than
    // allowed: four sources are in work and two wait.
    for (int i = 0; i < 6; ++i) extraction.loadWaveforms(true, sources);
    // A place is taken during the call itself, although the work begins only after the delay. That
    // is why the list is full while the cache is still empty.
    EXPECT_EQ(extraction.inWorkPaths.size(), WaveformExtractionSingleton::kMaxInWork);
    EXPECT_TRUE(extraction.waveformCache.isEmpty()) << "nothing starts before its delay";
    const QString first = sources[0].first;
    ASSERT_TRUE(QTest::qWaitFor([&] { return extraction.find(first) != nullptr; }, kWait));
    EXPECT_GE(clock.elapsed(), 200);
    // Every end starts the next one: all six finish without another trigger.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(sources.begin(), sources.end(), [&](const auto& s) {
        return complete(s.first);
    }); }, kWait));
    const auto data = extraction.find(first);
    EXPECT_EQ(data->samples, std::vector<double>(50, 0.5));
    EXPECT_EQ(data->durationMs, 2000);
    EXPECT_EQ(data->sampleRate, 1000);
}

TEST_F(ExtractionTest, NothingStartsWhileSwitchedOffAndTheFirstStartsTwoHundredMsAfterSwitchingOn) {
    const QString path = wav("a.wav");
    ConsoleCapture console;
    // The switch is held off before the first load, so the sources are remembered but none of them
    // takes a place in work.
    extraction.setShowwWaveform(false);
    // Every rebuild of the timeline loads again; the hold is said once, not once a rebuild.
    for (int rebuild = 0; rebuild < 5; ++rebuild) extraction.loadWaveforms(false, {{path, info(2'000'000)}});
    EXPECT_TRUE(extraction.inWorkPaths.isEmpty());
    EXPECT_EQ(console.lines().count(QStringLiteral("WaveformState processQueue showWaveform: false")), 1)
        << console.lines().join(u'\n').toStdString();
    QElapsedTimer clock;
    clock.start();
    extraction.setShowwWaveform(true);
    // Switching on is enough to start what the held loads left behind, with no further
    // loadWaveforms. Five loads of one path still give a single entry.
    EXPECT_EQ(extraction.inWorkPaths, QStringList{path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return extraction.find(path) != nullptr; }, kWait));
    EXPECT_GE(clock.elapsed(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return complete(path); }, kWait));
    // Switched off again: said again.
    extraction.setShowwWaveform(false);
    extraction.loadWaveforms(false, {{path, info(2'000'000)}});
    // The count covers the whole capture, so 2 is the line from the first hold and one more from
    // this one.
    EXPECT_EQ(console.lines().count(QStringLiteral("WaveformState processQueue showWaveform: false")), 2);
    // The switch belongs to the shared object and is put back on before the test ends.
    extraction.setShowwWaveform(true);
}

TEST_F(ExtractionTest, PlaceholderSizeFollowsTheMediaDuration) {
    struct Case {
        qint64 durationUs;
        std::size_t zeros;
        qint64 durationMs;
    };
    // A placeholder has one zero for each 40 ms, rounded to the nearest: 10019 ms is 250.475
    // windows and gives 250, while 10020 ms is 250.5 and gives 251. A duration under one whole
    // millisecond, or one as long as 25 hours, is replaced by 30 s, which is 750 zeros.
    const Case cases[] = {{10'000'000, 250, 10000},   {0, 750, 30000},    {999, 750, 30000},
                          {10'019'000, 250, 10019},   {10'020'000, 251, 10020},
                          {25LL * 3600 * 1'000'000, 750, 30000}};
    int i = 0;
    for (const Case& c : cases) {
        // Not a WAV: the placeholder stays and the entry is incomplete.
        const QString path = home.file(QString("m%1.mp3").arg(i++));
        writeFile(path, "ID3 and no RIFF header anywhere in this file at all");
        // Called directly, so neither the queue nor its delay plays a part, and the entry can be
        // read as soon as the task is done.
        runTask(extraction._extractFromData(path, info(c.durationUs)));
        const auto data = extraction.find(path);
        ASSERT_TRUE(data) << c.durationUs;
        EXPECT_EQ(data->samples, std::vector<double>(c.zeros, 0.0)) << c.durationUs;
        EXPECT_EQ(data->durationMs, c.durationMs) << c.durationUs;
        EXPECT_EQ(data->sampleRate, 44100);
        EXPECT_EQ(data->channels, 1);
        EXPECT_FALSE(data->isComplete);
    }
}

TEST_F(ExtractionTest, TheFileSizesThePlaceholderAndAnExtraLastValueIsNotCopied) {
    // At 44100 Hz a window is 1764 frames. 441100 frames fill 250 windows and leave 100 frames
    // over, which make the 251st value. The samples are negative to show that a value is the size
    // of the peak, without its sign.
    const QString path = writeWav(home.file("long.wav"), {}, constantPcm(441100, -16384));
    auto placeholder = std::make_shared<WaveformData>();
    placeholder->samples.assign(250, 0.0);
    const WaveformData result = runTask(extraction.generateTrueWaveform(path, path, placeholder));
    EXPECT_EQ(result.samples, std::vector<double>(251, 0.5));
    EXPECT_EQ(result.durationMs, 10002);
    // Working out the values does not mark them complete, so a caller cannot take the returned
    // flag as a sign of success.
    EXPECT_FALSE(result.isComplete);
    EXPECT_EQ(placeholder->samples, std::vector<double>(250, 0.5)) << "filled in place, as far as it reaches";
    // A placeholder of another size takes the file's own.
    const QString stereo = writeWav(home.file("stereo.wav"), WavSpec().withRate(8000).withChannels(2), constantPcm(2 * 4000, 8192));
    auto other = std::make_shared<WaveformData>();
    other->samples.assign(750, 0.0);
    runTask(extraction.generateTrueWaveform(stereo, stereo, other));
    // One value too many was left out above, but 750 against 13 is another size altogether, so the
    // samples are replaced along with the rate, the channels and the duration. The shared object
    // itself stays the same, so its holders see the new data.
    EXPECT_EQ(other->samples, std::vector<double>(13, 0.25));
    EXPECT_EQ(other->sampleRate, 8000);
    EXPECT_EQ(other->channels, 2);
    EXPECT_EQ(other->durationMs, 500);
}

TEST_F(ExtractionTest, ASourceOnTwoSlicesIsExtractedOnceAndBothManagersAreTold) {
    const QString path = wav("shared.wav");
    WaveformStateManager one, two, elsewhere;
    one.loadAudio(path);
    two.loadAudio(path);
    elsewhere.loadAudio(home.file("other.wav"));
    // A manager reads finished as soon as it has registered its path, even though nothing has been
    // extracted. The state therefore says nothing about whether data exists.
    EXPECT_EQ(one.state(), WaveformState::finished);
    QSignalSpy toldOne(&one, &WaveformStateManager::changed), toldTwo(&two, &WaveformStateManager::changed),
        toldElsewhere(&elsewhere, &WaveformStateManager::changed);
    ConsoleCapture console;
    // Two slices of one source give one entry; the layout runs again while it is extracted.
    extraction.loadWaveforms(true, {{path, info(2'000'000)}});
    // This load comes while the source is in work and the one further down when it is complete.
    // Neither may start it again, which the single start line in the console confirms.
    extraction.loadWaveforms(true, {{path, info(2'000'000)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return complete(path); }, kWait));
    extraction.loadWaveforms(true, {{path, info(2'000'000)}});
    EXPECT_TRUE(extraction.inWorkPaths.isEmpty()) << "a complete source is not extracted again";
    EXPECT_EQ(console.lines().filter("WaveformState extractWaveformData audioPath: " + path).size(), 1);
    // At least one, not exactly one, because progress notices may come before the notice at the
    // end.
    EXPECT_GE(toldOne.size(), 1);
    EXPECT_GE(toldTwo.size(), 1);
    EXPECT_EQ(toldElsewhere.size(), 0);
    // Data complete: a new slice view has nothing to register for.
    WaveformStateManager later;
    later.loadAudio(path);
    EXPECT_EQ(later.state(), WaveformState::finished);
    // The empty path shows that the manager did not register: with complete data in the cache
    // there is no news to wait for.
    EXPECT_TRUE(later.audioPath().isEmpty());
}

TEST_F(ExtractionTest, AFailedSourceWaitsForItsConversionAndHoldsNoOtherBack) {
    const QString film = home.file("film.mp3");
    writeFile(film, "ID3 not a wav, the copy is not there yet");
    // The host knows this file's duration, so the failure comes from its content, which has no
    // RIFF header, and not from missing media information.
    durations[film] = 2'000'000;
    const QString next = wav("next.wav");
    const WaveformSources sources{{film, info(2'000'000)}, {next, info(2'000'000)}};
    ConsoleCapture console;
    extraction.loadWaveforms(true, sources);
    ASSERT_TRUE(QTest::qWaitFor([&] { return complete(next); }, kWait)) << "the source after it goes on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return extraction.inWorkPaths.isEmpty(); }, kWait));
    EXPECT_FALSE(complete(film));
    // The same list again, now with free places. The failed source must still be passed over, or
    // each rebuild of the timeline would read the unusable file once more.
    extraction.loadWaveforms(true, sources);
    EXPECT_TRUE(extraction.inWorkPaths.isEmpty()) << "no retry before a new conversion";
    EXPECT_EQ(console.lines().filter("WaveformState extractWaveformData audioPath: " + film).size(), 1);

    // The conversion ends: its copy is read.
    ExtractWavSingleton& converter = ExtractWavSingleton::instance();
    // Stands in for the external converter: it writes a good WAV to the path found at index 9 of
    // the arguments and returns a default result. The samples are 8192, so the 0.25 expected below
    // can only come from this copy.
    converter.setProcessRunner([&](QString, QStringList args) -> QCoro::Task<ExtractWavSingleton::ProcessResult> {
        writeWav(args.value(9), WavSpec().withRate(1000), constantPcm(2000, 8192));
        co_return ExtractWavSingleton::ProcessResult{};
    });
    auto locating = converter.getWavPath(film);
    // The copy's path is known only to the converter, so it is asked for first. The host must have
    // the duration before the conversion runs, because the end of the conversion sets off the
    // reading of the copy.
    durations[runTask(std::move(locating))] = 2'000'000;
    EXPECT_FALSE(runTask(converter.convertToWav(film)).isEmpty());
    // No loadWaveforms is called here: the end of the conversion brings the source back. The entry
    // is found under the original path, not under that of the copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return complete(film); }, kWait));
    EXPECT_EQ(extraction.find(film)->samples, std::vector<double>(50, 0.25));
    EXPECT_TRUE(console.has("WaveformState parse: "));
}

TEST_F(ExtractionTest, ProgressNoticesAreMoreThanOneHundredMsApart) {
    // 25 Hz: one frame a window, six batches of values.
    const QString path = writeWav(home.file("n.wav"), WavSpec().withRate(25), constantPcm(5 * 12000 + 1, 3000));
    qint64 now = 0;
    // Time moves 60 ms at each reading, however fast the machine is. One reading after a notice is
    // too soon for the next, while two make 120 ms and pass the 100 ms limit.
    extraction.clock = [&] { return now += 60; };
    WaveformStateManager manager;
    manager.loadAudio(path);
    std::vector<qint64> notices;
    QObject::connect(&manager, &WaveformStateManager::changed, [&] { notices.push_back(now); });
    runTask(extraction._extractFromData(path, info(2'400'040'000)));
    ASSERT_TRUE(complete(path));
    EXPECT_EQ(extraction.find(path)->samples.size(), 60001u);
    ASSERT_GE(notices.size(), 3u) << "progress notices and the one at the end";
    notices.pop_back(); // the end's notice is not spaced
    for (std::size_t i = 1; i < notices.size(); ++i) EXPECT_GT(notices[i] - notices[i - 1], 100);
    // The notice at the end is already removed, so this counts progress notices alone.
    EXPECT_LT(notices.size(), 6u) << "fewer notices than batches";
}

TEST(WaveformRecords, DataEqualityTextAndPeak) {
    // The highest sample is in the middle, so a peak taken from the first or the last value would
    // not give the 0.500 expected in the text.
    const WaveformData base{{0.1, 0.5, 0.25}, 44100, 120, 1, true};
    struct Case {
        const char* name;
        WaveformData other;
        bool equal;
    };
    // Samples are compared one by one with a tolerance of 0.0001. The "within" row also differs in
    // isComplete and is still equal, so equality cannot tell a finished entry from an unfinished
    // one with the same values.
    const Case cases[] = {
        {"same", base, true},
        {"within 0.0001", {{0.1 + 0.00009, 0.5, 0.25}, 44100, 120, 1, false}, true},
        {"beyond 0.0001", {{0.1 + 0.00011, 0.5, 0.25}, 44100, 120, 1, true}, false},
        {"shorter", {{0.1, 0.5}, 44100, 120, 1, true}, false},
        {"rate", {{0.1, 0.5, 0.25}, 48000, 120, 1, true}, false},
        {"duration", {{0.1, 0.5, 0.25}, 44100, 121, 1, true}, false},
        {"channels", {{0.1, 0.5, 0.25}, 44100, 120, 2, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(base == c.other, c.equal) << c.name;
    EXPECT_EQ(base.toString(), "WaveformData(samples: 3, sampleRate: 44100, durationMs: 120, channels: 1, peak: 0.500)");
    // With no samples the peak is 0, not an error.
    EXPECT_EQ(WaveformData{}.peakAmplitude(), 0.0);
    EXPECT_EQ(WaveformData{}.toString(), "WaveformData(samples: 0, sampleRate: 44100, durationMs: 0, channels: 1, peak: 0.000)");
}

TEST(WaveformRecords, StateManagerStatesErrorsAndNews) {
    TempHome home;
    WaveformExtractionSingleton& extraction = WaveformExtractionSingleton::instance();
    WaveformStateManager manager;
    QSignalSpy changed(&manager, &WaveformStateManager::changed);
    manager.loadAudio("/m/a.wav");
    EXPECT_EQ(manager.state(), WaveformState::finished);
    EXPECT_EQ(manager.audioPath(), "/m/a.wav");
    // Counts the entries instead of asking whether there is one, so a second registration of the
    // same manager would show as 2.
    const auto listed = [&] {
        return std::count(extraction.extractListeners.begin(), extraction.extractListeners.end(), &manager);
    };
    EXPECT_EQ(listed(), 1);
    manager.loadAudio("/m/a.wav");
    EXPECT_EQ(listed(), 1) << "listed once";
    changed.clear();
    struct News {
        QString path;
        int notices;
    };
    // The news goes out with a path, and the manager passes on only its own: "/m/b.wav" gives no
    // notice and "/m/a.wav" gives one.
    for (const News& n : {News{"/m/b.wav", 0}, News{"/m/a.wav", 1}}) {
        manager._onExtractNews(n.path);
        EXPECT_EQ(changed.size(), n.notices) << n.path.toStdString();
        changed.clear();
    }
    manager.dispose();
    EXPECT_EQ(listed(), 0);
    manager._onExtractNews("/m/a.wav");
    // Loading after dispose neither throws nor registers again. The manager goes to the error
    // state and keeps the text, but sends no notice, so a caller has to ask for the state.
    manager.loadAudio("/m/a.wav");
    EXPECT_EQ(manager.state(), WaveformState::error);
    EXPECT_EQ(manager.errorText().value_or(""), "WaveformStateManager has been disposed - cannot load audio");
    EXPECT_EQ(changed.size(), 0) << "a disposed manager has no listeners";
    {
        // This manager goes out of scope without a call to dispose. The list holds plain pointers,
        // so its destructor has to take it off, or the next news would reach an object that no
        // longer exists.
        WaveformStateManager gone;
        gone.loadAudio("/m/c.wav");
    }
    EXPECT_TRUE(std::none_of(extraction.extractListeners.begin(), extraction.extractListeners.end(),
                             [](WaveformStateManager* m) { return m->audioPath() == "/m/c.wav"; }))
        << "a manager that goes is off the list";
}

} // namespace
} // namespace tressel::test
