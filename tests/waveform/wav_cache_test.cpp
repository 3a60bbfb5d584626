// The WAV copies: what ffmpeg is asked, when a cached copy is reused, how two requests of one
// path and many paths share the processes, what a failed run leaves, and the start-up clean-up.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <optional>

#include "console_capture.h"
#include "support/fake_dorv_host.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"

namespace tressel::test {
namespace {

using ::testing::_;
using Result = ExtractWavSingleton::ProcessResult;

// How the fake run ends. clean answers exit code 0, failed answers 1, killed answers 0 with the
// killed flag set, and cannotStart throws before any output is written.
enum class RunEnd { clean, failed, killed, cannotStart };

class WavCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A path missing from durations gets an empty answer, which is how a test makes a file
        // count as having no media information.
        ON_CALL(*host, parseMediaInfo(_)).WillByDefault([this](const QString& path) {
            std::optional<dorv::MediaInfoAnswer> answer;
            if (auto it = durations.find(path); it != durations.end()) answer = dorv::MediaInfoAnswer{1, it->second};
            return ready(answer);
        });
        // The run is recorded and counted before it can suspend at the gate, so a test can check
        // calls and running while runs are held.
        wav.setProcessRunner([this](QString program, QStringList args) -> QCoro::Task<Result> {
            calls.append(program + ' ' + args.join(' '));
            ++running;
            mostRunning = std::max(mostRunning, running);
            if (gate) {
                // The local future keeps the awaited state alive after openGate has dropped the
                // promise.
                QFuture<void> open = gate->future();
                co_await open;
            }
            --running;
            if (end == RunEnd::cannotStart) throw std::runtime_error("cannot start ffmpeg");
            // Like ffmpeg, something is written before a failure shows.
            writeFile(args.value(9), end == RunEnd::clean ? QByteArray("RIFF new copy") : QByteArray("RIFF half"));
            // A killed run still carries exit code 0, so the converter has to look at the killed
            // flag as well.
            co_return Result{end == RunEnd::failed ? 1 : 0, end == RunEnd::killed, QByteArray("out")};
        });
    }
    // The converter is a singleton that outlives the fixture, while the runner holds this and
    // conversionEnded holds references to a test's locals. Both must go before those die.
    void TearDown() override {
        wav.setProcessRunner({});
        wav.conversionEnded = nullptr;
    }

    // An existing source file the fake host knows with `durationUs`.
    QString source(const QString& name, qint64 durationUs = 10'000'000) {
        const QString path = home.file(name);
        writeFile(path, "media");
        durations[path] = durationUs;
        return path;
    }
    // The name depends on the text of the path alone, so a test can place or find a copy without
    // converting first.
    QString cachePath(const QString& path) const {
        return ExtractWavSingleton::wavFolder() + '/' + ExtractWavSingleton::generateUniqueSequenceFromPath(path) +
               ".wav";
    }
    // Lists part files as well as finished copies, but no subfolders.
    QStringList folderEntries() const { return QDir(ExtractWavSingleton::wavFolder()).entryList(QDir::Files); }
    // Runs already waiting resume once the promise is finished. With gate null, runs that start
    // later pass straight through.
    void openGate() {
        gate->finish();
        gate.reset();
    }
    void closeGate() {
        gate = std::make_shared<QPromise<void>>();
        gate->start();
    }

    // Declared first, so the temporary home exists before the other members are built and is
    // destroyed after them.
    TempHome home;
    ScopedFakeHost host;
    ExtractWavSingleton& wav = ExtractWavSingleton::instance();
    std::map<QString, qint64> durations;
    QStringList calls;
    // mostRunning keeps the highest value running has reached, which shows a breach of the limit
    // even after the runs have ended.
    int running = 0, mostRunning = 0;
    RunEnd end = RunEnd::clean;
    std::shared_ptr<QPromise<void>> gate;
};

TEST_F(WavCacheTest, RunsFfmpegWithTheTenArgumentsIntoAPartFileRenamedWhenWhole) {
    // Pins the file naming: with another digest, copies already in the cache would no longer be
    // found.
    EXPECT_EQ(ExtractWavSingleton::generateUniqueSequenceFromPath("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const QString path = source("clip one.mp4");
    const QString expected = cachePath(path);
    EXPECT_TRUE(expected.startsWith(home.path())) << expected.toStdString();
    QStringList ended;
    wav.conversionEnded = [&](const QString& p) { ended << p; };
    ConsoleCapture console;
    EXPECT_EQ(runTask(wav.convertToWav(path)), expected);
    // chopped(4) takes off ".wav". The part name still ends in .wav, from which ffmpeg can tell
    // the container, and which lets the clean-up match leftovers.
    const QString part = expected.chopped(4) + ".part.wav";
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], "ffmpeg -i " + path + " -ar 44100 -ac 1 -c:a pcm_s16le -y " + part);
    EXPECT_EQ(readFile(expected), "RIFF new copy");
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(ended, QStringList{path});
    EXPECT_TRUE(console.has("FFmpeg result exitCode:0 stdout: out"));
}

TEST_F(WavCacheTest, NoProcessWithoutMediaInformationOrForAPathThatIsNoLocalFile) {
    const QString unknown = home.file("unknown.mp4");
    writeFile(unknown, "not media");
    const QString existing = source("a.mp4");
    // The first path is a real file the host knows nothing about. The others are a URL, a name
    // ffmpeg would read as an option, a relative name that must not pass for the a.mp4 in the
    // home, a missing file and a folder.
    for (const QString& path : {unknown, QString("http://example.com/a.mp4"), QString("-i"), QString("a.mp4"),
                                home.file("gone.mp4"), home.path()}) {
        EXPECT_EQ(runTask(wav.convertToWav(path)), "") << path.toStdString();
    }
    EXPECT_TRUE(calls.isEmpty()) << calls.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(existing).exists());
}

TEST_F(WavCacheTest, ACachedCopyIsReusedOnlyWhileItsDurationIsWithinTenSeconds) {
    struct Case {
        std::optional<qint64> cachedUs;
        bool reused;
    };
    // The source lasts 20 s. Copies of 10.1 s and 29.999999 s differ by less than 10 s and are
    // kept; 10 s and 30 s differ by exactly 10 s and are converted again, so the limit itself is
    // excluded. A copy without media information is replaced too.
    const Case cases[] = {{20'000'000 - 9'900'000, true}, {20'000'000 + 9'999'999, true},
                          {10'000'000, false},          {30'000'000, false},
                          {0, false},                   {std::nullopt, false}};
    for (const Case& c : cases) {
        calls.clear();
        const QString path = source("film.mp4", 20'000'000);
        const QString cached = cachePath(path);
        // Written afresh in each round, since a conversion in the round before has replaced the
        // content.
        ASSERT_TRUE(writeFile(cached, "RIFF old copy"));
        if (c.cachedUs) durations[cached] = *c.cachedUs;
        else durations.erase(cached);
        // The answer is the same path either way; only the call count and the content tell reuse
        // from a new run.
        EXPECT_EQ(runTask(wav.convertToWav(path)), cached);
        EXPECT_EQ(calls.size(), c.reused ? 0 : 1) << c.cachedUs.value_or(-1);
        EXPECT_EQ(readFile(cached), c.reused ? "RIFF old copy" : "RIFF new copy") << c.cachedUs.value_or(-1);
    }
}

TEST_F(WavCacheTest, TheQueueConvertsImportsSideBySideAndAReimportReusesTheCopy) {
    const QString a = source("a.mp3"), b = source("b.mp3");
    // Closed before the drains start, so that both runs are still held when running is checked.
    closeGate();
    wav.queue << a << b;
    auto first = wav._processQueue();
    auto second = wav._processQueue();
    EXPECT_EQ(running, 2) << "each drain runs its own process";
    openGate();
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_EQ(calls.size(), 2);
    // The copies now answer with the sources' durations: importing again converts nothing.
    durations[cachePath(a)] = durations[a];
    wav.queue << a;
    runTask(wav._processQueue());
    EXPECT_EQ(calls.size(), 2);
    EXPECT_FALSE(wav.isProcessing());
}

TEST_F(WavCacheTest, TwoRequestsOfOnePathShareOneRunAndAtMostFourRunAtOnce) {
    closeGate();
    const QString same = source("same.mp4");
    auto first = wav.convertToWav(same);
    auto second = wav.convertToWav(same);
    std::vector<QCoro::Task<QString>> others;
    for (int i = 0; i < 5; ++i) others.push_back(wav.convertToWav(source(QString("other%1.mp4").arg(i))));
    // Seven requests name six paths. The two for the same path take one place, the first three
    // others fill the remaining three, and the last two wait without having called the runner.
    EXPECT_EQ(calls.size(), ExtractWavSingleton::kMaxProcesses);
    EXPECT_EQ(wav.runningProcesses(), ExtractWavSingleton::kMaxProcesses);
    openGate();
    EXPECT_EQ(runTask(std::move(first)), cachePath(same));
    EXPECT_EQ(runTask(std::move(second)), cachePath(same));
    for (auto& task : others) EXPECT_FALSE(runTask(std::move(task)).isEmpty());
    EXPECT_EQ(calls.size(), 6) << "one run for the shared path, one for each other";
    // The source path is part of the recorded command line, so filtering by it counts the runs for
    // that path.
    EXPECT_EQ(calls.filter(same).size(), 1);
    EXPECT_EQ(mostRunning, ExtractWavSingleton::kMaxProcesses);
    EXPECT_EQ(wav.runningProcesses(), 0);
}

TEST_F(WavCacheTest, AFailedKilledOrMissingRunLeavesNoCacheFile) {
    for (RunEnd how : {RunEnd::failed, RunEnd::killed, RunEnd::cannotStart}) {
        // Set before the conversion, because the runner reads end only after the gate.
        end = how;
        const QString path = source(QString("broken%1.mp4").arg(int(how)));
        QStringList ended;
        // Replaced in each round, as the previous callback refers to a list that is gone. The
        // notice is expected after failures too, once for each path.
        wav.conversionEnded = [&](const QString& p) { ended << p; };
        ConsoleCapture console;
        EXPECT_EQ(runTask(wav.convertToWav(path)), "") << int(how);
        EXPECT_TRUE(console.has("Error loading cached file: ")) << int(how);
        EXPECT_EQ(ended, QStringList{path}) << int(how);
    }
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();
}

TEST_F(WavCacheTest, WithoutTheFfmpegProgramTheAnswerIsEmptyAndSaysSo) {
    // An empty runner makes the converter start a real process, looked up through PATH.
    wav.setProcessRunner({});
    const QByteArray oldPath = qgetenv("PATH");
    // The home holds no ffmpeg, so the start fails even on a machine that has one installed.
    qputenv("PATH", home.path().toUtf8());
    ConsoleCapture console;
    const QString answer = runTask(wav.convertToWav(source("a.mp4")));
    qputenv("PATH", oldPath);
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(console.has("Error loading cached file: ")) << console.lines().join('\n').toStdString();
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(WavCacheTest, AStopAtQuitKillsTheRunningFfmpegAndRemovesItsPartialCopy) {
    // A stand-in ffmpeg that writes part of its output, then runs on until it is killed.
    wav.setProcessRunner({});
    const QString bin = home.file("bin");
    QDir().mkpath(bin);
    const QString program = bin + "/ffmpeg";
    // The loop leaves the last argument, the output path, in last. exec puts sleep in the shell's
    // own process, so the kill reaches it and no child stays behind.
    writeFile(program, "#!/bin/sh\nfor last; do :; done\nprintf RIFF > \"$last\"\nexec sleep 600\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);
    const QString path = source("long.mp4");
    const QString part = cachePath(path).chopped(4) + ".part.wav";
    bool ended = false;
    wav.conversionEnded = [&](const QString&) { ended = true; };
    auto converting = wav.convertToWav(path);
    // Waits for both the registered process and its output, so that the stop meets a run with a
    // partial copy on disk.
    QTRY_VERIFY_WITH_TIMEOUT(wav._runningProcesses.size() == 1 && QFile::exists(part), 20000);
    wav.stopAll();
    // Checked before events are processed again, so stopAll has to remove the file itself and not
    // leave it to the ending run.
    EXPECT_FALSE(QFile::exists(part));
    // The killed run ends as a failed one long before the stand-in's own end.
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    qputenv("PATH", oldPath);
    EXPECT_TRUE(wav._runningProcesses.isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();
}

TEST_F(WavCacheTest, CleanUpDeletesOnlyOldWavFilesDirectlyInTheFolder) {
    const QString folder = ExtractWavSingleton::wavFolder();
    {
        // Must come before any file is written, while the folder does not exist yet; the clean-up
        // then only reports that.
        ConsoleCapture console;
        runTask(wav.checkAndDeleteOldFiles());
        EXPECT_EQ(console.lines(), QStringList{"Directory does not exist"});
    }
    struct Entry {
        QString name;
        double ageDays;
        bool kept;
    };
    // The age limit falls between 10.9 and 11 days. The suffix is matched by case, part files
    // count, and neither subfolders nor a folder named like a WAV file are entered or deleted.
    const Entry entries[] = {{"young.wav", 10.9, true},     {"old.wav", 11.0, false}, {"older.part.wav", 40, false},
                             {"upper.WAV", 40, true},       {"other.mp3", 40, true},  {"sub/inner.wav", 40, true},
                             {"folder.wav/inner.wav", 40, true}};
    // Taken before the clean-up runs, so the file set to 11.0 days is slightly older than that
    // when it is examined.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Entry& e : entries) {
        const QString path = folder + '/' + e.name;
        ASSERT_TRUE(writeFile(path, "RIFF"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The product is computed in double because ageDays is one: 40 days are 3,456,000,000 ms,
        // more than a 32-bit int holds.
        ASSERT_TRUE(file.setFileTime(now.addMSecs(qint64(-e.ageDays * 24 * 3600 * 1000)),
                                     QFileDevice::FileModificationTime));
    }
    runTask(wav.checkAndDeleteOldFiles());
    for (const Entry& e : entries) EXPECT_EQ(QFile::exists(folder + '/' + e.name), e.kept) << e.name.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/folder.wav").isDir());
}

} // namespace
} // namespace tressel::test
