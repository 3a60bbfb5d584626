// Timeline panel benchmark: the whole panel (ruler, heads, timeline view) rendered into a
// 1920 x 480 image, as the window would paint it.
// 1. A drag frame: one pointer move of a slice being dragged and the repaint it causes, with
//    200 and with 2000 slices over 12 tracks, the same view (most of the 2000 lie beyond it).
//    The two projects alternate within each run; five runs, the median of each.
// 2. A frame of 2000 visible slices (names, transition marks, cached thumbnails): the layers
//    rebuilt and painted, and a repaint of unchanged layers alone.
// 3. A hover: a pointer move without a button from one slice to another, sent to the shown
//    panel as the window sends it, and the repaint it asks for, at 200 and at 2000 visible
//    slices. It changes two slices' colours and nothing else, so it should cost about the same
//    at both sizes and far less than a frame that rebuilds the layers.
// Prints wall and processor time per frame, the load and the cores, and as its last line the
// targets: 10x the slices under 3x the drag-frame time; 2000 visible slices within one 60 Hz
// frame (16.7 ms) in every run; a hover at 2000 visible slices within 3x the one at 200 and
// under a quarter of the rebuilt frame's processor time. Never fails a build.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_figures.h"
#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_widget.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr int kFramesPerRun = 40;

double cpuMs() { return bench::processCpuMs(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A project of `count` slices over 12 tracks (three of video and of images, two of music,
// recordings and text), each `length` ms, back to back from 0, with a transition at every
// fourth cut of the video and image tracks.
EditProjectPtr makeProject(int count, std::int64_t length) {
    auto project = EditProject::create();
    for (auto [type, added] : {std::pair{EditTrackType::video, 2}, {EditTrackType::image, 2}, {EditTrackType::music, 1},
                               {EditTrackType::audio, 1}, {EditTrackType::text, 1}}) {
        for (int i = 0; i < added; ++i) ChangeStack::instance().add(project->addTrack(type));
    }
    ChangeStack::instance().clearHistory();
    const EditTrackList tracks = project->tracks();
    auto picture = std::make_shared<QImage>(640, 360, QImage::Format_RGBA8888);
    picture->fill(QColor(0x30, 0x90, 0x40));
    for (int i = 0; i < count; ++i) {
        const EditTrackPtr& track = tracks[std::size_t(i) % tracks.size()];
        const std::int64_t start = std::int64_t(i / int(tracks.size())) * length;
        const QString name = QStringLiteral("slice %1").arg(i);
        EditSlicePtr slice;
        switch (track->type) {
        case EditTrackType::video: {
            const QString path = QStringLiteral("/bench/clip%1.mp4").arg(i % 20);
            slice = std::make_shared<EditVideoSlice>(length, MediaInfo(0, 600'000'000, 1920, 1080, 0, 0), path, start);
            break;
        }
        case EditTrackType::image:
            slice = std::make_shared<EditImageSlice>(length, picture, QStringLiteral("/bench/picture.png"), start);
            break;
        case EditTrackType::music: {
            auto music = std::make_shared<EditMusicSlice>(length, QStringLiteral("/bench/song.mp3"), start);
            music->setMediaInfo(MediaInfo(0, 600'000'000, 0, 0, 0, 0));
            slice = music;
            break;
        }
        case EditTrackType::audio: {
            auto record = std::make_shared<EditRecordSlice>(length, QStringLiteral("/bench/voice.wav"), start);
            record->setMediaInfo(MediaInfo(0, 600'000'000, 0, 0, 0, 0));
            slice = record;
            break;
        }
        default: {
            EditTextSliceOptions options;
            options.contextText = name;
            slice = EditTextSlice::create(length, Qt::white, QStringLiteral("DejaVu Sans"), name, start, 20, false,
                                          false, false, false, options);
        }
        }
        slice->setName(name);
        const EditSlicePtr previous = track->slices.empty() ? nullptr : track->slices.back();
        track->addEditSlice(slice);
        if (previous && (track->type == EditTrackType::video || track->type == EditTrackType::image) && i % 4 == 0) {
            const std::int64_t half = std::min<std::int64_t>(length / 2, 1000);
            project->addTransitionItem(EditTransitionSlice::create(2 * half, start - half, QStringLiteral("clip_banding"),
                                                                   QSizeF(1280, 720), previous, slice));
        }
    }
    project->updateDuration();
    return project;
}

// The panel of one project with a slice of its first text row held by the pointer.
struct Panel {
    // `onScreen`: shown on the (offscreen) screen, so that what a widget asks to repaint is
    // painted when the events are handled, as in the window.
    explicit Panel(EditProjectPtr p, bool onScreen = false) : project(std::move(p)), widget(project, viewport) {
        widget.resize(image.size());
        if (!onScreen) widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        widget.render(&image);
        QApplication::processEvents();
    }
    // Presses 8 px into the first text slice, in its moving zone and too near the playhead to
    // seek (a seek would start decoding the clips).
    void press() {
        for (const TimelineRow& row : timelineRows(*project, 0)) {
            if (row.track->type != EditTrackType::text) continue;
            at = QPointF(8, row.centre());
            break;
        }
        timeline()->state()._onMouseButtonDown({at, QPoint(), Qt::LeftButton, false});
    }
    // One pointer move of the drag and the frame it causes.
    void frame(int step) {
        const double dx = 60 + (step % 2) * 37;
        timeline()->state()._onMouseMove({at + QPointF(dx, 0), QPoint(), Qt::LeftButton, false});
        QApplication::sendPostedEvents();
        widget.render(&image);
    }
    TimelineWidget* timeline() { return widget.timeline(); }

    EditProjectPtr project;
    TrackViewportModel viewport;
    QImage image{1920, 480, QImage::Format_ARGB32_Premultiplied};
    TrackWidget widget;
    QPointF at;
};

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Pointer moves without a button between the first two text slices in view, each with the
// repaint it asks for.
Timing timeHovers(Panel& panel, int moves) {
    std::vector<QPointF> over;
    for (const EditSlicePainter* painter : panel.timeline()->layers().painters()) {
        const EditSlice* slice = painter->paintData().slice;
        if (slice && slice->type() == EditSliceType::text) over.push_back(painter->paintData().rect.center());
        if (over.size() == 2) break;
    }
    if (over.size() < 2) return {};
    QWidget* view = panel.timeline();
    auto hover = [&](int i) {
        const QPointF at = over[std::size_t(i % 2)];
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    };
    for (int i = 0; i < 4; ++i) hover(i);
    const auto start = Clock::now();
    const double cpu = cpuMs();
    for (int i = 0; i < moves; ++i) hover(i);
    Timing t;
    t.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / moves;
    t.cpuMs = (cpuMs() - cpu) / moves;
    return t;
}

Timing timeFrames(Panel& panel, int frames) {
    const auto start = Clock::now();
    const double cpu = cpuMs();
    for (int i = 0; i < frames; ++i) panel.frame(i);
    Timing t;
    t.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
    t.cpuMs = (cpuMs() - cpu) / frames;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quelm::MediaCore::ensureInitialized();
    if (!quelm::GsDevice::createGsDevice()) {
        std::printf("no engine device\n");
        std::printf("target: timeline paint: not measured: not met\n");
        return 0;
    }
    RenderManager::instance().isUiThread = true;
    LocalizationScope::install(AppLocale(QStringLiteral("en")));
    // The clips' thumbnails as a drop leaves them: cached, no host read.
    for (int i = 0; i < 20; ++i) {
        QImage thumbnail(320, 180, QImage::Format_RGBA8888);
        thumbnail.fill(QColor::fromHsv(i * 18, 200, 220));
        VideoThumbnailManager::imageCache.insert(QStringLiteral("/bench/clip%1.mp4").arg(i), thumbnail);
    }

    // 1. Drag frames, 200 against 2000 slices of 3 s (1792 px of view: about 23 a row visible).
    Panel small(makeProject(200, 3000));
    Panel large(makeProject(2000, 3000));
    small.press();
    large.press();
    std::vector<double> smallWall, largeWall, smallCpu, largeCpu;
    timeFrames(small, 5); // warm the caches of both before measuring
    timeFrames(large, 5);
    for (int run = 0; run < kRuns; ++run) {
        const Timing s = timeFrames(small, kFramesPerRun);
        const Timing l = timeFrames(large, kFramesPerRun);
        smallWall.push_back(s.wallMs);
        largeWall.push_back(l.wallMs);
        smallCpu.push_back(s.cpuMs);
        largeCpu.push_back(l.cpuMs);
    }
    const std::size_t smallVisible = small.timeline()->layers().painters().size();
    const std::size_t largeVisible = large.timeline()->layers().painters().size();

    // 2. 2000 slices of 400 ms (10 px) all in view, over the same 12 rows.
    Panel crowded(makeProject(2000, 400));
    std::vector<double> frameWall, frameCpu, repaintWall;
    for (int run = 0; run < kRuns + 1; ++run) {
        auto start = Clock::now();
        double cpu = cpuMs();
        crowded.project->timelineNotifier.update(); // something changed: rebuild and paint
        QApplication::sendPostedEvents();
        crowded.widget.render(&crowded.image);
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double used = cpuMs() - cpu;
        start = Clock::now();
        crowded.widget.render(&crowded.image); // nothing changed: the layers only paint
        const double repaint = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (run == 0) continue; // the first builds the 2000 slice views
        frameWall.push_back(wall);
        frameCpu.push_back(used);
        repaintWall.push_back(repaint);
    }
    const std::size_t crowdedVisible = crowded.timeline()->layers().painters().size();

    // 3. Hovers over shown panels of 200 and of 2000 visible slices, alternating.
    Panel fewShown(makeProject(200, 400), true);
    Panel crowdedShown(makeProject(2000, 400), true);
    std::vector<double> fewHoverWall, fewHoverCpu, crowdedHoverWall, crowdedHoverCpu;
    const std::uint64_t builtBefore = crowdedShown.timeline()->layers().rebuildCount();
    for (int run = 0; run < kRuns; ++run) {
        const Timing f = timeHovers(fewShown, kFramesPerRun);
        const Timing c = timeHovers(crowdedShown, kFramesPerRun);
        fewHoverWall.push_back(f.wallMs);
        fewHoverCpu.push_back(f.cpuMs);
        crowdedHoverWall.push_back(c.wallMs);
        crowdedHoverCpu.push_back(c.cpuMs);
    }
    const std::uint64_t hoverRebuilds = crowdedShown.timeline()->layers().rebuildCount() - builtBefore;
    const std::size_t fewShownVisible = fewShown.timeline()->layers().painters().size();
    const std::size_t crowdedShownVisible = crowdedShown.timeline()->layers().painters().size();

    const double ratio = median(largeWall) / median(smallWall);
    const double crowdedFrame = median(frameWall);
    const double crowdedWorst = *std::max_element(frameWall.begin(), frameWall.end());
    std::printf("load %s, %ld cores, %d runs of %d frames, median\n", bench::loadText().c_str(), bench::coreCount(),
                kRuns, kFramesPerRun);
    std::printf("drag frame, 200 slices (%zu in view): %.2f ms, processor %.2f ms\n", smallVisible, median(smallWall),
                median(smallCpu));
    std::printf("drag frame, 2000 slices (%zu in view): %.2f ms, processor %.2f ms\n", largeVisible, median(largeWall),
                median(largeCpu));
    std::printf("drag frame ratio 2000/200: %.2fx\n", ratio);
    std::printf("frame of %zu visible slices (rebuilt and painted): %.2f ms, processor %.2f ms, %.2f us a slice\n",
                crowdedVisible, crowdedFrame, median(frameCpu), median(frameCpu) * 1000 / double(crowdedVisible));
    for (std::size_t run = 0; run < frameWall.size(); ++run)
        std::printf("run %zu: frame of %zu visible slices %.2f ms, processor %.2f ms\n", run + 1, crowdedVisible,
                    frameWall[run], frameCpu[run]);
    std::printf("repaint of %zu visible slices (layers unchanged): %.2f ms\n", crowdedVisible, median(repaintWall));
    const double fewHover = median(fewHoverCpu), crowdedHover = median(crowdedHoverCpu);
    std::printf("hover, %zu visible slices: %.3f ms, processor %.3f ms (drag frame at 200 slices: processor %.2f ms)\n",
                fewShownVisible, median(fewHoverWall), fewHover, median(smallCpu));
    std::printf("hover, %zu visible slices: %.3f ms, processor %.3f ms (frame of %zu visible slices: processor %.2f ms)\n",
                crowdedShownVisible, median(crowdedHoverWall), crowdedHover, crowdedVisible, median(frameCpu));
    std::printf("layers rebuilt by %d hovers: %llu\n", kRuns * kFramesPerRun, static_cast<unsigned long long>(hoverRebuilds));
    std::printf("load %s, %ld cores\n", bench::loadText().c_str(), bench::coreCount());
    const bool ratioMet = ratio <= 3;
    const bool frameMet = crowdedWorst <= 16.7;
    const double hoverRatio = fewHover > 0 ? crowdedHover / fewHover : 0;
    const bool hoverMet = crowdedHover > 0 && hoverRatio <= 3 && crowdedHover <= median(frameCpu) / 4;
    std::printf("target: drag 2000/200 = %.2fx <= 3x; %zu visible slices in every run, worst %.2f ms <= 16.7 ms; "
                "hover 2000/200 visible = %.2fx <= 3x and %.3f ms <= a quarter of the frame's %.2f ms: %s\n",
                ratio, crowdedVisible, crowdedWorst, hoverRatio, crowdedHover, median(frameCpu),
                bench::verdict(ratioMet && frameMet && hoverMet));
    return 0;
}
