// The undo history: group limit, redo queue, saved mark, disabling, and the refresh of the
// play position after timing records.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/undo/timing_changes.h"

namespace tressel::test {
namespace {

// A record that counts on a shared value, so that execution and undo order are visible.
class CountChange : public Change {
public:
    // The steps differ from one record to the next, so the running sum shows which records are
    // applied and not just how many.
    CountChange(int* value, int step) : _value(value), _step(step) {}
    void execute() override { *_value += _step; }
    void undo() override { *_value -= _step; }

private:
    // Borrowed, not owned: points to the counter in the test that made the record.
    int* _value;
    int _step;
};

// The operations a table row can ask for; run maps each one to a single call on the stack.
enum class Op { add, undo, redo, mark, clear, disable, enable };

// One row: the operation, then the state expected right after it, not before it.
struct Step {
    Op op;
    std::size_t undoCount;
    std::size_t redoCount;
    bool changed;
    int value; // sum of the executed records
};

// Plays the rows in order on one new stack, so each row builds on the state the rows before it
// left.
void run(const char* name, const std::vector<Step>& steps) {
    ChangeStack stack;
    QSignalSpy notified(&stack, &ChangeStack::changed);
    int value = 0;
    // Grows with each add and is not set back by undo, so the n-th add in a table adds n. After
    // add, undo, add the sum is 2, not 1.
    int next = 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // The spy counts over the whole run, so the difference to this value is what the one step
        // sent.
        const int before = notified.count();
        switch (s.op) {
        case Op::add: stack.add(std::make_shared<CountChange>(&value, next++)); break;
        case Op::undo: stack.undo(); break;
        case Op::redo: stack.redo(); break;
        case Op::mark: stack.mark(); break;
        case Op::clear: stack.clearHistory(); break;
        case Op::disable: stack.disable(); break;
        case Op::enable: stack.enable(); break;
        }
        // Names the table and the row in a failure message, as the checks below are shared by all
        // tables.
        SCOPED_TRACE(std::string(name) + ", step " + std::to_string(i));
        EXPECT_EQ(stack.undoCount(), s.undoCount);
        EXPECT_EQ(stack.redoCount(), s.redoCount);
        EXPECT_EQ(stack.isChanged(), s.changed);
        EXPECT_EQ(value, s.value);
        // While the stack is disabled both answers are false although the counts stay as they are.
        EXPECT_EQ(stack.canUndo(), s.undoCount > 0 && !stack.isDisabled());
        EXPECT_EQ(stack.canRedo(), s.redoCount > 0 && !stack.isDisabled());
        // One notification per step even where nothing happens, as with undo on an empty stack;
        // setting the saved mark sends none.
        EXPECT_EQ(notified.count() - before, s.op == Op::mark ? 0 : 1) << "notifications";
    }
}

// Each row reads: operation, undo count, redo count, changed, sum.
TEST(ChangeStackScenario, Table) {
    run("new stack", {{Op::undo, 0, 0, false, 0}, {Op::redo, 0, 0, false, 0}});
    run("add undo redo", {{Op::add, 1, 0, true, 1},
                          {Op::add, 2, 0, true, 3},
                          {Op::undo, 1, 1, true, 1},
                          {Op::undo, 0, 2, false, 0},
                          {Op::redo, 1, 1, true, 1},
                          {Op::redo, 2, 0, true, 3}});
    // The second add adds 2 to a sum that is back at 0. The undone record is dropped, so the redo
    // after it finds nothing and the sum stays at 2.
    run("a new group empties the redo queue", {{Op::add, 1, 0, true, 1},
                                               {Op::undo, 0, 1, false, 0},
                                               {Op::add, 1, 0, true, 2},
                                               {Op::redo, 1, 0, true, 2}});
    // Changed compares the present place in the history with the marked one: stepping back past
    // the mark sets it, and returning to the mark clears it again.
    run("saved mark", {{Op::add, 1, 0, true, 1},
                       {Op::mark, 1, 0, false, 1},
                       {Op::undo, 0, 1, true, 0},
                       {Op::redo, 1, 0, false, 1},
                       {Op::add, 2, 0, true, 3},
                       {Op::undo, 1, 1, false, 1}});
    // The marked second group is undone and then replaced by a third. The undo count is 2 again,
    // but the marked state cannot be reached any more, so the project stays changed from there on.
    run("mark dropped with the redo queue", {{Op::add, 1, 0, true, 1},
                                             {Op::add, 2, 0, true, 3},
                                             {Op::mark, 2, 0, false, 3},
                                             {Op::undo, 1, 1, true, 1},
                                             {Op::add, 2, 0, true, 4},
                                             {Op::undo, 1, 1, true, 1}});
    // Saving an empty history clears an older mark, so the saved project is unchanged.
    run("mark on an empty history", {{Op::add, 1, 0, true, 1},
                                      {Op::mark, 1, 0, false, 1},
                                      {Op::undo, 0, 1, true, 0},
                                      {Op::mark, 0, 1, false, 0},
                                      {Op::redo, 1, 0, true, 1}});
    // Clearing forgets the entries but does not undo them: the sum stays at 1, and the next add
    // makes it 3.
    run("clear then mark", {{Op::add, 1, 0, true, 1},
                            {Op::clear, 0, 0, false, 1},
                            {Op::mark, 0, 0, false, 1},
                            {Op::add, 1, 0, true, 3}});
    // A disabled stack still executes and records what is added (1 + 2 = 3). Only undo and redo
    // are held back, and they work again after enable with the same entries.
    run("disabled", {{Op::add, 1, 0, true, 1},
                     {Op::disable, 1, 0, true, 1},
                     {Op::add, 2, 0, true, 3},
                     {Op::undo, 2, 0, true, 3},
                     {Op::redo, 2, 0, true, 3},
                     {Op::enable, 2, 0, true, 3},
                     {Op::undo, 1, 1, true, 1}});
}

TEST(ChangeStackScenario, KeepsTheNewest21Groups) {
    ChangeStack stack;
    int value = 0;
    // Of 25 groups the stack keeps the last 21, so four fall off the old end without being undone.
    for (int i = 1; i <= 25; ++i) stack.add(std::make_shared<CountChange>(&value, i));
    EXPECT_EQ(stack.undoCount(), 21u);
    for (int i = 0; i < 21; ++i) stack.undo();
    // Groups 1 to 4 were trimmed and stay applied.
    EXPECT_EQ(value, 1 + 2 + 3 + 4);
    EXPECT_FALSE(stack.canUndo());
    QSignalSpy notified(&stack, &ChangeStack::changed);
    // One undo too many: the sum and the redo queue are left alone, but the notification is still
    // sent.
    stack.undo();
    EXPECT_EQ(value, 10);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(stack.redoCount(), 21u);
}

TEST(ChangeStackScenario, GroupsRunForwardAndUndoBackward) {
    ChangeStack stack;
    std::vector<int> log;
    // Execution logs the id and undo logs its negative, so direction and order can both be read
    // from one list.
    struct Logged : Change {
        std::vector<int>* log;
        int id;
        Logged(std::vector<int>* l, int i) : log(l), id(i) {}
        void execute() override { log->push_back(id); }
        void undo() override { log->push_back(-id); }
    };
    stack.addGroup({std::make_shared<Logged>(&log, 1), std::make_shared<Logged>(&log, 2),
                    std::make_shared<Logged>(&log, 3)});
    stack.undo();
    stack.redo();
    // Three passes over the group: executed 1, 2, 3, undone from the last to the first, then
    // redone forward again.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -3, -2, -1, 1, 2, 3}));
}

TEST(ChangeStackScenario, EmptyGroupIsIgnored) {
    ChangeStack stack;
    QSignalSpy notified(&stack, &ChangeStack::changed);
    // Unlike an undo with nothing to do, an empty group sends no notification and leaves no entry.
    stack.addGroup({});
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_FALSE(stack.isChanged());
    EXPECT_EQ(notified.count(), 0);
}

class ChangeStackRefresh : public ModelTest {};

TEST_F(ChangeStackRefresh, OnlyTimingRecordsAndVisibleLayerChangesReloadPictures) {
    auto onScreen = probe(EditSliceType::video, 0, 1000);
    auto elsewhere = probe(EditSliceType::video, 2000, 1000);
    // The slices are put on the track directly, so the history holds only the records under test.
    track(EditTrackType::video)->addEditSlice(onScreen);
    track(EditTrackType::video)->addEditSlice(elsewhere);
    project->setPreviewPts(500);
    // Setting the play position may load a frame, so the count starts afresh here.
    onScreen->frames.clear();

    // A layer change of a slice away from the play position reloads nothing, either way.
    stack.add(std::make_shared<SliceZChange>(project, elsewhere, elsewhere->z(), 7));
    stack.undo();
    EXPECT_TRUE(onScreen->frames.empty());

    // With a timing record, the group reloads every picture once per execution or undo.
    stack.addGroup({std::make_shared<SliceZChange>(project, elsewhere, elsewhere->z(), 7),
                    std::make_shared<SlicePtsChange>(project, elsewhere, 2000, 2100),
                    std::make_shared<SlicePtsChange>(project, elsewhere, 2100, 2200)});
    // 500 is inside the first slice only. The group holds two timing records but reloads once, so
    // a single frame is logged; the undo below adds one more.
    EXPECT_EQ(onScreen->frames, (std::vector<std::int64_t>{500}));
    stack.undo();
    EXPECT_EQ(onScreen->frames, (std::vector<std::int64_t>{500, 500}));

    // A layer change of the slice under the play position reloads too.
    stack.add(std::make_shared<SliceZChange>(project, onScreen, onScreen->z(), 9));
    // The third load: this time the slice whose layer changes is itself on screen.
    EXPECT_EQ(onScreen->frames.size(), 3u);
}

TEST_F(ChangeStackRefresh, ProjectFollowsTheHistory) {
    QSignalSpy timeline(&project->timelineNotifier, &TrackUpdateNotifier::changed);
    auto slice = probe(EditSliceType::video, 1000, 2000);
    track(EditTrackType::video)->addEditSlice(slice);
    // The slice starts at 1000, so a duration of 4000 ends the project at 5000, and undo brings it
    // back to 3000.
    stack.add(std::make_shared<SliceDurationChange>(project, slice, 2000, 4000));
    EXPECT_EQ(project->duration(), 5000);
    // At least one, as the test does not fix how often the timeline is told about a single change.
    EXPECT_GE(timeline.count(), 1);
    stack.undo();
    EXPECT_EQ(project->duration(), 3000);
}

} // namespace
} // namespace tressel::test
