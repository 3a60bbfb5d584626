// What every route that puts a new slice on the timeline must keep whole, whichever widget it
// starts from: a join the new slice breaks goes in the same step, the first picture's canvas
// size comes and goes with the step, and a removal shared by two deleted slices is one record.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "timeline_support.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/widget/preview/preview_drop.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

class InsertTest : public TimelineTest {
protected:
    // A fresh project, view and history for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        return path;
    }
    std::shared_ptr<EditMediaData> clip(std::int64_t durationMs, int width = 320, int height = 240) {
        return std::make_shared<EditMediaData>(EditMaterialType::video, file(QStringLiteral("clip%1.mp4").arg(++files)),
                                               MediaInfo(0, durationMs * 1000, width, height, 2, 0));
    }
    std::shared_ptr<EditImageData> picture(int width, int height) {
        auto image = std::make_shared<QImage>(width, height, QImage::Format_RGBA8888);
        image->fill(Qt::green);
        return std::make_shared<EditImageData>(file(QStringLiteral("still%1.png").arg(++files)), image);
    }

    // The timeline's drop with the dragged picture's top-left corner at `topLeft`.
    void timelineDrop(const std::shared_ptr<DraggableEditResource>& resource, QPointF topLeft) {
        state->_onMoveMaterial(resource, topLeft);
        state->_onDragMaterial(resource, topLeft);
    }
    // The preview's drop at the play position. The preview hands its group straight to the
    // history; it is kept like the view's. The drop then moves the play position, which is the
    // user's and no part of the step, so it is put back.
    void previewDrop(const std::shared_ptr<DraggableEditResource>& resource) {
        const std::int64_t t = project->previewPts();
        fromHistory([&] { tressel::_onDragMaterial(project, resource); });
        project->setPreviewPts(t);
    }
    // Runs an edit that goes to the history without the view, keeping its group in `groups`.
    void fromHistory(const std::function<void()>& edit) {
        const auto newest = stack.newestGroup();
        edit();
        if (stack.newestGroup() != newest) groups.push_back(*stack.newestGroup());
    }
    // The copy command of the menu that a right click at `p` opened.
    void menuCopy(QPointF p) {
        rightPress(p);
        state->_onMouseButtonUp({p, p.toPoint() + QPoint(1000, 500), Qt::NoButton, false});
        state->_runCommand(TimelineCommand::copy);
    }
    // How many records of the history's newest step remove `transition`.
    int removalsOf(const EditTransitionSlicePtr& transition) const {
        int count = 0;
        for (const auto& change : *stack.newestGroup()) {
            const auto* removal = dynamic_cast<const RemoveTransitionChange*>(change.get());
            if (removal && removal->transition() == transition) ++count;
        }
        return count;
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(InsertTest, ASliceInsertedBetweenJoinedSlicesTakesTheirTransitionInTheSameStepByEveryRoute) {
    struct Scene {
        EditTrackPtr row;    // of the left slice
        EditTrackPtr other;  // the second video row, where there is one
        EditSlicePtr left, right, after;
        EditTransitionSlicePtr join, end; // left to right; one-sided at the end of `after`
    };
    const struct Case {
        const char* what;
        bool acrossRows;          // the right slice on the second row
        std::int64_t rightStart;  // left is [0, 4000)
        std::int64_t playAt;      // where the preview drops and the paste goes
        std::function<void(Scene&)> insert;
        bool joinStays;
    } cases[] = {
        {"a timeline drop into the cut pushes the right slice", false, 4000, 0,
         [this](Scene&) { timelineDrop(clip(3000), {xOf(3500), 0}); }, false},
        {"a preview drop into the cut", false, 4000, 3500, [this](Scene&) { previewDrop(clip(3000)); }, false},
        {"a paste of the right slice into the cut", false, 4000, 3500,
         [this](Scene& s) {
             viewport->setCopiedSlice(s.right);
             state->_onKeyEvent(Qt::Key_V);
         },
         false},
        {"a copy of the left slice from its menu", false, 4000, 0,
         [this](Scene& s) { menuCopy(at(s.row, 500)); }, false},
        {"a timeline drop into the gap of a join, nothing pushed", false, 6000, 0,
         [this](Scene&) { timelineDrop(clip(1000), {xOf(4500), 0}); }, false},
        {"a preview drop into the gap of a join, nothing pushed", false, 6000, 4500,
         [this](Scene&) { previewDrop(clip(1000)); }, false},
        {"a drop on the right slice's row of a join across rows", true, 4000, 0,
         [this](Scene& s) { timelineDrop(clip(3000), {xOf(3500), rowTop(s.other) - 10}); }, false},
        {"a drop after the joined slices leaves every transition", false, 4000, 0,
         [this](Scene&) { timelineDrop(clip(1000), {xOf(12500), 0}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        Scene s;
        s.row = track(EditTrackType::video);
        // A second video row only where the case needs one: the preview would drop on it.
        if (c.acrossRows) s.other = addTrack(EditTrackType::video);
        put(track(EditTrackType::music), 0, 40000); // room for play positions
        s.left = put(s.row, 0, 4000);
        s.right = put(c.acrossRows ? s.other : s.row, c.rightStart, 4000);
        s.after = put(s.row, 11000, 1000);
        s.join = join(s.left, s.right, 2000, 3000);
        s.end = join(s.after, nullptr, 500, 11500);
        project->setPreviewPts(c.playAt);
        expectStep([&] { c.insert(s); });
        EXPECT_EQ(project->containsTransition(s.join.get()), c.joinStays);
        EXPECT_EQ(removalsOf(s.join), c.joinStays ? 0 : 1);
        EXPECT_TRUE(project->containsTransition(s.end.get())) << "a one-sided transition is no join";
    }
}

TEST_F(InsertTest, TheFirstPictureSizesTheCanvasInsideItsDropStep) {
    const struct Case {
        const char* what;
        std::function<void()> drop;
        QSizeF canvas;
    } cases[] = {
        {"a clip dropped on the timeline", [this] { timelineDrop(clip(2000, 640, 360), {0, 0}); },
         {640, 360}},
        {"a picture dropped on the timeline", [this] { timelineDrop(picture(800, 600), {0, 50}); },
         {800, 600}},
        {"a clip dropped on the preview", [this] { previewDrop(clip(2000, 640, 360)); }, {640, 360}},
        {"a picture dropped on the preview", [this] { previewDrop(picture(800, 600)); }, {800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_EQ(project->gsScene()->size(), QSizeF(1280, 720));
        // Undo gives back the canvas the project had and leaves its size open; redo sizes it again.
        expectStep([&] { c.drop(); });
        EXPECT_EQ(project->gsScene()->size(), c.canvas);
        EXPECT_FALSE(project->canvasFixed);
    }
}

TEST_F(InsertTest, ATransitionSharedByTwoRemovedSlicesIsRemovedOnceAndComesBackInItsPlace) {
    const struct Case {
        const char* what;
        std::function<void(const EditSlicePtr& left, const EditTransitionSlicePtr& shared)> remove;
    } cases[] = {
        {"the preview's Delete",
         [this](const EditSlicePtr& left, const EditTransitionSlicePtr&) {
             fromHistory([&] { tressel::_deleteSelectedSlice(project, left); });
         }},
        {"the timeline's Delete",
         [this](const EditSlicePtr&, const EditTransitionSlicePtr&) { state->_onKeyEvent(Qt::Key_Delete); }},
        {"any group handed to the history",
         [this](const EditSlicePtr&, const EditTransitionSlicePtr& shared) {
             fromHistory([&] {
                 stack.addGroup({std::make_shared<RemoveTransitionChange>(project, shared),
                                 std::make_shared<RemoveTransitionChange>(project, shared)});
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto video = track(EditTrackType::video);
        auto left = put(video, 0, 4000);
        auto right = put(video, 4000, 4000);
        auto far = put(video, 9000, 2000);
        auto shared = join(left, right, 2000, 3000);
        auto later = join(far, nullptr, 1000, 10000); // after the shared one in the project's list
        left->setSelected(true);
        right->setSelected(true);
        // The whole-model check compares the transitions in the project's order.
        expectStep([&] { c.remove(left, shared); });
        EXPECT_FALSE(project->containsTransition(shared.get()));
        EXPECT_EQ(removalsOf(shared), 1);
        EXPECT_TRUE(project->containsTransition(later.get()));
    }
}

} // namespace
} // namespace tressel::test
