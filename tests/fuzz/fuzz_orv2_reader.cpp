// Fuzzes the project-file reader: the parse, then the records of WorksXmlReaderOrv2 for a
// project and its materials on our engine, executed as one group and cleared again, then a
// write of what was read. Media paths of an input point nowhere, so the probes fail fast.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/render/render_manager.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"
#include "tressel/works/works_writer.h"
#include "tressel/works/works_xml_reader_orv2.h"
#include "tressel/works/xml_element.h"

namespace {

struct Session {
    Session() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        static int argc = 1;
        static char name[] = "fuzz_orv2_reader";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        quelm::MediaCore::ensureInitialized(FUZZ_ENGINE, FUZZ_PLUGIN);
        if (!quelm::GsDevice::createGsDevice()) std::abort();
        tressel::RenderManager::instance().isUiThread = true;
        project = tressel::EditProject::create();
        resource = tressel::ResourceModel::create();
    }
    QTemporaryDir home;
    QGuiApplication* app = nullptr;
    tressel::EditProjectPtr project;
    tressel::ResourceModelPtr resource;
};

Session& session() {
    static Session* s = new Session; // lives for the whole run
    return *s;
}

QCoro::Task<> readOnce(const tressel::XmlElement& root) {
    Session& s = session();
    tressel::WorksXmlReaderOptions options;
    options.resource = s.resource;
    tressel::WorksXmlReaderOrv2 reader(s.project, std::move(options));
    try {
        auto reading = reader.read(root);
        tressel::ChangeList records = co_await reading;
        tressel::ChangeStack::instance().addGroup(std::move(records));
    } catch (const std::exception&) {
        // A malformed material type or a failed probe ends a read; that is a normal answer.
    }
    (void)tressel::WorksWriter(s.project, s.resource).writeToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session& s = session();
    const auto root = tressel::parseXml(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!root || root->name != QLatin1String("DorvEdit")) return 0;
    QCoro::waitFor(readOnce(*root));
    auto& stack = tressel::ChangeStack::instance();
    stack.addGroup(s.project->clear());
    stack.addGroup(s.project->clearTrack());
    tressel::ChangeList removals;
    for (auto& record : s.resource->clear()) removals.push_back(record);
    stack.addGroup(std::move(removals));
    stack.clearHistory();
    QCoreApplication::processEvents();
    return 0;
}
