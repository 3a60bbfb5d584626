// Project-file benchmark: writes and reads back a project of 2000 image slices with 200
// transitions, and one ten times larger, and prints the times of each step: the format's own
// work (text, file, parse, records) apart from running the records through the history, which
// is the model's and the engine's cost. The slices' media are not on disk (no probing).
// Never fails.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <chrono>
#include <cstdio>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/render/render_manager.h"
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

double ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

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
    double text = 0;    // writeToString
    double write = 0;   // the file written
    double parse = 0;   // the file read and parsed
    double records = 0; // the reader's records built
    double execute = 0; // the records run by the history (model and engine)
    double total() const { return text + write + parse + records + execute; }
    double format() const { return text + write + parse + records; }
};

Times run(int slices, int transitions, const QString& path) {
    auto project = EditProject::create();
    fill(project, slices, transitions);
    Times times;
    auto start = Clock::now();
    const QString text = WorksWriter(project, nullptr).writeToString();
    times.text = ms(start);
    start = Clock::now();
    QCoro::waitFor(WorksWriter::writeFileAtomically(path, text.toUtf8()));
    times.write = ms(start);

    auto other = EditProject::create();
    start = Clock::now();
    const auto bytes = readWholeFile(path, WorksReader::kMaxFileSize);
    const auto root = bytes ? parseXml(*bytes) : std::nullopt;
    times.parse = ms(start);
    if (!root) {
        std::printf("read back wrong\n");
        return times;
    }
    start = Clock::now();
    WorksXmlReaderOrv2 reader(other);
    ChangeList records = QCoro::waitFor(reader.read(*root));
    times.records = ms(start);
    start = Clock::now();
    ChangeStack::instance().addGroup(std::move(records));
    times.execute = ms(start);
    if (other->imageTracks.front()->slices.size() != std::size_t(slices)) std::printf("read back wrong\n");
    ChangeStack::instance().clearHistory();
    return times;
}

void print(const char* what, const Times& t) {
    std::printf("%s: text %.1f ms\n", what, t.text);
    std::printf("%s: file write %.1f ms\n", what, t.write);
    std::printf("%s: file read and parse %.1f ms\n", what, t.parse);
    std::printf("%s: reader records %.1f ms\n", what, t.records);
    std::printf("%s: records run by the history (model and engine) %.1f ms\n", what, t.execute);
    std::printf("%s: write+read of the file format %.1f ms\n", what, t.format());
    std::printf("%s: write+read with the model %.1f ms\n", what, t.total());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString bin = QCoreApplication::applicationDirPath();
    quelm::MediaCore::ensureInitialized((bin + QStringLiteral("/libquelm_export.so")).toStdString(),
                                        (bin + QStringLiteral("/libquelm_plugin.so")).toStdString());
    if (!quelm::GsDevice::createGsDevice()) {
        std::printf("no engine device\n");
        return 0;
    }
    RenderManager::instance().isUiThread = true;
    const Times small = run(2000, 200, dir.filePath(QStringLiteral("small.orv2")));
    const Times large = run(20000, 2000, dir.filePath(QStringLiteral("large.orv2")));
    print("2000 slices, 200 transitions", small);
    print("20000 slices, 2000 transitions", large);
    std::printf("ratio 20000/2000, file format: %.2f\n", large.format() / small.format());
    std::printf("ratio 20000/2000, with the model: %.2f\n", large.total() / small.total());
    return 0;
}
