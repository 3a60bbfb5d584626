// Playback of a 30 s project of three 1920x1080 video clips with a transition between the first
// two, through the real audio path (host player on the default output) with the preview render
// thread drawing into a view. Prints, one figure a line:
// - the play positions shown and the frame-grid positions passed over without being shown;
// - the positions set while the frame of the previous one was still being decoded (late);
// - the largest gap between the play position and the audio clock when the position was set;
// - the preview pictures drawn;
// - the pauses of the user-interface thread longer than one frame, and the longest (the player's
//   polls run there: a pause makes the play position jump).
// Makes its own clips with the ffmpeg program; never fails a build (exit code 0 unless it
// cannot run at all).
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "bench_figures.h"
#include "quelm/quelm.h"
#include "quelm/shader_assets.h"
#include "quelm_plugin/quelm_plugin.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/embeded_plugin/audio_player.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;

namespace {

bool makeClip(const QString& path, int frequency) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi",
                  "-i", QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=10").arg(frequency), "-c:v",
                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

// The index of a grid time among the frames of 30 per second.
std::int64_t frameIndex(std::int64_t t) { return t / 100 * 3 + (t % 100) / 33; }

// The render thread's passes, timed from the gaps between its ticks (a pass plus a 30 ms pause).
class PassTimer : public PreviewProbe {
public:
    PassTimer() { _clock.start(); }
    void onTick(int, bool rendered) override {
        std::lock_guard lock(_mutex);
        const double now = double(_clock.nsecsElapsed()) / 1e6;
        if (_last >= 0 && rendered) _passes.push_back(std::max(0.0, now - _last - PreviewThread::kTickMs));
        _last = now;
    }
    std::vector<double> passes() const {
        std::lock_guard lock(_mutex);
        return _passes;
    }

private:
    mutable std::mutex _mutex;
    QElapsedTimer _clock;
    double _last = -1;
    std::vector<double> _passes;
};

struct Figures {
    int shown = 0;
    std::int64_t skipped = 0;
    int late = 0;
    double largestGapMs = 0;
    std::int64_t lastPts = -1;
};

QCoro::Task<int> run() {
    QTemporaryDir dir;
    std::vector<QString> clips;
    for (int i = 0; i < 3; ++i) {
        clips.push_back(dir.filePath(QStringLiteral("clip%1.mp4").arg(i)));
        if (!makeClip(clips.back(), 330 + 110 * i)) {
            std::printf("cannot make the clips with ffmpeg\n");
            std::printf("target: playback without a skipped frame position: not measured: not met\n");
        co_return 1;
        }
    }

    auto project = EditProject::create();
    project->resetScene(1920, 1080);
    std::vector<std::shared_ptr<EditVideoSlice>> slices;
    std::int64_t start = 0;
    for (const QString& clip : clips) {
        auto probing = EmbededPlugin::parseMediaInfo(clip);
        std::optional<MediaInfo> info = co_await probing;
        if (!info) {
            std::printf("the host cannot read %s\n", qPrintable(clip));
            std::printf("target: playback without a skipped frame position: not measured: not met\n");
        co_return 1;
        }
        auto slice = std::make_shared<EditVideoSlice>(mediaGridLength(info->duration), info, clip, start);
        ChangeStack::instance().add(std::make_shared<AddSliceChange>(project, project->videoTracks.front(), slice));
        start += slice->duration();
        slices.push_back(slice);
    }
    const std::int64_t cut = slices[1]->start();
    auto transition = EditTransitionSlice::create(1000, cut - 500, QStringLiteral("clip_box"), project->gsScene()->size(),
                                                  slices[0], slices[1]);
    ChangeStack::instance().add(std::make_shared<AddTransitionChange>(project, transition));
    std::printf("project length ms: %lld\n", static_cast<long long>(project->duration()));

    quelm::MediaCore channel;
    const std::int64_t texture = channel.registerTexture().value_or(0);
    quelm::GsView view = quelm::GsView::create(960, 540, channel.output(texture).value_or(0));
    view.setPreviewPadding(0);
    view.present();
    view.attach();
    view.setScene(*project->gsScene());
    auto passTimer = std::make_shared<PassTimer>();
    RenderManager::instance().previewOptions.probe = passTimer;
    auto startingPreview = RenderManager::instance().startPreview();
    co_await startingPreview;
    std::fprintf(stderr, "preview started\n");

    project->setPreviewPts(0);
    auto waiting = delay(std::chrono::milliseconds(500));
    co_await waiting;

    auto& controller = project->previewController();
    Figures figures;
    QObject::connect(project.get(), &EditProject::changed, [&] {
        const auto& player = controller.player();
        const std::int64_t pts = project->previewPts();
        if (!player || !player->audioPlayer() || pts == figures.lastPts) return;
        // The audio clock now: the frames the host reports played, from the start position.
        const std::int64_t played =
            EmbededPlatform::instance().host().audioPlayerGetProgress(player->audioPlayer()->_handle);
        const double clock = double(player->startPosition()) + double(played) * 1000.0 / 44100.0;
        const double gap = std::abs(clock - double(std::min<std::int64_t>(pts, project->duration())));
        if (pts < project->duration()) figures.largestGapMs = std::max(figures.largestGapMs, gap);
        // A pass still running when the new position comes: the previous frame was not ready.
        if (project->isPreviewRunning()) ++figures.late;
        if (figures.lastPts >= 0 && pts > figures.lastPts)
            figures.skipped += std::max<std::int64_t>(0, frameIndex(pts) - frameIndex(figures.lastPts) - 1);
        ++figures.shown;
        figures.lastPts = pts;
    });

    // A 5 ms timer on the user-interface thread: the gaps between its ticks are that thread's pauses.
    QTimer watchdog;
    QElapsedTimer uiClock;
    uiClock.start();
    qint64 lastTick = 0, longestPause = 0;
    int pauses = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = uiClock.elapsed();
        const qint64 pause = now - lastTick;
        if (pause > 33) ++pauses;
        longestPause = std::max(longestPause, pause);
        lastTick = now;
    });
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.start(5);
    const auto picturesBefore = quelm_plugin::frameCount(texture);
    const std::size_t passesBefore = passTimer->passes().size();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = bench::processCpuMs();
    std::fprintf(stderr, "starting playback\n");
    auto startingPlayback = controller.startPlayer();
    co_await startingPlayback;
    std::fprintf(stderr, "playback started\n");
    if (!controller.isPlaying()) {
        std::printf("playback did not start (no audio output?)\n");
        std::printf("target: playback without a skipped frame position: not measured: not met\n");
        co_return 1;
    }
    while (controller.isPlaying() && clock.elapsed() < 60000) {
        auto waiting = delay(std::chrono::milliseconds(50));
        co_await waiting;
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    const double cpuMs = bench::processCpuMs() - cpuBefore;
    watchdog.stop();

    std::printf("playback wall time s: %.2f\n", seconds);
    std::printf("play positions shown: %d\n", figures.shown);
    std::printf("frame positions skipped: %lld\n", static_cast<long long>(figures.skipped));
    std::printf("late preview frames: %d\n", figures.late);
    std::printf("largest gap play position to audio clock ms: %.1f\n", figures.largestGapMs);
    std::printf("one frame ms: %.1f\n", 1000.0 / 30.0);
    std::printf("user-interface thread pauses over one frame: %d\n", pauses);
    std::printf("user-interface thread longest pause ms: %lld\n", static_cast<long long>(longestPause));
    std::printf("preview pictures drawn: %llu\n",
                static_cast<unsigned long long>(quelm_plugin::frameCount(texture) - picturesBefore));

    const auto passes = passTimer->passes();
    double sum = 0, largest = 0;
    for (std::size_t i = passesBefore; i < passes.size(); ++i) {
        sum += passes[i];
        largest = std::max(largest, passes[i]);
    }
    const std::size_t count = passes.size() - passesBefore;
    std::printf("render passes: %zu\n", count);
    std::printf("render pass mean ms: %.1f\n", count ? sum / double(count) : 0.0);
    std::printf("render pass largest ms: %.1f\n", largest);
    std::printf("processor time per play position shown ms: %.1f (%.0f ms over the playback, all threads)\n",
                figures.shown ? cpuMs / figures.shown : 0.0, cpuMs);
    std::printf("load: %s, cores: %ld\n", bench::loadText().c_str(), bench::coreCount());
    std::printf("target: frame positions skipped = %lld <= 0: %s\n", static_cast<long long>(figures.skipped),
                bench::verdict(figures.shown > 0 && figures.skipped == 0));

    auto stopping = RenderManager::instance().stopPreview();
    co_await stopping;
    view.detach();
    view.destroy();
    channel.unregisterTexture(texture);
    co_return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quelm::MediaCore::ensureInitialized();
    quelm::GsDevice::createGsDevice();
    RenderManager::instance().isUiThread = true;
    quelm::registerShaders(QCoreApplication::applicationDirPath());
    EmbededMethodChannel::ensureInitialized();

    int result = 1;
    QTimer::singleShot(0, [&] {
        detach(
            [&]() -> QCoro::Task<> {
                auto running = run();
                result = co_await running;
                QCoreApplication::quit();
            },
            "playback benchmark");
    });
    app.exec();
    ChangeStack::instance().clearHistory();
    return result;
}
