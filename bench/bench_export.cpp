// Export speed: a project written to ".mp4" (H.264 through libx264 preset veryfast, AAC) through
// the export thread, against the ffmpeg program merely transcoding the same three clips with the
// same encoder settings (the cost floor of decoding plus encoding), measured side by side in one
// run. Prints, one figure a line: the export's frames per second, the floor's, their ratio and
// the peak memory of this process.
//
// Without arguments it makes a 60 s 1280x720 30 fps reference project: three H.264 clips of
// 20 s with a cross transition between the first two, a still image at half size and 80 %
// opacity over the whole length, a text slice and music. With arguments it exports the given
// project instead:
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
#include <cstdio>
#include <sys/resource.h>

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
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
    auto still = std::make_shared<EditImageSlice>(start, image->image, picture, 0);
    still->gsItem()->setSize(QSizeF(640, 360));
    still->gsItem()->setPos(QPointF(-320, -180));
    still->setTranslucent(204);
    stack.add(std::make_shared<AddSliceChange>(project, project->imageTracks.front(), still));

    EditTextSliceOptions options;
    options.contextText = QStringLiteral("Reference export");
    auto text = EditTextSlice::create(start, QColor(255, 255, 255), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Title"), 0, 48, true, false, false, false, options);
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

// The floor: ffmpeg decoding the three clips one after another and encoding them once.
double floorFps(const QDir& dir, const QStringList& clips, int fps) {
    const QString list = dir.filePath(QStringLiteral("clips.txt"));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    for (const QString& clip : clips) file.write(QStringLiteral("file '%1'\n").arg(clip).toUtf8());
    file.close();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    if (!ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-r", QString::number(fps), "-c:v", "libx264", "-preset",
                 "veryfast", "-crf", "23", "-g", QString::number(fps), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                 "128k", dir.filePath(QStringLiteral("floor.mp4"))}))
        return 0;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double frames = double(clips.size() * kClipSeconds * fps);
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    std::printf("ffmpeg transcode floor cpu ms per frame: %.1f (%.1f cores busy)\n", 1000.0 * cpu / frames,
                cpu / seconds);
    return frames / seconds;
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

    const QString out = dir.filePath(QStringLiteral("export.mp4"));
    RenderManager& manager = RenderManager::instance();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    auto starting = manager.startOutput(out, width, height, fps, std::int64_t(kbps) * 1000, 1, speed, reference.text);
    co_await starting;
    while (manager.isOutputRunning()) co_await delay(std::chrono::milliseconds(10));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    auto stopping = manager.stopOutput();
    co_await stopping;
    const OutputProgress last = manager.latestProgress();
    if (!last.valid || last.failed) {
        std::printf("the export failed\n");
        co_return 1;
    }
    const double frames = double(last.current) * fps / 1e6;
    const double exportFps = frames / seconds;
    std::printf("exported frames: %.0f\n", frames);
    std::printf("export wall time s: %.2f\n", seconds);
    std::printf("export fps: %.1f\n", exportFps);
    std::printf("export cpu ms per frame: %.1f (%.1f cores busy)\n", frames > 0 ? 1000.0 * cpu / frames : 0.0,
                cpu / seconds);
    std::printf("peak memory MB: %.0f\n", peakMemoryMb());
    if (!reference.clips.isEmpty()) {
        const double floor = floorFps(QDir(dir.path()), reference.clips, fps);
        std::printf("ffmpeg transcode floor fps: %.1f\n", floor);
        std::printf("export to floor ratio: %.2f\n", floor > 0 ? exportFps / floor : 0.0);
    }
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
