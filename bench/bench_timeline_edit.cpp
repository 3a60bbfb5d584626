// Timeline editing benchmark: projects of 200 and 2000 slices over 12 rows of every kind (a
// transition at every tenth joint of the video rows), edited headless through the timeline
// view's state as the pointer and the keys would: one snapping drag of 100 moves, and four
// commits, each undone afterwards: a move that pushes its whole row, a group move of 20
// slices, a transition drop over 20 joints and a paste that pushes its row. The two sizes
// alternate, five runs each; the medians, their ratios and the processor time per unit of
// work are printed. Media are not on disk: no decoding, only the model and the engine's items.
// Never fails; the last line says whether the targets are met.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr int kMoves = 100;
// Video slices are short so that a 2 s drop box covers ten joints on each of two rows.
constexpr std::int64_t kVideoLength = 200;
constexpr std::int64_t kOtherLength = 1000;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing measure(const std::function<void()>& work) {
    const double cpu = cpuMs();
    const auto start = Clock::now();
    work();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), cpuMs() - cpu};
}

// One project with its view state, and the points the gestures use.
struct Bench {
    EditProjectPtr project = EditProject::create();
    TrackViewportModel viewport;
    _TimelineWidgetState state{project, &viewport};
    std::int64_t now = 1'000'000;
    std::vector<EditTrackPtr> videoRows;

    explicit Bench(int slices) {
        state.clock = [this] { return now; };
        state.stopPlayback = [](bool) {};
        viewport.setAutoAlign(true);
        // 720 px/s: a video slice is 144 px wide, so a press in its middle moves it.
        viewport.setTrackScale(20);

        const std::pair<EditTrackType, int> kinds[] = {{EditTrackType::video, 4}, {EditTrackType::image, 2},
                                                       {EditTrackType::music, 2}, {EditTrackType::audio, 2},
                                                       {EditTrackType::text, 2}};
        ChangeList records;
        std::vector<EditTrackPtr> rows;
        for (const auto& [kind, count] : kinds) {
            rows.push_back(project->getTypeTracks(kind).front());
            for (int i = 1; i < count; ++i) {
                auto added = std::static_pointer_cast<AddTrackChange>(project->addTrack(kind));
                records.push_back(added);
                rows.push_back(added->track());
            }
        }
        ChangeStack::instance().addGroup(std::move(records));
        records.clear();

        auto picture = std::make_shared<QImage>(4, 4, QImage::Format_RGBA8888);
        picture->fill(Qt::red);
        const int perRow = slices / int(rows.size());
        for (const auto& row : rows) {
            EditSlicePtr previous;
            for (int i = 0; i < perRow; ++i) {
                EditSlicePtr slice;
                const QString path = QStringLiteral("/bench/missing%1").arg(i % 40);
                switch (row->type) {
                case EditTrackType::video:
                    slice = std::make_shared<EditVideoSlice>(kVideoLength, std::nullopt, path, i * kVideoLength);
                    break;
                case EditTrackType::image:
                    slice = std::make_shared<EditImageSlice>(kOtherLength, picture, path, i * kOtherLength);
                    break;
                case EditTrackType::music:
                    slice = std::make_shared<EditMusicSlice>(kOtherLength, path, i * kOtherLength);
                    break;
                case EditTrackType::audio:
                    slice = std::make_shared<EditRecordSlice>(kOtherLength, path, i * kOtherLength);
                    break;
                default:
                    slice = EditTextSlice::create(kOtherLength, Qt::white, QString(), QStringLiteral("t%1").arg(i),
                                                  i * kOtherLength, 12, false, false, false, false);
                    break;
                }
                records.push_back(std::make_shared<AddSliceChange>(project, row, slice));
                if (row->type == EditTrackType::video && previous && i % 10 == 0) {
                    auto transition = EditTransitionSlice::create(200, slice->start() - 100, QStringLiteral("clip_fade"),
                                                                  QSizeF(1280, 720), previous, slice);
                    records.push_back(std::make_shared<AddTransitionChange>(project, transition));
                }
                previous = slice;
            }
            if (row->type == EditTrackType::video) videoRows.push_back(row);
        }
        ChangeStack::instance().addGroup(std::move(records));
        ChangeStack::instance().clearHistory();
        QCoreApplication::processEvents();
    }

    double pps() const { return viewport.pixelsPerSecond(); }
    double rowCentre(const EditTrackPtr& row) const {
        for (const auto& r : timelineRows(*project, viewport.offsetY())) {
            if (r.track == row) return r.centre();
        }
        return 0;
    }
    QPointF at(const EditTrackPtr& row, std::int64_t t) const { return {timeToX(t, pps(), 0), rowCentre(row)}; }
    void press(QPointF p, bool ctrl = false) {
        now += 1000;
        state._onMouseButtonDown({p, {}, Qt::LeftButton, ctrl});
    }
    // Each move comes late enough after the press to be followed.
    void move(QPointF p) {
        now += 400;
        state._onMouseMove({p, {}, Qt::LeftButton, false});
    }
    void release(QPointF p) { state._onMouseButtonUp({p, {}, Qt::NoButton, false}); }
    void undoAll() {
        while (ChangeStack::instance().canUndo()) ChangeStack::instance().undo();
        ChangeStack::instance().clearHistory();
        project->unSelectedAll();
        QCoreApplication::processEvents();
    }
};

struct Figures {
    std::vector<Timing> move, push, group, drop, paste;
};

void runOnce(Bench& bench, Figures& figures) {
    const EditTrackPtr row = bench.videoRows[1];
    const std::int64_t middle = (row->slices.size() / 2) * kVideoLength;

    // 100 moves of one slice back and forth across the other rows' edges, snapping.
    const QPointF from = bench.at(row, middle + kVideoLength / 2);
    bench.press(from);
    figures.move.push_back(measure([&] {
        for (int i = 0; i < kMoves; ++i) bench.move(from + QPointF((i % 50 - 25) * 1.7, 0));
    }));
    bench.press({-100, -100}); // drops the drag

    // A move of the row's first slice 100 ms right: every slice after it is pushed.
    const QPointF first = bench.at(row, kVideoLength / 2);
    bench.press(first);
    bench.move(first + QPointF(100 * bench.pps() / 1000 + 0.1, 0));
    figures.push.push_back(measure([&] { bench.release(first); }));
    bench.undoAll();

    // A group of 20: the first two slices of ten rows, moved 500 ms right.
    const auto rows = bench.project->tracks();
    int selected = 0;
    for (const auto& track : rows) {
        for (int i = 0; i < 2 && selected < 20 && i < int(track->slices.size()); ++i, ++selected) {
            track->slices[i]->setSelected(true);
        }
    }
    const QPointF grip = bench.at(rows[0], kVideoLength / 2);
    bench.press(grip);
    bench.move(grip + QPointF(500 * bench.pps() / 1000, 0));
    figures.group.push_back(measure([&] { bench.release(grip); }));
    bench.undoAll();

    // A transition box over the first two video rows, 2 s from the middle: ten joints on each.
    auto transition = std::make_shared<TransitionData>("Banding", "clip_banding", "icon.png");
    const QPointF box(timeToX(middle + 50, bench.pps(), 0), bench.rowCentre(bench.videoRows[0]) - 5);
    figures.drop.push_back(measure([&] {
        bench.state._onMoveMaterial(transition, box);
        bench.state._onDragMaterial(transition, box);
    }));
    bench.undoAll();

    // Copy a slice of the row's middle and paste it in its second half: the rest of the row moves.
    const EditSlicePtr copied = row->slices[row->slices.size() / 2];
    bench.press(bench.at(row, copied->start() + kVideoLength / 2));
    bench.release(bench.at(row, copied->start() + kVideoLength / 2));
    bench.state._onKeyEvent(Qt::Key_C);
    bench.project->setPreviewPts(copied->start() + kVideoLength * 3 / 4);
    figures.paste.push_back(measure([&] { bench.state._onKeyEvent(Qt::Key_V); }));
    bench.undoAll();
}

double median(std::vector<Timing> values, double Timing::*field) {
    std::vector<double> v;
    for (const auto& t : values) v.push_back(t.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string loadAverage() { return bench::loadText(); }

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    quelm::MediaCore::ensureInitialized((bin + QStringLiteral("/libquelm_export.so")).toStdString(),
                                        (bin + QStringLiteral("/libquelm_plugin.so")).toStdString());
    if (!quelm::GsDevice::createGsDevice()) {
        std::printf("no engine device\n");
        std::printf("target: not measured: not met\n");
        return 0;
    }
    RenderManager::instance().isUiThread = true;
    LocalizationScope::install(AppLocale(QStringLiteral("en")));

    Bench small(200);
    Bench large(2000);
    Figures smallFigures, largeFigures;
    for (int run = 0; run < kRuns; ++run) {
        runOnce(small, smallFigures);
        runOnce(large, largeFigures);
    }

    std::printf("load %s, %ld cores, median of %d runs, sizes alternating\n", loadAverage().c_str(),
                bench::coreCount(), kRuns);
    const double moveSmall = median(smallFigures.move, &Timing::wall) / kMoves;
    const double moveLarge = median(largeFigures.move, &Timing::wall) / kMoves;
    std::printf("drag move, 200 slices: %.4f ms (cpu %.4f ms)\n", moveSmall,
                median(smallFigures.move, &Timing::cpu) / kMoves);
    std::printf("drag move, 2000 slices: %.4f ms (cpu %.4f ms, %.3f us per slice)\n", moveLarge,
                median(largeFigures.move, &Timing::cpu) / kMoves,
                median(largeFigures.move, &Timing::cpu) / kMoves / 2000 * 1000);

    struct Commit {
        const char* name;
        const std::vector<Timing>& small;
        const std::vector<Timing>& large;
    };
    const Commit commits[] = {{"move pushing its row", smallFigures.push, largeFigures.push},
                              {"group move of 20", smallFigures.group, largeFigures.group},
                              {"transition drop over 20 joints", smallFigures.drop, largeFigures.drop},
                              {"paste pushing its row", smallFigures.paste, largeFigures.paste}};
    double worstRatio = 0;
    const char* worst = "";
    for (const Commit& c : commits) {
        const double s = median(c.small, &Timing::wall);
        const double l = median(c.large, &Timing::wall);
        const double ratio = l / s;
        std::printf("%s: 200 slices %.3f ms (cpu %.3f), 2000 slices %.3f ms (cpu %.3f, %.2f us per slice), "
                    "ratio %.2fx\n",
                    c.name, s, median(c.small, &Timing::cpu), l, median(c.large, &Timing::cpu),
                    median(c.large, &Timing::cpu) / 2000 * 1000, ratio);
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worst = c.name;
        }
    }
    const double frameShare = 1000.0 / 60 / 20;
    const bool met = moveLarge <= frameShare && worstRatio <= 12;
    std::printf("target: drag move at 2000 slices %.4f ms <= %.3f ms, worst commit 2000/200 (%s) = %.2fx <= 12x: %s\n",
                moveLarge, frameShare, worst, worstRatio, bench::verdict(met));
    return 0;
}
