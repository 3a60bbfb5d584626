// The host's audio thread: its pump keeps the played count fresh, so it asks for short time
// slices (the thread that made it keeps its own); it ends, with the host's workers, before the
// libraries do.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "media_fixtures.h"
#include "platform/dorv_host/audio_io.h"
#include "platform/dorv_host/host_services.h"
#include "tressel/runtime/thread_latency.h"

namespace {

TEST(AudioThread, AsksForShortTimeSlices) {
    const auto own = tressel::currentTimeSlice();
    if (own == std::chrono::microseconds(0)) GTEST_SKIP() << "this kernel reports no slice";
    dorv::AudioThread thread;
    std::promise<std::chrono::microseconds> slice;
    thread.post([&slice] { slice.set_value(tressel::currentTimeSlice()); });
    auto answer = slice.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), dorv::AudioThread::kAudioThreadSlice);
    EXPECT_EQ(tressel::currentTimeSlice(), own);
}

// Stopping ends the thread after deleting, on that thread, what was left for deletion; calls
// posted later run nowhere.
TEST(AudioThread, StopDeletesWhatWasLeftForDeletionOnItsOwnThreadAndEndsIt) {
    dorv::AudioThread thread;
    QThread* audio = thread.context()->thread();
    auto* object = new QObject;
    object->moveToThread(audio);
    std::atomic<QThread*> deletedOn{nullptr};
    QObject::connect(object, &QObject::destroyed, [&deletedOn] { deletedOn = QThread::currentThread(); });
    object->deleteLater();
    thread.stop();
    EXPECT_EQ(deletedOn.load(), audio);
    EXPECT_TRUE(audio->isFinished());
    std::atomic<bool> ran{false};
    thread.post([&ran] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
    thread.stop();
    EXPECT_TRUE(thread.isStopped());
}

// The process's host ends its sound side, lets its workers finish and ends its log's thread
// when the application object goes, so that nothing of it still talks to the sound server's
// client library, decodes, or uses Qt's file and path services while the libraries' own objects
// go at the program's end (the client library aborted the process now and then; a log line
// written as a test program ended crashed it). A second run of this program uses the sound side,
// leaves a player behind as a closing editor may, leaves frame reads that seek back and forth
// and the decoder's closing on the workers, logs a burst of lines as it ends, and ends; an
// object of its that goes after the application looks, and every line is in the log file.
TEST(ProcessHost, ItsSoundSideWorkersAndLogHaveEndedBeforeTheLibrariesGo) {
    constexpr const char* kStage = "TRESSEL_HOST_END_STAGE";
    constexpr int kLines = 2000;
    constexpr int kReads = 120;
    if (qEnvironmentVariableIsSet(kStage)) {
        auto host = std::dynamic_pointer_cast<dorv::HostServices>(dorv::processHost());
        ASSERT_TRUE(host);
        host->startAudioDeviceEnumerator();
        host->createAudioPlayer();
        auto media = host->parseMediaInfo(tressel::test::clipMp4());
        media.waitForFinished();
        ASSERT_TRUE(media.result());
        auto opening = host->createVideoDecoder(media.result()->handle);
        opening.waitForFinished();
        const int64_t decoder = opening.result();
        for (int i = 0; i < kReads; ++i) host->readVideoFrame({decoder, (i * 397) % 1000, 2});
        struct LooksAtTheEnd {
            dorv::HostServices* host;
            QFuture<void> closing;
            ~LooksAtTheEnd() {
                const bool workersDone = host->workersIdle() && closing.isFinished();
                std::fputs(host->audioEnded() ? "the sound side had ended\n" : "the sound side still ran\n", stderr);
                std::fputs(workersDone ? "the workers had finished\n" : "the workers still ran\n", stderr);
                std::fputs(host->logEnded() ? "the log had ended\n" : "the log still ran\n", stderr);
                std::fflush(stderr);
                if (!host->audioEnded() || !workersDone || !host->logEnded()) std::_Exit(3);
            }
        };
        static LooksAtTheEnd looks{host.get(), host->destroyDecoder(decoder)};
        for (int i = 0; i < kLines; ++i)
            host->writeLog(dorv::LogRequest{4, QStringLiteral("closing line %1").arg(i)});
        return;
    }
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kStage, QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProcessHost.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the sound side had ended"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the workers had finished"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the log had ended"))) << output.toStdString();
    QFile log(data.path() + QStringLiteral("/Tressel/Tressel/logs/tressel.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_EQ(log.readAll().count("] closing line "), kLines);
}

} // namespace
