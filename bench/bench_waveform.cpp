// Waveform benchmark, offscreen. Makes a 60-minute stereo mp3 with the ffmpeg program, then in
// one run alternates, kRuns times each:
// (a) the ffmpeg program alone converting it with the product's arguments to a mono WAV;
// (b) the product from the import (ResourceModel::addMaterial, which starts the conversion) to
//     the complete waveform, with the timeline's layout step handing the source over
//     (WaveformExtractionSingleton::loadWaveforms) right after the import.
// Prints the wall times, their ratio per run and the median, the processor time per source
// minute of this process and of its children, and the user-interface thread's longest stall
// during (b), measured as the largest gap between the ticks of a 5-ms timer. Never fails a build.
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_figures.h"

#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/undo/material_changes.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/undo/change_stack.h"

using namespace tressel;

namespace {

constexpr int kRuns = 3;
constexpr int kMinutes = 60;

double cpuMs() { return bench::processCpuMs(); }

double childCpuMs() { return bench::childrenCpuMs(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString loadText() { return QString::fromStdString(bench::loadText()); }

// Turns the event loop until `done` holds, sleeping while there is nothing to do (the timed
// overload of processEvents would spin and take the processor from the ffmpeg child).
template <typename Done>
void spinUntil(Done done) {
    QTimer wake;
    wake.start(20);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool ffmpeg(const QStringList& args) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffmpeg"), args);
    if (!process.waitForStarted() || !process.waitForFinished(-1)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    auto body = [](QCoro::Task<T> task, std::optional<T>& result) -> QCoro::Task<> {
        result = co_await task;
    }(std::move(task), result);
    spinUntil([&] { return result.has_value(); });
    return std::move(*result);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Every folder of the product under the benchmark's own temporary home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tressel"));
    QApplication::setOrganizationName(QStringLiteral("Tressel"));
    // The extraction's and the conversion's console lines are not figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtWarningMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    std::printf("load: %s, cores: %ld\n", qPrintable(loadText()), bench::coreCount());
    const QString mp3 = home.filePath(QStringLiteral("long.mp3"));
    QElapsedTimer making;
    making.start();
    if (!ffmpeg({"-v", "error", "-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(kMinutes * 60), "-f", "lavfi",
                 "-i", QStringLiteral("sine=frequency=660:sample_rate=44100:duration=%1").arg(kMinutes * 60),
                 "-filter_complex", "amerge=inputs=2", "-c:a", "libmp3lame", "-b:a", "128k", mp3})) {
        std::printf("could not make the %d-minute mp3 with ffmpeg\n", kMinutes);
        std::printf("target: waveform import: not measured: not met\n");
        return 0;
    }
    std::printf("fixture: %d-minute stereo mp3 made in %.0f ms\n", kMinutes, double(making.elapsed()));

    ExtractWavSingleton& converter = ExtractWavSingleton::instance();
    WaveformExtractionSingleton& extraction = WaveformExtractionSingleton::instance();
    const QString alone = home.filePath(QStringLiteral("alone.wav"));
    std::vector<double> importMs, convertedMs, ffmpegMs, productMs, ratios, stalls, productCpu, productChildCpu, ffmpegChildCpu;
    for (int run = 0; run < kRuns; ++run) {
        // (a) the program alone.
        QFile::remove(alone);
        double childBefore = childCpuMs();
        QElapsedTimer wall;
        wall.start();
        if (!ffmpeg({"-i", mp3, "-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le", "-y", alone})) {
            std::printf("ffmpeg failed to convert\n");
            std::printf("target: waveform import: not measured: not met\n");
            return 0;
        }
        ffmpegMs.push_back(double(wall.elapsed()));
        ffmpegChildCpu.push_back(childCpuMs() - childBefore);

        // (b) the product, from a fresh cache.
        QDir(ExtractWavSingleton::wavFolder()).removeRecursively();
        extraction.waveformCache.clear();
        auto resources = ResourceModel::create();
        qint64 longestGap = 0, longestAt = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.restart();
            if (gap > longestGap) {
                longestGap = gap;
                longestAt = wall.elapsed();
            }
        });
        childBefore = childCpuMs();
        const double cpuBefore = cpuMs();
        ticker.start(5);
        sinceTick.restart();
        wall.restart();
        const auto records = awaitTask(resources->addMaterial({mp3}));
        const double imported = double(wall.elapsed());
        double converted = 0;
        converter.conversionEnded = [&](const QString&) { converted = double(wall.elapsed()); };
        ChangeStack::instance().addGroup(ChangeList(records.begin(), records.end()));
        std::optional<MediaInfo> info;
        if (!records.empty())
            if (auto* media = dynamic_cast<const EditMediaData*>(records[0]->material().get())) info = media->mediaInfo;
        extraction.loadWaveforms(true, {{mp3, info}});
        spinUntil([&] {
            const auto data = extraction.find(mp3);
            return data && data->isComplete;
        });
        const double elapsed = double(wall.elapsed());
        ticker.stop();
        converter.conversionEnded = nullptr;
        importMs.push_back(imported);
        convertedMs.push_back(converted);
        productMs.push_back(elapsed);
        productCpu.push_back(cpuMs() - cpuBefore);
        productChildCpu.push_back(childCpuMs() - childBefore);
        stalls.push_back(double(longestGap));
        ratios.push_back(elapsed / ffmpegMs.back());
        std::printf("run %d: (a) %.0f ms, (b) %.0f ms, ratio %.3f, longest stall %lld ms (ending at %lld ms), values %zu\n",
                    run + 1, ffmpegMs.back(), elapsed, ratios.back(), static_cast<long long>(longestGap),
                    static_cast<long long>(longestAt), extraction.find(mp3)->samples.size());
        spinUntil([&] { return !converter.isProcessing() && extraction.inWorkPaths.isEmpty(); });
        ChangeStack::instance().clearHistory();
    }
    std::printf("(a) ffmpeg alone: median %.0f ms\n", median(ffmpegMs));
    std::printf("(b) import to complete waveform: median %.0f ms (import done at %.0f ms, copy made at %.0f ms)\n",
                median(productMs), median(importMs), median(convertedMs));
    std::printf("processor time per source minute: (a) ffmpeg %.1f ms; (b) this process %.1f ms, its ffmpeg %.1f ms\n",
                median(ffmpegChildCpu) / kMinutes, median(productCpu) / kMinutes, median(productChildCpu) / kMinutes);
    const double stall = median(stalls);
    std::printf("user-interface thread longest stall during (b): median %.0f ms, worst %.0f ms\n", stall,
                *std::max_element(stalls.begin(), stalls.end()));
    std::printf("target: user-interface stall during (b) = %.0f ms <= 50 ms: %s\n", stall, bench::verdict(stall <= 50));
    const double ratio = median(ratios);
    std::printf("target: (b) import to complete waveform / (a) ffmpeg alone = %.3f <= 1.2: %s\n", ratio,
                bench::verdict(ratio <= 1.2));
    std::printf("load: %s, cores: %ld\n", qPrintable(loadText()), bench::coreCount());
    std::printf("target: stall <= 50 ms and import / ffmpeg alone <= 1.2: %s\n",
                bench::verdict(stall <= 50 && ratio <= 1.2));
    return 0;
}
