// The WAV conversion queue: every queued path is converted once, in order, by drains that run
// side by side, and a failing conversion is reported without stopping the queue or reaching
// the caller.
#include <QTest>

#include "media_support.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"

namespace tressel::test {
namespace {

TEST(ExtractWavQueue, ConvertsEachPathOnceInOrderAndSurvivesAFailure) {
    ExtractWavSingleton& wav = ExtractWavSingleton::instance();
    EXPECT_EQ(&wav, &ExtractWavSingleton::instance());
    QStringList converted;
    int running = 0, mostAtOnce = 0;
    wav.setConverter([&](QString path) -> QCoro::Task<QString> {
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await waiting;
        --running;
        if (path.contains("bad")) throw std::runtime_error("cannot convert");
        converted.append(path);
        co_return path + ".wav";
    });
    wav.queue << "/m/a.mp4" << "/m/bad.mp3";
    auto first = wav._processQueue();
    wav.queue << "/m/c.wav";
    auto second = wav._processQueue(); // while the first runs: takes the next path beside it
    run(std::move(first));
    run(std::move(second));
    EXPECT_TRUE(wav.queue.isEmpty());
    EXPECT_EQ(converted, QStringList({"/m/a.mp4", "/m/c.wav"}));
    EXPECT_EQ(mostAtOnce, 2);
    EXPECT_TRUE(wav.processedPaths().endsWith("/m/c.wav"));
    wav.setConverter({});
    wav.queue << "/m/d.mp4";
    run(wav._processQueue());
    EXPECT_TRUE(wav.processedPaths().endsWith("/m/d.mp4"));
    EXPECT_EQ(converted.size(), 2) << "the default conversion converts nothing";
}

} // namespace
} // namespace tressel::test
