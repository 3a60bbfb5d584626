// A worker thread (as the export thread does) builds and edits its own project: its history,
// its slice counter and its engine binding are its own, and nothing reaches the test thread's.
#include <gtest/gtest.h>

#include "model_support.h"
#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "tressel/runtime/worker_thread.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

// Runs the same kind of edit on two threads and checks that neither sees the other's history,
// counter or project. The test thread adds a slice first, then the worker sets up its engine
// context, builds a project, adds, undoes and clears. The worker makes no assertions itself; it
// records what it saw, and the test thread checks that after the join.
class WorkerProject : public ModelTest {};

TEST_F(WorkerProject, EditsOnAWorkerStayOnTheWorker) {
    auto mine = probe(EditSliceType::video, 0, 1000);
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::video), mine));
    // Read after the test's own slice exists, so any later difference would come from the worker.
    const std::int64_t counterBefore = EditSlice::zCounter();

    // Plain fields without a lock: the worker writes them and the test reads them after join. A
    // duration of -1 and the text "not run" cannot pass for results.
    struct Seen {
        std::size_t undoAfterAdd = 0;
        std::size_t undoAfterUndo = 0;
        std::int64_t duration = -1;
        std::int64_t counter = 0;
        bool inScene = false;
        std::string fault = "not run";
    } seen;
    WorkerThread worker("export", [&seen] {
        quelm::MediaCore::ensureInitialized(MODEL_ENGINE, MODEL_PLUGIN);
        quelm::GsDevice::initThreadContext();
        {
            // The inner block makes these locals go out of scope before the thread's engine
            // context is closed.
            auto own = EditProject::create();
            auto slice = imageSlice(0, 2500);
            seen.counter = EditSlice::zCounter();
            ChangeStack::instance().add(std::make_shared<AddSliceChange>(own, own->imageTracks.front(), slice));
            seen.undoAfterAdd = ChangeStack::instance().undoCount();
            seen.duration = own->duration();
            seen.inScene = inScene(*own, *slice);
            seen.fault = consistencyFault(*own);
            ChangeStack::instance().undo();
            seen.undoAfterUndo = ChangeStack::instance().undoCount();
            // The recorded change was built from this project and slice, so the history is emptied
            // while the engine context still exists.
            ChangeStack::instance().clearHistory();
        }
        quelm::GsDevice::uninitThreadContext();
    });
    worker.join();
    // Checked first, because after an exception the recorded values would be incomplete.
    ASSERT_FALSE(worker.error());

    EXPECT_EQ(seen.undoAfterAdd, 1u);
    EXPECT_EQ(seen.undoAfterUndo, 0u);
    EXPECT_EQ(seen.duration, 2500);
    EXPECT_TRUE(seen.inScene);
    EXPECT_EQ(seen.fault, "");
    EXPECT_EQ(seen.counter, 1); // the worker's first slice
    EXPECT_EQ(EditSlice::zCounter(), counterBefore);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(project->duration(), 1000);
    EXPECT_CONSISTENT(project);
}

} // namespace
} // namespace tressel::test
