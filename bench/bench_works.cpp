// Project-file benchmark: writes and reads back a project of 2000 image slices with 200
// transitions, and one ten times larger, and prints the times of each stage: the format's own
// work (text, file, parse, records) apart from running the records through the history, which
// is the model's and the engine's cost. The slices' media are not on disk (no probing).
// The two sizes alternate within one run, several rounds, each size going first in every other
// round; each stage's figure is the median, and the ratio is the median of the rounds' ratios.
// Linear work costs ten times as much for ten times the slices; the target leaves room for the
// larger working set. The process keeps freed memory for reuse as the editor does; the page
// faults a slice are printed too (memory the system hands out afresh). Never fails.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/resource.h>

#include "bench_figures.h"
#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/memory_reuse.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_reader.h"
#include "tressel/works/works_writer.h"
#include "tressel/works/works_xml_reader_orv2.h"
#include "tressel/works/xml_element.h"

using namespace tressel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 9;
constexpr double kTarget = 12.0;

enum Stage { text, write, parse, records, execute, kStages };
const char* const kStageNames[kStages] = {"text", "file write", "file read and parse", "reader records",
                                          "records run by the history (model and engine)"};

// Minor page faults of the whole process so far: memory the system hands out afresh.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Wall and processor time of one stage, and the page faults in it.
class Meter {
public:
    Meter() : _wall(Clock::now()), _cpu(cpuMs()), _faults(minorFaults()) {}
    std::tuple<double, double, long> read() const {
        return {std::chrono::duration<double, std::milli>(Clock::now() - _wall).count(), cpuMs() - _cpu,
                minorFaults() - _faults};
    }

private:
    Clock::time_point _wall;
    double _cpu;
    long _faults;
};

void fill(const EditProjectPtr& project, int slices, int transitions) {
    ChangeList records;
    const EditTrackPtr track = project->imageTracks.front();
    std::vector<EditSlicePtr> made;
    for (int i = 0; i < slices; ++i) {
        auto slice = std::make_shared<EditImageSlice>(1000, DecodedImage(), QStringLiteral("/bench/p%1.png").arg(i % 50),
                                                      std::int64_t(i) * 1000);
        made.push_back(slice);
        records.push_back(std::make_shared<AddSliceChange>(project, track, slice));
    }
    for (int i = 0; i < transitions; ++i) {
        const int left = i * (slices / transitions);
        auto transition = EditTransitionSlice::create(500, std::int64_t(left) * 1000 + 750, QStringLiteral("clip_fade"),
                                                      QSizeF(1280, 720), made[left], made[left + 1]);
        records.push_back(std::make_shared<AddTransitionChange>(project, transition));
    }
    ChangeStack::instance().addGroup(std::move(records));
    ChangeStack::instance().clearHistory();
}

struct Times {
    std::array<double, kStages> wall{};
    std::array<double, kStages> cpu{};
    std::array<double, kStages> faults{};
    bool right = true;
};

Times run(int slices, int transitions, const QString& path) {
    auto project = EditProject::create();
    fill(project, slices, transitions);
    Times times;
    auto note = [&](Stage stage, const Meter& meter) {
        const auto [wall, cpu, faults] = meter.read();
        times.wall[stage] = wall;
        times.cpu[stage] = cpu;
        times.faults[stage] = double(faults);
    };
    Meter meter;
    const QByteArray written = WorksWriter(project, nullptr).writeToBytes();
    note(text, meter);
    meter = Meter();
    QCoro::waitFor(WorksWriter::writeFileAtomically(path, written));
    note(write, meter);

    auto other = EditProject::create();
    meter = Meter();
    const auto bytes = readWholeFile(path, WorksReader::kMaxFileSize);
    const auto root = bytes ? parseXml(*bytes) : std::nullopt;
    note(parse, meter);
    if (!root) {
        times.right = false;
        return times;
    }
    meter = Meter();
    WorksXmlReaderOrv2 reader(other);
    ChangeList read = QCoro::waitFor(reader.read(*root));
    note(records, meter);
    meter = Meter();
    ChangeStack::instance().addGroup(std::move(read));
    note(execute, meter);
    times.right = other->imageTracks.front()->slices.size() == std::size_t(slices) &&
                  other->transitions.size() == std::size_t(transitions);
    ChangeStack::instance().clearHistory();
    return times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string loadAverage() { return bench::loadText(); }

} // namespace

int main(int argc, char** argv) {
    // The editor's own way with freed memory (see main.cpp).
    keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString bin = QCoreApplication::applicationDirPath();
    quelm::MediaCore::ensureInitialized((bin + QStringLiteral("/libquelm_export.so")).toStdString(),
                                        (bin + QStringLiteral("/libquelm_plugin.so")).toStdString());
    if (!quelm::GsDevice::createGsDevice()) {
        std::printf("no engine device\n");
        std::printf("target: every stage 20000/2000 slices = not measured < %.0f: not met\n", kTarget);
        return 0;
    }
    RenderManager::instance().isUiThread = true;
    std::printf("load before: %s; cores: %ld\n", loadAverage().c_str(), bench::coreCount());

    constexpr int kSmall = 2000, kLarge = 20000;
    std::vector<Times> small, large;
    bool right = true;
    for (int round = 0; round < kRounds; ++round) {
        // Alternating within the run, so that a change of load falls on both sizes alike; and
        // which size goes first alternates too, so that neither always finds the memory the
        // other size just freed (a warm heap is cheaper than one the system must hand out anew).
        const auto runSmall = [&] { small.push_back(run(kSmall, kSmall / 10, dir.filePath(QStringLiteral("s.orv2")))); };
        const auto runLarge = [&] { large.push_back(run(kLarge, kLarge / 10, dir.filePath(QStringLiteral("l.orv2")))); };
        if (round % 2 == 0) {
            runSmall();
            runLarge();
        } else {
            runLarge();
            runSmall();
        }
        right = right && small.back().right && large.back().right;
    }
    if (!right) std::printf("read back wrong\n");

    double worst = 0;
    const char* worstName = "";
    for (int stage = 0; stage < kStages; ++stage) {
        std::vector<double> smallWall, largeWall, smallCpu, largeCpu, smallFaults, largeFaults, ratios, cpuRatios;
        for (int round = 0; round < kRounds; ++round) {
            smallWall.push_back(small[round].wall[stage]);
            largeWall.push_back(large[round].wall[stage]);
            smallCpu.push_back(small[round].cpu[stage]);
            largeCpu.push_back(large[round].cpu[stage]);
            smallFaults.push_back(small[round].faults[stage]);
            largeFaults.push_back(large[round].faults[stage]);
            ratios.push_back(large[round].wall[stage] / std::max(small[round].wall[stage], 1e-6));
            cpuRatios.push_back(large[round].cpu[stage] / std::max(small[round].cpu[stage], 1e-6));
        }
        const double ratio = median(ratios);
        std::printf("%s: %d slices %.2f ms (processor %.3f us, %.2f page faults a slice), %d slices %.2f ms "
                    "(processor %.3f us, %.2f page faults a slice), ratio %.2f\n",
                    kStageNames[stage], kSmall, median(smallWall), median(smallCpu) * 1000.0 / kSmall,
                    median(smallFaults) / kSmall, kLarge, median(largeWall), median(largeCpu) * 1000.0 / kLarge,
                    median(largeFaults) / kLarge, ratio);
        if (stage == execute) {
            std::printf("history stage: ratio %.2f; processor time %.3f us a slice at %d slices, %.3f us at %d, "
                        "processor time ratio %.2f\n",
                        ratio, median(smallCpu) * 1000.0 / kSmall, kSmall, median(largeCpu) * 1000.0 / kLarge, kLarge,
                        median(cpuRatios));
        }
        if (ratio > worst) {
            worst = ratio;
            worstName = kStageNames[stage];
        }
    }
    std::printf("medians of %d rounds; load after: %s; cores: %ld\n", kRounds, loadAverage().c_str(), bench::coreCount());
    std::printf("target: worst stage 20000/2000 slices (%s) = %.2f < %.0f: %s\n", worstName, worst, kTarget,
                bench::verdict(worst < kTarget && right));
    return 0;
}
