// The export thread reads the project text with its own reader into its own project, on its
// own engine binding and history, and nothing reaches the test thread's project.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/runtime/worker_thread.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"
#include "tressel/works/works_xml_reader_orv2.h"
#include "works_support.h"

namespace tressel::test {
namespace {

// The cases below share the project, tracks and undo stack that the base fixtures set up on the
// test thread.
class WorkerReadTest : public WorksTest {};

TEST_F(WorkerReadTest, AWorkerBuildsItsOwnProjectFromTheText) {
    auto image = imageSlice(0, 1000);
    image->gsItem()->setPos(QPointF(12, 34));
    image->setZ(1000005);
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), image));
    EditTextSliceOptions options;
    options.contextText = QStringLiteral("subtitle");
    auto text = EditTextSlice::create(1000, Qt::white, QStringLiteral("DejaVu Sans"), QString(), 0, 20, false, false,
                                      false, false, options);
    text->setZ(2000001);
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::text), text));
    // The first 500 is the length and the second the start, both in milliseconds, so the fade
    // covers 500 to 1000 and ends with the image. It has one neighbour, the image on its left.
    auto transition = EditTransitionSlice::create(500, 500, QStringLiteral("clip_fade"), QSizeF(1280, 720), image);
    stack.add(std::make_shared<AddTransitionChange>(project, transition));
    const QString sent = writeText();
    const std::size_t history = stack.undoCount();

    // The worker fills this and the test thread reads it after join. fault starts as "not run", so
    // a text that does not parse fails the check for an empty fault.
    struct Seen {
        std::size_t slices = 0, transitions = 0, undo = 0;
        QString written;
        std::string fault = "not run";
    } seen;
    // seen is captured by reference and lives on this stack frame, so the test must not touch it
    // between this line and join. The text goes in by value, which gives the worker its own
    // QString.
    WorkerThread worker("export", [&seen, sent] {
        quelm::MediaCore::ensureInitialized(MODEL_ENGINE, MODEL_PLUGIN);
        quelm::GsDevice::initThreadContext();
        {
            // This block closes before uninitThreadContext, so own, the reader and the records are
            // destroyed while the thread's context still exists.
            auto own = EditProject::create();
            const auto root = parseXml(sent.toUtf8());
            if (root) {
                WorksXmlReaderOrv2 reader(own);
                reader.diableThumbnail = true;
                ChangeList records = QCoro::waitFor(reader.read(*root));
                for (const auto& record : records) ChangeStack::instance().add(record);
                seen.undo = ChangeStack::instance().undoCount();
                seen.slices = own->allSlices().size();
                seen.transitions = own->transitions.size();
                seen.fault = consistencyFault(*own);
                seen.written = WorksWriter(own, nullptr).writeToString();
                ChangeStack::instance().clearHistory();
            }
        }
        quelm::GsDevice::uninitThreadContext();
    });
    worker.join();
    ASSERT_FALSE(worker.error());
    EXPECT_EQ(seen.slices, 2u);
    EXPECT_EQ(seen.transitions, 1u);
    // One record each for the image, the text and the transition, counted before clearHistory
    // empties the worker's stack.
    EXPECT_EQ(seen.undo, 3u);
    EXPECT_EQ(seen.fault, "");
    // The picture's file is not on disk, so the worker's slice has no natural size; that value is
    // never read back. Everything else is written the same.
    const QRegularExpression originalSize(QStringLiteral("<originalSize>[^<]*</originalSize>"));
    EXPECT_EQ(QString(seen.written).replace(originalSize, QString()).toStdString(),
              QString(sent).replace(originalSize, QString()).toStdString());
    // The worker added three records and then cleared its history. On a shared stack that clearing
    // would have changed this count.
    EXPECT_EQ(stack.undoCount(), history);
    EXPECT_EQ(project->allSlices().size(), 2u);
    EXPECT_CONSISTENT(project);
}

} // namespace
} // namespace tressel::test
