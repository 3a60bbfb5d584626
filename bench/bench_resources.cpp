// Material page benchmark, offscreen. Prints, one figure a line:
// - importing 500 picture files through the page (duplicate check, reading, one undo step, the
//   grid following the model) against reading the same files with EditMaterialReader::read
//   alone: wall and processor time per file, and the longest pause of the event loop meanwhile;
// - one scroll step (20 pixels, then the grid painted) of a grid of 2000 materials against one
//   of 200, over the same rows.
// Each figure is the median of five runs that alternate the two sides. Makes its own pictures;
// never fails a build.
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_figures.h"

#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"

using namespace tressel;

namespace {

constexpr int kRuns = 5;
constexpr int kFiles = 500;
constexpr int kSteps = 60;

double cpuMs() { return bench::processCpuMs(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}


// Runs `task` to its end on this thread's event loop.
void runToEnd(QCoro::Task<> task) {
    bool done = false;
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(std::move(task), done);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The longest gap between two turns of the event loop while it runs.
class StallWatch : public QObject {
public:
    StallWatch() {
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            if (_last >= 0) longest = std::max(longest, double(now - _last) / 1e6);
            _last = now;
        });
        _clock.start();
        _timer.start();
    }
    double longest = 0;

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = -1;
};

struct Side {
    double wallPerFile = 0;
    double cpuPerFile = 0;
    double stall = 0;
};

Side readAlone(const QStringList& paths) {
    StallWatch watch;
    QElapsedTimer clock;
    const double cpu = cpuMs();
    clock.start();
    runToEnd([](QStringList paths) -> QCoro::Task<> {
        for (const QString& path : paths) {
            auto reading = EditMaterialReader::read(path);
            EditMaterialDataPtr material = co_await reading;
            if (!material) std::printf("a picture did not read\n");
        }
    }(paths));
    return {double(clock.nsecsElapsed()) / 1e6 / paths.size(), (cpuMs() - cpu) / paths.size(), watch.longest};
}

Side importThroughThePage(ResourceMaterialPage& page, RootModels& models, const QStringList& paths) {
    Side side;
    {
        StallWatch watch;
        QElapsedTimer clock;
        const double cpu = cpuMs();
        clock.start();
        runToEnd(page.addMaterial(paths));
        // Until the grid shows them: the relayout that the model's signals asked for.
        while (page.list()->materials().size() != paths.size()) QCoreApplication::processEvents();
        side = {double(clock.nsecsElapsed()) / 1e6 / paths.size(), (cpuMs() - cpu) / paths.size(), watch.longest};
    }
    if (models.resource->materials.size() != paths.size()) std::printf("import incomplete\n");
    // Back to an empty page for the next run.
    auto records = models.resource->clear();
    ChangeStack::instance().addGroup(ChangeList(records.begin(), records.end()));
    ChangeStack::instance().clearHistory();
    QCoreApplication::processEvents();
    return side;
}

// A grid of `count` materials, each with its own thumbnail, shown at 600 x 400.
struct Grid {
    explicit Grid(int count) {
        models.appModel = std::make_unique<AppModel>(QList<FontData>{});
        models.resource = ResourceModel::create();
        models.viewport = std::make_unique<TrackViewportModel>();
        ChangeList group;
        for (int i = 0; i < count; ++i) {
            auto material = std::make_shared<EditImageData>(
                QStringLiteral("/bench/pictures/picture-%1.png").arg(i), DecodedImage());
            QImage thumb(100, 56, QImage::Format_RGBA8888);
            thumb.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
            material->thumbnail = encodePng(thumb);
            group.push_back(std::make_shared<AddMaterialChange>(models.resource, material));
        }
        ChangeStack::instance().addGroup(std::move(group));
        ChangeStack::instance().clearHistory();
        list = std::make_unique<_MaterialList>(models.resource, models.viewport.get(), selection, [] {}, [](int) {});
        list->resize(600, 400);
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get())) std::printf("the grid was not shown\n");
        list->_applyModel();
        list->viewport()->repaint();
    }
    // The time and the processor time of `kSteps` scroll steps from the top, per step.
    struct Step {
        double wallMs;
        double cpuMs;
    };
    Step scrollSteps() {
        list->verticalScrollBar()->setValue(0);
        list->viewport()->repaint();
        QElapsedTimer clock;
        clock.start();
        const double cpu = cpuMs();
        for (int i = 0; i < kSteps; ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 20);
            list->viewport()->repaint();
        }
        return {double(clock.nsecsElapsed()) / 1e6 / kSteps, (cpuMs() - cpu) / kSteps};
    }

    RootModels models;
    material_grid::MaterialSelection selection;
    std::unique_ptr<_MaterialList> list;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LocalizationScope::install(AppLocale(QStringLiteral("zh")))) {
        std::printf("target: import and scroll: not measured (no catalogue): not met\n");
        return 0;
    }
    QTemporaryDir dir;
    QImage picture(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        paths << dir.filePath(QStringLiteral("picture-%1.png").arg(i));
        if (!picture.save(paths.back(), "PNG")) {
            std::printf("cannot write the pictures\n");
            std::printf("target: import and scroll: not measured: not met\n");
            return 0;
        }
    }

    RootModels models;
    models.appModel = std::make_unique<AppModel>(QList<FontData>{});
    models.resource = ResourceModel::create();
    models.viewport = std::make_unique<TrackViewportModel>();
    ResourceMaterialPage page(models, ResourceServices{});
    page.resize(600, 440);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) std::printf("the page was not shown\n");

    readAlone(paths.mid(0, 20)); // warm the caches and the thread pool
    std::vector<double> readWall, readCpu, importWall, importCpu, stalls;
    for (int run = 0; run < kRuns; ++run) {
        const Side read = readAlone(paths);
        const Side imported = importThroughThePage(page, models, paths);
        readWall.push_back(read.wallPerFile);
        readCpu.push_back(read.cpuPerFile);
        importWall.push_back(imported.wallPerFile);
        importCpu.push_back(imported.cpuPerFile);
        stalls.push_back(imported.stall);
        std::printf("run %d: read %.3f ms/file, import %.3f ms/file, import stall %.1f ms\n", run + 1,
                    read.wallPerFile, imported.wallPerFile, imported.stall);
    }

    Grid small(200);
    Grid large(2000);
    std::vector<double> smallSteps, largeSteps, smallStepCpu, largeStepCpu;
    for (int run = 0; run < kRuns; ++run) {
        // The first run decodes the thumbnails of the rows it scrolls into; the later ones find them.
        const Grid::Step s = small.scrollSteps();
        const Grid::Step l = large.scrollSteps();
        smallSteps.push_back(s.wallMs);
        largeSteps.push_back(l.wallMs);
        smallStepCpu.push_back(s.cpuMs);
        largeStepCpu.push_back(l.cpuMs);
        std::printf("run %d: scroll step 200 %.3f ms, 2000 %.3f ms, load %s\n", run + 1, smallSteps.back(),
                    largeSteps.back(), bench::loadText().c_str());
    }

    const double importRatio = median(importWall) / median(readWall);
    const double stall = *std::max_element(stalls.begin(), stalls.end());
    const double scrollRatio = median(largeSteps) / median(smallSteps);
    const double step = median(largeSteps);
    std::printf("load %s, %ld cores\n", bench::loadText().c_str(), bench::coreCount());
    std::printf("read alone: %.3f ms/file wall, %.3f ms/file processor\n", median(readWall), median(readCpu));
    std::printf("import through the page: %.3f ms/file wall, %.3f ms/file processor\n", median(importWall),
                median(importCpu));
    std::printf("longest event-loop pause during an import: %.1f ms\n", stall);
    std::printf("scroll step: 200 materials %.3f ms (processor %.3f ms), 2000 materials %.3f ms (processor %.3f ms)\n",
                median(smallSteps), median(smallStepCpu), step, median(largeStepCpu));
    const bool met = importRatio <= 1.5 && stall <= 50 && scrollRatio <= 1.2 && step < 16;
    std::printf("target: import 500 %.2fx of read <= 1.5x, pause %.1f ms <= 50 ms; scroll step 2000/200 = %.2fx <= "
                "1.2x, %.2f ms < 16 ms: %s\n",
                importRatio, stall, scrollRatio, step, bench::verdict(met));
    return 0;
}
