// A group of records run as one bulk step leaves the model exactly as running them one by one:
// the scene in z order, the project's length and the clamped play position.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/view_model/bulk_edit.h"
#include "tressel/ui/view_model/project_time.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel::test {
namespace {

class BulkGroups : public ModelTest {
protected:
    // Slices on the video and image tracks whose z runs against the order they are added in.
    ChangeList addRecords(const EditProjectPtr& into, std::vector<std::shared_ptr<ProbeSlice>>& made) {
        ChangeList records;
        const struct {
            EditSliceType type;
            std::int64_t start, duration, z;
        } rows[] = {{EditSliceType::video, 0, 4000, 9},   {EditSliceType::image, 500, 1000, 3},
                    {EditSliceType::video, 4000, 2000, 7}, {EditSliceType::image, 2000, 6500, 1},
                    {EditSliceType::video, 6000, 1000, 5}};
        for (const auto& row : rows) {
            auto slice = probe(row.type, row.start, row.duration);
            slice->setZ(row.z);
            made.push_back(slice);
            records.push_back(std::make_shared<AddSliceChange>(into, into->getTypeTracks(trackTypeOf(row.type)).at(0), slice));
        }
        return records;
    }

    static std::vector<std::int64_t> drawOrderZ(const EditProject& p,
                                                const std::vector<std::shared_ptr<ProbeSlice>>& slices) {
        std::vector<std::int64_t> zs;
        for (auto address : sceneItems(p)) {
            for (const auto& s : slices) {
                if (s->gsItem() && s->gsItem()->address() == address) zs.push_back(s->z());
            }
        }
        return zs;
    }
};

TEST_F(BulkGroups, OneGroupEndsLikeOneRecordAtATime) {
    std::vector<std::shared_ptr<ProbeSlice>> grouped;
    stack.addGroup(addRecords(project, grouped));
    EXPECT_CONSISTENT(project);
    EXPECT_EQ(project->duration(), 8500);
    EXPECT_EQ(drawOrderZ(*project, grouped), (std::vector<std::int64_t>{1, 3, 5, 7, 9}));

    // The same records one group each, in a second project.
    auto twin = EditProject::create();
    std::vector<std::shared_ptr<ProbeSlice>> single;
    for (auto& record : addRecords(twin, single)) stack.addGroup({record});
    EXPECT_EQ(twin->duration(), project->duration());
    EXPECT_EQ(drawOrderZ(*twin, single), drawOrderZ(*project, grouped));
    stack.clearHistory();
}

TEST_F(BulkGroups, UndoOfAGroupShortensAndClampsThePlayPosition) {
    std::vector<std::shared_ptr<ProbeSlice>> made;
    auto base = probe(EditSliceType::video, 0, 1000);
    stack.addGroup({std::make_shared<AddSliceChange>(project, track(EditTrackType::video), base)});
    stack.addGroup(addRecords(project, made));
    project->setPreviewPts(8000);
    stack.undo();
    EXPECT_EQ(project->duration(), 1000);
    EXPECT_EQ(project->previewPts(), lastFramePts(1000));
    EXPECT_CONSISTENT(project);
    stack.redo();
    EXPECT_EQ(project->duration(), 8500);
    EXPECT_EQ(drawOrderZ(*project, made), (std::vector<std::int64_t>{1, 3, 5, 7, 9}));
}

TEST_F(BulkGroups, NestedStepsSortOnceAtTheOutermostEnd) {
    std::vector<std::shared_ptr<ProbeSlice>> made;
    stack.addGroup(addRecords(project, made));
    made[0]->setZ(0); // the first-drawn slice goes to the back once the scene is sorted
    {
        BulkEdit outer;
        {
            BulkEdit inner;
            BulkEdit::sortScene(project->gsScene());
        }
        EXPECT_TRUE(BulkEdit::active());
        EXPECT_EQ(drawOrderZ(*project, made).front(), 1); // not yet
    }
    EXPECT_FALSE(BulkEdit::active());
    EXPECT_EQ(drawOrderZ(*project, made).front(), 0);
    BulkEdit::sortScene(project->gsScene()); // outside a step: at once, and harmless
    EXPECT_EQ(drawOrderZ(*project, made), (std::vector<std::int64_t>{0, 1, 3, 5, 7}));
}

} // namespace
} // namespace tressel::test
