// The large project as a user meets it: a generated project of 1000 slices over 12 tracks (100
// transitions, 50 texts, real media made with the ffmpeg program) against one of 100 slices (10
// transitions, 5 texts). For each, in one run alternating the two sizes, three runs:
// - open: the project file read, parsed, and its records run into a fresh project;
// - one timeline scroll step: the view moved by a page and the panel repainted;
// - one drag frame: a pointer move of a dragged text slice and the repaint;
// - one undo of a group move of 20 slices;
// - save: the project file written;
// - the first second of playback: its wall time from the start and the frame positions it
//   passed over without showing them (skipped frames), with the preview render thread drawing.
// Prints the medians, the processor time per step, the load and the cores, and as its last line
// whether every step at ten times the slices stays within twelve times the time and the first
// second plays without a skipped frame. Never fails a build.
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "bench_figures.h"
#include "large_project.h"
#include "quelm/gs_device.h"
#include "quelm/gs_view.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/works/works_reader.h"
#include "tressel/works/works_writer.h"
#include "tressel/works/works_xml_reader_orv2.h"
#include "tressel/works/xml_element.h"

using namespace tressel;
using Clock = std::chrono::steady_clock;

namespace {

// Three runs give the median a true middle value, so one slow run cannot set a figure on its own.
constexpr int kRuns = 3;

// Counts the threads of this process together, so a step helped by a render thread can show more
// processor time than wall time. The ffmpeg children are not in it.
double cpuMs() { return bench::processCpuMs(); }

// Takes a copy because sorting must not disturb the order of the runs. With three values the
// middle is index 1, so {5, 9, 7} gives 7; an even count would give the upper of the two middle
// values, and an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The exit code is looked at only after waitForFinished() succeeds, so a program that cannot start
// and one that takes over 300 s both count as failure. The -y option lets ffmpeg overwrite a file
// without asking, which would otherwise block on input.
bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// Maps a position in milliseconds to a frame number at 30 frames a second. Frames fall at 33, 66
// and 99 or 100 ms, so each 100 ms is worth three and the rest is divided by 33: 133 gives 3 + 1 =
// 4. A plain t * 3 / 100 would round 33 down to frame 0.
std::int64_t frameIndex(std::int64_t t) { return t / 100 * 3 + (t % 100) / 33; }

QCoro::Task<> pause(int ms) {
    auto waiting = delay(std::chrono::milliseconds(ms));
    co_await waiting;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Measures work that is finished when the call returns. A coroutine would come back at its first
// suspension, so asynchronous steps are either wrapped in QCoro::waitFor or, like playback, take
// their own times. The braces evaluate left to right, so the wall time is fixed before the
// processor time is read again.
template <typename F>
Timing timed(F&& work) {
    const double cpu = cpuMs();
    const auto start = Clock::now();
    work();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), cpuMs() - cpu};
}

// The steps measured, per size: wall and processor times of every run.
struct Figures {
    // The index is the step number used in kSteps, so the two arrays, the add() calls and the
    // names must keep the same order.
    std::vector<double> wall[6];
    std::vector<double> cpu[6];
    // A sum over the runs, unlike the times, which are kept singly for the median.
    std::int64_t skipped = 0;
    void add(int step, Timing t) {
        wall[step].push_back(t.wall);
        cpu[step].push_back(t.cpu);
    }
};
const char* const kSteps[6] = {"open", "one scroll step", "one drag frame", "undo of a group move of 20", "save",
                               "first second of playback"};

// One opened project in a panel of 1920 x 480, as the window would paint it.
struct Opened {
    EditProjectPtr project = EditProject::create();
    TrackViewportModel viewport;
    QImage image{1920, 480, QImage::Format_ARGB32_Premultiplied};
    // Declared last so that it is destroyed first, before the project and the viewport it was
    // built on.
    std::unique_ptr<TrackWidget> widget;

    // Returns false when the file cannot be read or parsed, and then leaves the widget null, so no
    // other member that uses it may be called. The time measured for opening covers building the
    // widget and its first painting as well as the reading.
    bool open(const QString& path) {
        const auto bytes = readWholeFile(path, WorksReader::kMaxFileSize);
        const auto root = bytes ? parseXml(*bytes) : std::nullopt;
        if (!root) return false;
        WorksXmlReaderOrv2 reader(project);
        // Blocks until the reader is done, which keeps open() an ordinary function that timed()
        // can measure whole.
        ChangeList records = QCoro::waitFor(reader.read(*root));
        ChangeStack::instance().addGroup(std::move(records));
        // The records enter through the change stack as one group; clearing it afterwards keeps
        // the opening itself from being an undoable step.
        ChangeStack::instance().clearHistory();
        widget = std::make_unique<TrackWidget>(project, viewport);
        widget->resize(image.size());
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        paint();
        return true;
    }
    void paint() {
        // Events posted by the step before are delivered first, so deferred work is finished
        // inside the step that caused it and the picture shows the new state.
        QApplication::sendPostedEvents();
        widget->render(&image);
    }
    _TimelineWidgetState& state() { return widget->timeline()->state(); }
    QPointF at(EditTrackType type, int row, std::int64_t t) const {
        int seen = 0;
        for (const TimelineRow& r : timelineRows(*project, viewport.offsetY())) {
            // The row counts only tracks of the wanted type: seen++ is reached only when the type
            // matches. With row 0 the first such track is taken, whatever tracks lie above it. If
            // there is none, the result is the point (0, 0).
            if (r.track->type != type || seen++ != row) continue;
            return {timeToX(t, viewport.pixelsPerSecond(), viewport.offsetX()), r.centre()};
        }
        return {};
    }
};

void measureEditing(Opened& opened, Figures& figures) {
    // A page of the timeline to the right, painted.
    figures.add(1, timed([&] {
        // The step is 128 px short of the panel's 1920 px width.
        opened.viewport.setOffsetX(opened.viewport.offsetX() + 1792);
        opened.paint();
    }));
    // Back to the start, untimed, because at() converts times through the viewport's offset and
    // the gestures below aim at the beginning of the timeline.
    opened.viewport.setOffsetX(0);
    opened.paint();

    // A text slice held 8 px into it, moved once, painted.
    std::int64_t now = 1'000'000;
    opened.state().clock = [&now] { return now; };
    opened.state().stopPlayback = [](bool) {};
    const QPointF text = opened.at(EditTrackType::text, 0, 0) + QPointF(8, 0);
    opened.state()._onMouseButtonDown({text, QPoint(), Qt::LeftButton, false});
    // Gesture time moves only where this variable is raised, so the spacing of the events is the
    // same on a slow machine as on a fast one.
    now += 400;
    // This first move and its painting are left out of the figure, so the timed move from 30 to 67
    // px is a frame of a drag already under way.
    opened.state()._onMouseMove({text + QPointF(30, 0), QPoint(), Qt::LeftButton, false});
    opened.paint();
    figures.add(2, timed([&] {
        now += 400;
        opened.state()._onMouseMove({text + QPointF(67, 0), QPoint(), Qt::LeftButton, false});
        opened.paint();
    }));
    opened.state()._onMouseButtonDown({QPointF(-100, -100), QPoint(), Qt::LeftButton, false});
    // The loop below counts only the slices it selects itself, so the selection has to be empty
    // before it.
    opened.project->unSelectedAll();

    // Twenty slices (the first two of ten rows) moved half a second right, then undone.
    int selected = 0;
    for (const auto& track : opened.project->tracks()) {
        // The cap is checked for each slice, not each track: a track with a single slice gives
        // one, and later tracks make up the number until twenty are reached or the tracks run out.
        for (int i = 0; i < 2 && selected < 20 && i < int(track->slices.size()); ++i, ++selected)
            track->slices[std::size_t(i)]->setSelected(true);
    }
    const QPointF grip = opened.at(EditTrackType::video, 0, 500);
    now += 1000;
    opened.state()._onMouseButtonDown({grip, QPoint(), Qt::LeftButton, false});
    now += 400;
    // Half a second expressed in pixels at the current zoom: at 100 pixels a second it is 50 px.
    opened.state()._onMouseMove({grip + QPointF(500 * opened.viewport.pixelsPerSecond() / 1000, 0), QPoint(),
                                 Qt::LeftButton, false});
    opened.state()._onMouseButtonUp({grip, QPoint(), Qt::NoButton, false});
    // The history was emptied when the project was opened, so nothing to undo here means the
    // gestures recorded no step. The run goes on after the message.
    if (!ChangeStack::instance().canUndo()) std::printf("the group move made no step\n");
    // Only the undo itself is timed; no repaint is included.
    figures.add(3, timed([] { ChangeStack::instance().undo(); }));
    ChangeStack::instance().clearHistory();
    opened.project->unSelectedAll();
}

// The first second of playback from 0 with the preview render thread drawing into a view.
QCoro::Task<Timing> measurePlayback(Opened& opened, std::int64_t& skipped) {
    quelm::MediaCore channel;
    const std::int64_t texture = channel.registerTexture().value_or(0);
    quelm::GsView view = quelm::GsView::create(960, 540, channel.output(texture).value_or(0));
    view.setPreviewPadding(0);
    view.present();
    view.attach();
    view.setScene(*opened.project->gsScene());
    RenderManager::instance().previewOptions.probe = nullptr;
    auto startingPreview = RenderManager::instance().startPreview();
    co_await startingPreview;
    opened.project->setPreviewPts(0);
    // Lets the event loop run for 300 ms so that the start of the preview and the jump to 0 are
    // over before the clocks start and the watcher is connected.
    auto settling = pause(300);
    co_await settling;

    auto& controller = opened.project->previewController();
    // The value -1 means no position has been seen yet, so the first one reported only sets the
    // starting point and counts no skipped frame.
    std::int64_t lastPts = -1;
    std::int64_t passed = 0;
    const auto watch = QObject::connect(opened.project.get(), &EditProject::changed, [&] {
        const std::int64_t pts = opened.project->previewPts();
        // The signal can arrive without the position having moved, so an equal position is
        // dropped, as is anything beyond the first second.
        if (pts > 1000 || pts == lastPts) return;
        // Counts the frames strictly between two positions: from 33 to 133 ms the numbers go from
        // 1 to 4, so two were passed over. A step to the next frame adds 0, and a move backwards
        // adds nothing.
        if (lastPts >= 0 && pts > lastPts) passed += std::max<std::int64_t>(0, frameIndex(pts) - frameIndex(lastPts) - 1);
        lastPts = pts;
    });
    // Both clocks start before the player does, so its start-up delay is part of the figure.
    const double cpu = cpuMs();
    QElapsedTimer clock;
    clock.start();
    auto starting = controller.startPlayer();
    co_await starting;
    // Ends when the position reaches one second, when the player stops by itself, or after 20 s,
    // so stalled playback cannot hang the program. The pause hands control back to the event loop
    // between checks.
    while (controller.isPlaying() && opened.project->previewPts() < 1000 && clock.elapsed() < 20000) {
        auto waiting = pause(5);
        co_await waiting;
    }
    const Timing t{double(clock.elapsed()), cpuMs() - cpu};
    if (!controller.isPlaying()) std::printf("playback did not run (no sound output?)\n");
    // The watcher refers to locals of this coroutine, so it has to be disconnected before they go.
    QObject::disconnect(watch);
    // Taken down in the reverse order of setting up: the player, the preview rendering, the view,
    // and last the texture whose output the view was given.
    auto stopping = controller.stop();
    co_await stopping;
    auto stoppingPreview = RenderManager::instance().stopPreview();
    co_await stoppingPreview;
    view.detach();
    view.destroy();
    channel.unregisterTexture(texture);
    skipped += passed;
    co_return t;
}

QCoro::Task<bool> runOnce(const QString& path, const QString& savePath, Figures& figures) {
    // A new project and panel for each run, released when the coroutine ends, so no run starts
    // from what an earlier one left in them.
    auto opened = std::make_unique<Opened>();
    bool ok = false;
    figures.add(0, timed([&] { ok = opened->open(path); }));
    if (!ok) co_return false;
    measureEditing(*opened, figures);
    // The temporary writer lives until the end of the full expression, thus until waitFor() has
    // seen the writing through.
    figures.add(4, timed([&] { QCoro::waitFor(WorksWriter(opened->project, nullptr).write(savePath)); }));
    auto playing = measurePlayback(*opened, figures.skipped);
    const Timing playback = co_await playing;
    figures.add(5, playback);
    co_return true;
}

QCoro::Task<int> run() {
    QTemporaryDir dir;
    test::LargeProjectMedia media{dir.filePath("clip.mp4"), dir.filePath("still.png"), dir.filePath("music.mp3"),
                                  dir.filePath("tone.wav")};
    // The chain stops at the first command that fails. The files lie in the temporary directory,
    // which is removed with its contents when this coroutine ends.
    const bool made =
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=2", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                "-c:a", "aac", "-shortest", media.clip}) &&
        ffmpeg({"-f", "lavfi", "-i", "color=c=green:s=320x240", "-frames:v", "1", media.picture}) &&
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=660:duration=2", "-c:a", "libmp3lame", media.music}) &&
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-ar", "44100", "-ac", "2", media.wav});
    if (!made) {
        std::printf("the ffmpeg program could not make the media\n");
        // The closing target line is printed on the early exits too, so whoever reads the last
        // line finds a verdict there.
        std::printf("target: every step 1000/100 slices <= 12: not measured: not met\n");
        co_return 1;
    }
    const QString small = dir.filePath("small.orv2");
    const QString large = dir.filePath("large.orv2");
    // The counts are slices, transitions and texts. The larger project has ten times each, so a
    // step that grows in proportion gives a ratio of 10, and the limit of 12 leaves a fifth on
    // top.
    auto writingSmall = test::writeLargeProject(small, {100, 10, 5}, media);
    co_await writingSmall;
    auto writingLarge = test::writeLargeProject(large, {1000, 100, 50}, media);
    co_await writingLarge;

    Figures smallFigures, largeFigures;
    for (int run = 0; run < kRuns; ++run) {
        // Saving goes to another name, so every run opens the same input file.
        auto s = runOnce(small, dir.filePath("small-saved.orv2"), smallFigures);
        const bool smallOk = co_await s;
        auto l = runOnce(large, dir.filePath("large-saved.orv2"), largeFigures);
        const bool largeOk = co_await l;
        if (!smallOk || !largeOk) {
            std::printf("a project did not open\n");
            std::printf("target: every step 1000/100 slices <= 12: not measured: not met\n");
            co_return 1;
        }
    }

    std::printf("load average: %s, cores: %ld, runs: %d (medians)\n", bench::loadText().c_str(), bench::coreCount(),
                kRuns);
    bool within = true;
    double worst = 0;
    for (int step = 0; step < 6; ++step) {
        const double s = median(smallFigures.wall[step]);
        const double l = median(largeFigures.wall[step]);
        // Compares wall times; the processor times are only printed. Medians of 4 ms and 44 ms
        // give 11, which is within the limit, while 52 ms gives 13 and is not. A zero median for
        // the small project gives 0 instead of a division by zero.
        const double ratio = s > 0 ? l / s : 0;
        worst = std::max(worst, ratio);
        within = within && ratio <= 12;
        std::printf("%s: 100 slices %.2f ms (cpu %.2f ms), 1000 slices %.2f ms (cpu %.2f ms), ratio %.2f\n",
                    kSteps[step], s, median(smallFigures.cpu[step]), l, median(largeFigures.cpu[step]), ratio);
    }
    std::printf("first second of playback, skipped frames over %d runs: 100 slices %lld, 1000 slices %lld\n", kRuns,
                static_cast<long long>(smallFigures.skipped), static_cast<long long>(largeFigures.skipped));
    // A single skipped frame in any run of either size is enough to miss the target, since these
    // are sums and not medians.
    const bool smooth = smallFigures.skipped == 0 && largeFigures.skipped == 0;
    std::printf("target: largest ratio 1000/100 slices = %.2f <= 12 and skipped frames = %lld <= 0: %s\n", worst,
                static_cast<long long>(largeFigures.skipped + smallFigures.skipped),
                within && smooth ? "met" : "not met");
    co_return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Line buffering makes each figure appear as soon as it is printed, even when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // value already set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quelm::MediaCore::ensureInitialized();
    if (!quelm::GsDevice::createGsDevice()) {
        std::printf("no engine device\n");
        std::printf("target: every step 1000/100 slices <= 12: not measured: not met\n");
        return 0;
    }
    RenderManager::instance().isUiThread = true;
    // The application's directory is known only once the QApplication exists.
    quelm::registerShaders(QCoreApplication::applicationDirPath());
    EmbededMethodChannel::ensureInitialized();
    LocalizationScope::install(AppLocale(QStringLiteral("en")));

    // Stays 1 unless run() comes to its end, so leaving the event loop early is reported as a
    // failure.
    int result = 1;
    // Starts the work from inside the event loop. If it began before app.exec(), a quit() reached
    // early would have no loop to end, and the program would then wait in exec().
    QTimer::singleShot(0, [&] {
        detach(
            [&]() -> QCoro::Task<> {
                auto running = run();
                result = co_await running;
                QCoreApplication::quit();
            },
            "journey benchmark");
    });
    app.exec();
    // Empties the history while the application object still exists; changes kept by the singleton
    // would otherwise outlive it.
    ChangeStack::instance().clearHistory();
    return result;
}
