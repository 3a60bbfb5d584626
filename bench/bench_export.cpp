// Export speed and picture: a project written to ".mp4" (H.264 through libx264 preset veryfast,
// AAC) through the export thread, against the ffmpeg program merely transcoding the same three
// clips with the same encoder settings (the cost floor of decoding plus encoding), the two run in
// turn three times in one run. Prints, one figure a line: each run's frames per second and
// processor time per frame, the medians, their ratios (frame rate and processor time), the Y, U
// and V PSNR of the export and of the floor's output against the source clips, the load and the
// processor count, and the peak memory of this process.
//
// Without arguments it makes a 60 s 1280x720 30 fps reference project: three H.264 clips of
// 20 s with a cross transition between the first two, a still image at half size and 80 %
// opacity for 5 s, a text slice for 5 s and music. With arguments it exports the given project
// instead (no floor and no PSNR then):
//     bench_export [project.orv2 [width height [fps [speed [kbit/s]]]]]
// (no floor is measured then). Makes its media with the ffmpeg program; never fails a build.
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "quelm/quelm.h"
#include "quelm/shader_assets.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"

using namespace tressel;

namespace {

constexpr int kClipSeconds = 20;

bool ffmpeg(const QStringList& args, int timeoutMs = 600000) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool makeClip(const QString& path, int index) {
    const QStringList sources = {"testsrc2", "testsrc", "smptehdbars"};
    return ffmpeg({"-f", "lavfi", "-i",
                   QStringLiteral("%1=size=1280x720:rate=30:duration=%2").arg(sources[index]).arg(kClipSeconds), "-f",
                   "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(330 + 110 * index).arg(kClipSeconds),
                   "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                   "-shortest", path});
}

// Processor seconds used so far by this process (who = RUSAGE_SELF) or its waited-for children.
double cpuSeconds(int who) { return bench::usageMs(who) / 1e3; }

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Reference {
    QStringList clips;
    QString text;
    std::int64_t durationMs = 0;
};

QCoro::Task<bool> buildReference(const QDir& dir, Reference& out) {
    for (int i = 0; i < 3; ++i) {
        const QString clip = dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
        if (!makeClip(clip, i)) co_return false;
        out.clips << clip;
    }
    const QString picture = dir.filePath(QStringLiteral("still.png"));
    const QString music = dir.filePath(QStringLiteral("music.wav"));
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720", "-frames:v", "1", picture})) co_return false;
    if (!ffmpeg({"-f", "lavfi", "-i", "sine=frequency=523:sample_rate=44100:duration=60", "-ac", "2", music}))
        co_return false;

    auto project = EditProject::create();
    project->resetScene(1280, 720);
    ChangeStack& stack = ChangeStack::instance();
    std::vector<EditSlicePtr> slices;
    std::int64_t start = 0;
    for (const QString& clip : out.clips) {
        auto reading = EditMaterialReader::read(clip, true);
        auto material = std::dynamic_pointer_cast<EditMediaData>(co_await reading);
        if (!material) co_return false;
        auto slice = EditVideoSlice::fromMaterial(*material, start);
        if (!slice) co_return false;
        stack.add(std::make_shared<AddSliceChange>(project, project->videoTracks.front(), slice));
        start += slice->duration();
        slices.push_back(slice);
    }
    const std::int64_t cut = slices[1]->start();
    auto transition = EditTransitionSlice::create(1000, cut - 500, QStringLiteral("over_cross"),
                                                  project->gsScene()->size(), slices[0], slices[1]);
    stack.add(std::make_shared<AddTransitionChange>(project, transition));

    auto pictureReading = EditMaterialReader::read(picture, true);
    auto image = std::dynamic_pointer_cast<EditImageData>(co_await pictureReading);
    if (!image) co_return false;
    constexpr std::int64_t kOverlayMs = 5000;
    auto still = std::make_shared<EditImageSlice>(kOverlayMs, image->image, picture, 5000);
    still->gsItem()->setSize(QSizeF(640, 360));
    still->gsItem()->setPos(QPointF(-320, -180));
    still->setTranslucent(204);
    stack.add(std::make_shared<AddSliceChange>(project, project->imageTracks.front(), still));

    EditTextSliceOptions options;
    options.contextText = QStringLiteral("Reference export");
    auto text = EditTextSlice::create(kOverlayMs, QColor(255, 255, 255), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Title"), 45000, 48, true, false, false, false, options);
    auto drawing = text->updateImage();
    co_await drawing;
    text->gsItem()->setPos(QPointF(0, 280));
    stack.add(std::make_shared<AddSliceChange>(project, project->textTracks.front(), text));

    auto musicReading = EditMaterialReader::read(music, true);
    auto sound = std::dynamic_pointer_cast<EditMediaData>(co_await musicReading);
    if (!sound) co_return false;
    auto track = EditMusicSlice::fromMaterial(*sound, 0);
    if (!track) co_return false;
    track->setDuration(std::min(track->duration(), start));
    stack.add(std::make_shared<AddSliceChange>(project, project->musicTracks.front(), track));
    stack.clearHistory();

    WorksWriter writer(project, nullptr);
    out.text = writer.writeToString();
    out.durationMs = project->duration();
    co_return true;
}

struct Run {
    double fps = 0;
    double cpuMsPerFrame = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString loadAverage() { return QString::fromStdString(bench::loadText()); }

// The clips as inputs of one ffmpeg command, and the filter joining them (inputs `first` on) into
// one stream labelled [joined], and their sound into [sound]. The concat filter keeps every clip's frames at their
// own times; the concat demuxer shifts the clips' pictures by a frame against their sound.
QStringList clipInputs(const QStringList& clips) {
    QStringList args;
    for (const QString& clip : clips) args << QStringLiteral("-i") << clip;
    return args;
}

QString joined(const QStringList& clips, int first, bool sound) {
    QString graph;
    for (int i = 0; i < clips.size(); ++i) {
        graph += QStringLiteral("[%1:v]").arg(first + i);
        if (sound) graph += QStringLiteral("[%1:a]").arg(first + i);
    }
    return graph + QStringLiteral("concat=n=%1:v=1:a=%2[joined]%3").arg(clips.size()).arg(sound ? 1 : 0).arg(sound ? "[sound]" : "");
}

// The floor: ffmpeg decoding the three clips one after another and encoding them once, with the
// export's key-frame interval (one second).
Run floorRun(const QStringList& clips, const QString& out, int frames, int fps) {
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    if (!ffmpeg(clipInputs(clips) + QStringList{"-filter_complex", joined(clips, 0, true), "-map", "[joined]", "-map",
                                                   "[sound]", "-r", QString::number(fps), "-c:v", "libx264", "-preset",
                                                   "veryfast", "-crf", "23", "-g", QString::number(fps), "-pix_fmt",
                                                   "yuv420p", "-c:a", "aac", "-b:a", "128k", out}))
        return {};
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return {frames / seconds, 1000.0 * cpu / frames};
}

struct Psnr {
    double y = 0, u = 0, v = 0;
};

// The seconds of the reference project where something lies over the clips (the still, the
// transition, the text): there the export differs from its sources on purpose.
constexpr const char* kComposedSeconds = "between(t,5,10)+between(t,19.45,20.55)+between(t,45,50)";

// PSNR of each plane of `video` against `clips` played one after another, over the
// frames showing a clip untouched, or over all frames.
Psnr psnrAgainst(const QString& video, const QStringList& clips, bool untouchedOnly) {
    const QString pick = QStringLiteral("select='not(%1)',").arg(QLatin1String(kComposedSeconds));
    const QString graph =
        joined(clips, 1, false) + QLatin1Char(';') +
        (untouchedOnly ? QStringLiteral("[0:v]%1setpts=PTS[a];[joined]%1setpts=PTS[b];[a][b]psnr=shortest=1").arg(pick)
                       : QStringLiteral("[0:v][joined]psnr=shortest=1"));
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostats", "-i", video} + clipInputs(clips) +
                                                QStringList{"-lavfi", graph, "-f", "null", "-"});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) return {};
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const qsizetype at = log.lastIndexOf(QStringLiteral("PSNR y:"));
    if (at < 0) return {};
    const QStringList fields = log.mid(at + 5).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    Psnr p;
    for (const QString& field : fields) {
        const double value = field.section(QLatin1Char(':'), 1).toDouble();
        if (field.startsWith(QLatin1String("y:"))) p.y = value;
        if (field.startsWith(QLatin1String("u:"))) p.u = value;
        if (field.startsWith(QLatin1String("v:"))) p.v = value;
    }
    return p;
}

QCoro::Task<Run> exportRun(const QString& out, const QString& project, int width, int height, int fps, int kbps,
                           double speed) {
    RenderManager& manager = RenderManager::instance();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    auto starting = manager.startOutput(out, width, height, fps, std::int64_t(kbps) * 1000, 1, speed, project);
    co_await starting;
    while (manager.isOutputRunning()) {
        auto waiting = delay(std::chrono::milliseconds(10));
        co_await waiting;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    auto stopping = manager.stopOutput();
    co_await stopping;
    const OutputProgress last = manager.latestProgress();
    if (!last.valid || last.failed) co_return Run{};
    const double frames = double(last.current) * fps / 1e6;
    co_return Run{frames / seconds, frames > 0 ? 1000.0 * cpu / frames : 0.0};
}

QCoro::Task<int> run(QStringList args) {
    QTemporaryDir dir;
    Reference reference;
    int width = 1280, height = 720, fps = 30, kbps = 0;
    double speed = 1.0;
    if (args.isEmpty()) {
        std::fprintf(stderr, "making the reference project\n");
        auto building = buildReference(QDir(dir.path()), reference);
        if (!(co_await building)) {
            std::printf("cannot make the reference project\n");
            co_return 1;
        }
    } else {
        QFile file(args.value(0));
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("cannot read %s\n", qPrintable(args.value(0)));
            co_return 1;
        }
        reference.text = QString::fromUtf8(file.readAll());
        if (args.size() >= 3) {
            width = args.value(1).toInt();
            height = args.value(2).toInt();
        }
        if (args.size() >= 4) fps = args.value(3).toInt();
        if (args.size() >= 5) speed = args.value(4).toDouble();
        if (args.size() >= 6) kbps = args.value(5).toInt();
    }
    const bool withFloor = !reference.clips.isEmpty();
    const int floorFrames = int(reference.clips.size()) * kClipSeconds * fps;
    std::printf("processors: %ld, load before: %s\n", bench::coreCount(), qPrintable(loadAverage()));

    constexpr int kRuns = 3;
    std::vector<double> exportFps, exportCpu, floorFps, floorCpu, ratios, cpuRatios;
    const QString out = dir.filePath(QStringLiteral("export.mp4"));
    const QString floorOut = dir.filePath(QStringLiteral("floor.mp4"));
    for (int i = 0; i < (withFloor ? kRuns : 1); ++i) {
        auto exporting = exportRun(out, reference.text, width, height, fps, kbps, speed);
        const Run e = co_await exporting;
        if (e.fps <= 0) {
            std::printf("the export failed\n");
            std::printf("target: export at least 0.95 of the floor: not measured: not met\n");
            co_return 1;
        }
        exportFps.push_back(e.fps);
        exportCpu.push_back(e.cpuMsPerFrame);
        std::printf("run %d export fps: %.1f, cpu ms per frame: %.1f, load: %s\n", i + 1, e.fps, e.cpuMsPerFrame,
                    qPrintable(loadAverage()));
        if (!withFloor) break;
        const Run f = floorRun(reference.clips, floorOut, floorFrames, fps);
        if (f.fps <= 0) {
            std::printf("the floor run failed\n");
            std::printf("target: export at least 0.95 of the floor: not measured: not met\n");
            co_return 1;
        }
        floorFps.push_back(f.fps);
        floorCpu.push_back(f.cpuMsPerFrame);
        ratios.push_back(e.fps / f.fps);
        cpuRatios.push_back(e.cpuMsPerFrame / f.cpuMsPerFrame);
        std::printf("run %d floor fps: %.1f, cpu ms per frame: %.1f, ratio: %.3f, export / floor cpu per frame: %.3f, "
                    "load: %s\n",
                    i + 1, f.fps, f.cpuMsPerFrame, e.fps / f.fps, e.cpuMsPerFrame / f.cpuMsPerFrame,
                    qPrintable(loadAverage()));
    }
    std::printf("export fps (median): %.1f\n", median(exportFps));
    std::printf("export cpu ms per frame (median): %.1f\n", median(exportCpu));
    std::printf("peak memory MB: %.0f\n", peakMemoryMb());
    if (!withFloor) {
        std::printf("processors: %ld, load after: %s\n", bench::coreCount(), qPrintable(loadAverage()));
        std::printf("target: export at least 0.95 of the floor: not measured for a given project: not met\n");
        co_return 0;
    }
    std::printf("ffmpeg transcode floor fps (median): %.1f\n", median(floorFps));
    std::printf("ffmpeg transcode floor cpu ms per frame (median): %.1f\n", median(floorCpu));
    const double ratio = median(ratios);
    std::printf("export to floor ratio (median of alternating runs): %.3f\n", ratio);
    // Where the machine has no processor to spare, the frame rates go as the inverse of this.
    std::printf("export / floor processor time per frame (median of alternating runs): %.3f\n", median(cpuRatios));

    const Psnr oursAll = psnrAgainst(out, reference.clips, false), floorAll = psnrAgainst(floorOut, reference.clips, false);
    std::printf("export PSNR against the sources, all frames, y/u/v dB: %.2f / %.2f / %.2f\n", oursAll.y, oursAll.u,
                oursAll.v);
    std::printf("floor PSNR against the sources, all frames, y/u/v dB: %.2f / %.2f / %.2f\n", floorAll.y, floorAll.u,
                floorAll.v);
    const Psnr ours = psnrAgainst(out, reference.clips, true), floor = psnrAgainst(floorOut, reference.clips, true);
    std::printf("export PSNR against the sources, frames of a clip alone, y/u/v dB: %.2f / %.2f / %.2f\n", ours.y,
                ours.u, ours.v);
    std::printf("floor PSNR against the sources, frames of a clip alone, y/u/v dB: %.2f / %.2f / %.2f\n", floor.y,
                floor.u, floor.v);
    const double shortfall = std::max({floor.y - ours.y, floor.u - ours.u, floor.v - ours.v});
    std::printf("processors: %ld, load after: %s\n", bench::coreCount(), qPrintable(loadAverage()));
    const bool pictureMet = ours.y > 0 && shortfall <= 0.5, speedMet = ratio >= 0.95;
    std::printf("target: largest PSNR shortfall to the floor = %.2f dB <= 0.50 dB: %s\n", shortfall,
                bench::verdict(pictureMet));
    std::printf("target: floor / export speed = %.3f <= %.3f (export at least 0.95 of the floor): %s\n",
                ratio > 0 ? 1.0 / ratio : 0.0, 1.0 / 0.95, bench::verdict(speedMet));
    std::printf("target: export at least 0.95 of the floor's frame rate with the picture within 0.5 dB: %s\n",
                bench::verdict(pictureMet && speedMet));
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
    LocalizationScope::install(AppLocale("en"));

    const QStringList args = QCoreApplication::arguments().mid(1);
    int result = 1;
    QTimer::singleShot(0, [&] {
        detach(
            [&]() -> QCoro::Task<> {
                auto running = run(args);
                result = co_await running;
                QCoreApplication::quit();
            },
            "export benchmark");
    });
    app.exec();
    ChangeStack::instance().clearHistory();
    return result;
}
