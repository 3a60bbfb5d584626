// bench_decode: the host's video decoder on a 60 s 1920x1080 30 fps H.264 clip with a key frame
// every 250 frames (made here with the ffmpeg program, kept in the temporary folder).
//  - sequential decode: frames per second through the host, against the ffmpeg program decoding
//    the same file to null with the same number of threads;
//  - random seek: time to the first frame after a jump, median of 20 jumps, and the processor
//    time the process spent on each jump (all threads): the machine is shared, and the wait
//    follows the processor share the decoder threads get, while the work does not.
// Prints one line per figure; never fails. Usage: bench_decode [threads], by default the threads
// the editor's decoders use.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <set>
#include <cstdio>
#include <vector>

#include "bench_figures.h"
#include "platform/dorv_host/host_services.h"

namespace {

constexpr int kFps = 30;
constexpr int kSeconds = 60;
constexpr int kFrames = kFps * kSeconds;

QString makeClip() {
    const QString path = QDir::tempPath() + "/tressel-bench-1080p-gop250.mp4";
    if (QFileInfo(path).size() > 0) return path;
    std::printf("making the clip %s ...\n", qPrintable(path));
    std::fflush(stdout);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc2=size=1920x1080:rate=%1:duration=%2").arg(kFps).arg(kSeconds), "-c:v",
                            "libx264", "-preset", "veryfast", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0",
                            "-pix_fmt", "yuv420p", path + ".part.mp4"});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::printf("could not make the clip: %s\n", ffmpeg.readAllStandardError().constData());
        return {};
    }
    QFile::rename(path + ".part.mp4", path);
    return path;
}

struct Rate {
    double fps = 0;
    double cpuMsPerFrame = 0;
};

Rate ffmpegFps(const QString& clip, int threads) {
    QProcess ffmpeg;
    QElapsedTimer clock;
    const double cpu = bench::childrenCpuMs();
    clock.start();
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-threads", QString::number(threads), "-i", clip,
                            "-an", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) return {};
    return {kFrames / (clock.nsecsElapsed() / 1e9), (bench::childrenCpuMs() - cpu) / kFrames};
}

template <typename T>
T get(QFuture<T> future) {
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string loadBefore = bench::loadText();
    auto host = std::make_shared<dorv::HostServices>();
    // By default the threads the editor's decoders use.
    const int threads = argc > 1 ? std::max(1, atoi(argv[1])) : host->decoderThreads();
    host->setDecoderThreads(threads);
    const QString clip = makeClip();
    if (clip.isEmpty()) {
        std::printf("target: seek median < 150 ms: not measured: not met\n");
        return 0;
    }
    std::printf("clip: %d frames 1920x1080 at %d fps, key frame every 250 frames; decoder threads: %d\n", kFrames,
                kFps, threads);
    auto info = get(host->parseMediaInfo(clip));
    if (!info) {
        std::printf("probe failed\n");
        std::printf("target: seek median < 150 ms: not measured: not met\n");
        return 0;
    }

    // The jump targets, chosen first so that the sequential pass can remember those pictures.
    QRandomGenerator random(20241215);
    std::vector<int64_t> targets;
    for (int i = 0; i < 20; ++i) targets.push_back(random.bounded(kSeconds * 1000 - 100));
    auto digest = [](const dorv::FrameAnswer& f) {
        QByteArray all;
        for (int i = 0; i < f.planeCount; ++i) all += f.planes[i].data;
        return qHash(all);
    };

    // Sequential: every frame at its own time, as playback asks for them.
    const int64_t sequential = get(host->createVideoDecoder(info->handle));
    int frames = 0;
    std::map<int64_t, size_t> seen; // frame time -> digest of the pictures the jumps will land on
    std::set<int64_t> wanted;
    for (int64_t t : targets) wanted.insert(t * kFps / 1000);
    QElapsedTimer clock;
    clock.start();
    const double sequentialCpu = bench::processCpuMs();
    qint64 hashing = 0;
    for (int k = 0; k < kFrames; ++k) {
        auto f = get(host->readVideoFrame({sequential, int64_t(k) * 1000 / kFps, 2}));
        if (!f) continue;
        ++frames;
        if (wanted.count(k)) {
            QElapsedTimer h;
            h.start();
            seen[f->ptsMs] = digest(*f);
            hashing += h.nsecsElapsed();
        }
    }
    const double oursFps = frames / ((clock.nsecsElapsed() - hashing) / 1e9);
    const double oursCpuMs = (bench::processCpuMs() - sequentialCpu - hashing / 1e6) / std::max(frames, 1);
    const int sequentialSeeks = host->videoDecoderSeekCount(sequential);
    get(host->destroyDecoder(sequential));

    const Rate theirs = ffmpegFps(clip, threads);
    const double theirFps = theirs.fps;

    // Random seeks on one open decoder.
    const int64_t seeking = get(host->createVideoDecoder(info->handle));
    get(host->readVideoFrame({seeking, 0, 2}));
    std::vector<double> times;
    std::vector<double> work;
    int identical = 0;
    for (int64_t at : targets) {
        const double before = bench::processCpuMs();
        clock.restart();
        auto f = get(host->readVideoFrame({seeking, at, 2}));
        times.push_back(clock.nsecsElapsed() / 1e6);
        work.push_back(bench::processCpuMs() - before);
        if (f && seen.count(f->ptsMs) && seen[f->ptsMs] == digest(*f)) ++identical;
    }
    std::sort(times.begin(), times.end());
    const double median = (times[9] + times[10]) / 2;
    std::sort(work.begin(), work.end());
    get(host->destroyDecoder(seeking));

    const double sequentialRatio = theirFps > 0 ? oursFps / theirFps : 0.0;
    const double seekWork = (work[9] + work[10]) / 2;
    std::printf("sequential decode, host decoder: %.1f fps, %.2f ms processor time per frame (%d frames, %d seeks)\n",
                oursFps, oursCpuMs, frames, sequentialSeeks);
    std::printf("sequential decode, ffmpeg -threads %d to null: %.1f fps, %.2f ms processor time per frame\n", threads,
                theirFps, theirs.cpuMsPerFrame);
    std::printf("sequential ratio host / ffmpeg: %.2f (target >= 0.9)\n", sequentialRatio);
    std::printf("random seek, time to first frame: median %.1f ms, min %.1f ms, max %.1f ms (target median < 150 ms)\n",
                median, times.front(), times.back());
    std::printf("random seek, processor time per jump (all threads): median %.1f ms\n", seekWork);
    std::printf("random seek, pictures identical to sequential decoding: %d of %zu\n", identical, targets.size());
    std::printf("load: %s at start, %s at end; cores: %ld\n", loadBefore.c_str(), bench::loadText().c_str(),
                bench::coreCount());
    const bool met = median < 150 && identical == int(targets.size()) && sequentialRatio >= 0.9;
    std::printf("target: seek median %.1f ms < 150 ms, %d of %zu pictures identical, sequential host / ffmpeg %.2f >= 0.9: "
                "%s\n",
                median, identical, targets.size(), sequentialRatio, bench::verdict(met));
    return 0;
}
