// The drop target and the item menu through the preview canvas offscreen: which drags the
// picture takes, a drop's slice and the hint of a file that failed to open, the menu's item
// and entries.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "panel_support.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/preview/player_control.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Sends real Qt drag and mouse events to a shown PreviewWidget and checks what arrives in the
// project, the viewport and the undo stack. SetUp builds the widget over the base fixture's
// project with a player whose every operation ends at once, so playback cannot mix into a result.
// From there a test either sends a whole drag through dragAndDrop, or puts image slices on the
// canvas with place and works the menu through rightClick and choose. Mouse positions are written
// in scene units and turned into picture pixels by at. Steps made while preparing are cleared from
// the history before a test counts its own.
class NoPlayer : public PlayerControl {
public:
    bool isPlaying() const override { return false; }
    QCoro::Task<> startPlayer() override { co_return; }
    QCoro::Task<> restartPlayer() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
};

// Holds one shown widget per test. A test prepares slices through the inherited stack and acts
// through the widget, and both work on the same project, so undo counts tell what a gesture
// recorded.
class CanvasDropTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        widget = std::make_unique<PreviewWidget>(project, &viewport, &app, std::make_shared<NoPlayer>());
        widget->setRealtime([] {});
        // At half scale the canvas is 640 x 360, which leaves 20 pixels at each side and 35 above
        // and below.
        widget->resize(680, 430); // the 1280 x 720 canvas at scale 0.5, centred
        widget->show();
        // The scale and offset that at reads depend on the laid out window, so nothing is clicked
        // before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        picture = widget->pictureArea();
    }
    void TearDown() override {
        // The dialogs stand on the widget and the widget works on the project, so they are taken
        // down in that order. The short wait lets the event loop finish the closing while the
        // widget still exists.
        DialogStack::of(widget.get()).closeAll();
        QTest::qWait(10);
        widget.reset();
        PanelTest::TearDown();
    }

    // Scales first and subtracts the offset afterwards, since the offset is in pixels: at scale
    // 0.5 the scene point (120, 0) becomes (60, 0) and is then shifted.
    QPoint at(QPointF scene) const {
        const double scale = widget->gsView()->previewScale();
        return (scene * scale - widget->gsView()->previewOffset()).toPoint();
    }

    // Offers `data` to the picture as a drag entering, moving and dropping at its centre;
    // whether the entry and the drop were accepted.
    std::pair<bool, bool> dragAndDrop(const QMimeData* data) {
        const QPoint centre = picture->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &enter);
        // The move goes to another point than the entry, so its answer is given for a changed
        // position.
        QDragMoveEvent move(centre + QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
        EXPECT_EQ(move.isAccepted(), enter.isAccepted()) << "a move is answered as the entry was";
        // The drop is sent even after a refused entry, so the second value of the pair shows that
        // the drop handler refuses by itself and does not lean on the entry's answer.
        QDropEvent drop(QPointF(centre), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }

    // A picture slice shown at `centre` with `size` on its own image track.
    EditSlicePtr place(QPointF centre, QSizeF size, bool selected) {
        auto slice = imageSlice(0, 5000, 64, 32);
        // Only this change goes through the stack and makes an undo step; the position, size and
        // selection set below do not. One undo therefore takes the slice out again.
        stack.add(std::make_shared<AddSliceChange>(project, project->imageTracks.front(), slice));
        const quelm::GsItem* item = slice->gsItem();
        item->setVisible(true);
        item->setPos(centre);
        item->setSize(size);
        slice->setSelected(selected);
        return slice;
    }

    // Gives the menu the widget holds after the click, or null when none opened. The menu deletes
    // itself once closed, so a caller that looks at it later has to keep it in a QPointer.
    QMenu* rightClick(QPointF scene) {
        QTest::mouseClick(picture, Qt::RightButton, {}, at(scene));
        QTest::qWait(10);
        return widget->itemMenu();
    }
    // Clicks the middle of the entry's own rectangle, as a user would, so a disabled entry stays
    // without effect. Entries count from 0. A null menu fails the test here and is not followed.
    void choose(QPointer<QMenu> menu, int entry) {
        ASSERT_TRUE(menu);
        const QList<QAction*> actions = menu->actions();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(entry)).center());
        QTest::qWait(10);
    }

    // Declared before widget, which is given its address, so it also outlives the widget when the
    // members are destroyed.
    AppModel app{QList<FontData>{}};
    std::unique_ptr<PreviewWidget> widget;
    // Taken from widget in SetUp and not valid after TearDown has reset it.
    QWidget* picture = nullptr;
};

TEST_F(CanvasDropTest, ThePictureTakesMaterialsAndStickersButNotTransitionsOrFiles) {
    auto clip = readMaterial(panelFiles().video);
    auto sticker = std::make_shared<StickerData>("two", panelFiles().gif, "", 200, 16, 16);
    auto transition = std::make_shared<TransitionData>("Cross", "over_cross", "");

    ResourceDrag clipDrag(clip, QPoint(3, 3));
    EXPECT_EQ(dragAndDrop(&clipDrag), std::make_pair(true, true));
    ASSERT_EQ(project->videoTracks.front()->slices.size(), 1u);
    EXPECT_EQ(project->gsScene()->size(), QSizeF(1920, 1080)) << "the first clip sizes the canvas";

    // A copy of the data, as the platform may hand over, still finds the live drag.
    ResourceDrag stickerDrag(sticker, QPoint(0, 0));
    // A plain QMimeData carries only the bytes and cannot be cast to ResourceDrag. stickerDrag has
    // to stay alive until the drop is over, because the resource is found through it.
    QMimeData copy;
    copy.setData(ResourceDrag::mimeType, stickerDrag.data(ResourceDrag::mimeType));
    EXPECT_EQ(dragAndDrop(&copy), std::make_pair(true, true));
    EXPECT_EQ(project->imageTracks.front()->slices.size(), 1u);
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_CONSISTENT(project);

    ResourceDrag transitionDrag(transition, QPoint(0, 0));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(panelFiles().video)});
    // The casts give both entries one pointer type, which the braced list needs. Refusal has to
    // show in both answers, and the counts after the loop show that nothing was recorded either.
    for (const QMimeData* refused : {static_cast<const QMimeData*>(&transitionDrag), static_cast<const QMimeData*>(&files)}) {
        EXPECT_EQ(dragAndDrop(refused), std::make_pair(false, false));
    }
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_TRUE(project->transitions.empty());
    EXPECT_EQ(project->videoTracks.front()->slices.size(), 1u);
}

TEST_F(CanvasDropTest, AFileThatFailedToOpenShowsTheHintWithoutWaitingForIt) {
    auto broken = std::make_shared<EditMediaData>(EditMaterialType::music, "/m/gone.mp3", MediaInfo());
    ResourceDrag drag(broken, QPoint(0, 0));
    dragAndDrop(&drag);
    EXPECT_TRUE(project->isEmpty());
    EXPECT_EQ(stack.undoCount(), 0u);

    MessageDialogView* hint = nullptr;
    // The drop has already returned when the hint comes up, so the test polls for it. The
    // condition also stores the dialog, which stays null while the top of the stack is something
    // else.
    ASSERT_TRUE(waitUntil([&] { return (hint = qobject_cast<MessageDialogView*>(DialogStack::of(widget.get()).top())); }));
    EXPECT_EQ(hint->size(), QSize(300, 140));
    EXPECT_EQ(hint->titleBar()->titleLabel()->text(), "提示");
    EXPECT_EQ(hint->messageLabel()->text(), "文件打开失败，请确保视频文件有效") << "music says video";
    ASSERT_EQ(hint->buttons().size(), 1);
    EXPECT_EQ(hint->buttons().front()->text(), "确定");
}

TEST_F(CanvasDropTest, TheMenuIsForTheSelectedItemUnderThePointerElseTheTopOne) {
    // Item positions are centres: lower covers x from -200 to 200 and y from -150 to 150, upper
    // covers x from 0 to 200 and y from -50 to 50. So (120, 0) lies in both and (-150, 0) in lower
    // alone.
    auto lower = place({0, 0}, {400, 300}, true);
    auto upper = place({100, 0}, {200, 100}, false);
    stack.clearHistory();

    // Both lie under (120, 0): the selected lower one wins and its entries work.
    QMenu* menu = rightClick({120, 0});
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 4);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(texts, QStringList({"编辑", "上一层", "下一层", "删除"}));
    // Becomes null when the menu is deleted, which the raw pointer could not tell.
    QPointer<QMenu> watch(menu);
    choose(menu, 0);
    EXPECT_EQ(viewport.editingSlice(), lower);
    EXPECT_FALSE(watch) << "the menu goes when it closes";
    EXPECT_TRUE(lower->selected());
    EXPECT_FALSE(upper->selected()) << "the right button selects nothing";

    // With none selected there, the top one gets the menu, all four entries grey and idle.
    lower->setSelected(false);
    // Entry 0 set this above; it is cleared so that the grey entry's lack of effect can be seen.
    viewport.setEditingSlice(nullptr);
    QPointer<QMenu> idle = rightClick({120, 0});
    ASSERT_TRUE(idle);
    for (QAction* action : idle->actions()) EXPECT_FALSE(action->isEnabled());
    // A click on a disabled entry does not close the menu, so the same menu takes both clicks and
    // has to be closed by hand.
    choose(idle, 0);
    choose(idle, 3);
    EXPECT_EQ(viewport.editingSlice(), nullptr);
    EXPECT_EQ(stack.undoCount(), 0u);
    ASSERT_TRUE(idle);
    idle->close();

    // Nothing under the pointer: no menu.
    QTest::qWait(10);
    // Beyond the right edge (200) and the lower edge (150) of both items.
    EXPECT_EQ(rightClick({600, 300}), nullptr);
}

TEST_F(CanvasDropTest, UpAndDownLevelTradePlacesAndDeleteTakesEverySelectedSliceOnUnfoldedTracks) {
    auto lower = place({0, 0}, {400, 300}, true);
    auto upper = place({100, 0}, {200, 100}, false);
    stack.clearHistory();
    const std::int64_t lowerZ = lower->z(), upperZ = upper->z();
    ASSERT_LT(lowerZ, upperZ);

    // At x = -150 only lower is hit, so the menu is for it whatever the stacking order, also after
    // the first trade.
    choose(rightClick({-150, 0}), 1); // Up Level
    EXPECT_GT(lower->z(), upper->z());
    EXPECT_EQ(stack.undoCount(), 1u);
    choose(rightClick({-150, 0}), 2); // Down Level
    EXPECT_LT(lower->z(), upper->z());
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_CONSISTENT(project);

    // Two more selected slices: one on a folded track, which stays.
    stack.add(project->addTrack(EditTrackType::image));
    auto folded = imageSlice(0, 5000);
    stack.add(std::make_shared<AddSliceChange>(project, project->imageTracks.at(1), folded));
    auto clip = probe(EditSliceType::video, 0, 3000);
    stack.add(std::make_shared<AddSliceChange>(project, project->videoTracks.front(), clip));
    clip->setSelected(true);
    folded->setSelected(true);
    project->imageTracks.at(1)->folded = true;
    // Counted after the preparations, so that the difference is Delete's alone.
    const std::size_t steps = stack.undoCount();

    // The menu belongs to lower, but Delete goes by the selection: lower and clip go although they
    // lie on tracks of different types.
    choose(rightClick({-150, 0}), 3); // Delete
    EXPECT_EQ(stack.undoCount(), steps + 1) << "one step";
    EXPECT_EQ(project->getSliceTrack(lower), nullptr);
    EXPECT_EQ(project->getSliceTrack(clip), nullptr);
    EXPECT_NE(project->getSliceTrack(upper), nullptr) << "not selected";
    EXPECT_NE(project->getSliceTrack(folded), nullptr) << "on a folded track";
    EXPECT_CONSISTENT(project);
    stack.undo();
    EXPECT_NE(project->getSliceTrack(lower), nullptr);
    EXPECT_NE(project->getSliceTrack(clip), nullptr);
    EXPECT_CONSISTENT(project);
}

TEST_F(CanvasDropTest, AnEntryWhoseSliceLeftTheProjectMeanwhileDoesNothing) {
    auto slice = place({0, 0}, {400, 300}, true);
    QMenu* menu = rightClick({0, 0});
    ASSERT_TRUE(menu);
    // Takes back the step that place recorded, so the slice leaves its track while this test still
    // holds it.
    stack.undo(); // the slice leaves the project while the menu is open
    ASSERT_EQ(project->getSliceTrack(slice), nullptr);
    stack.clearHistory();
    // Selected again, so that a missing selection cannot be the reason why the entry does nothing.
    slice->setSelected(true);
    choose(menu, 0);
    EXPECT_EQ(viewport.editingSlice(), nullptr);
    menu = rightClick({0, 0});
    EXPECT_EQ(menu, nullptr) << "its item left the canvas too";
    EXPECT_EQ(stack.undoCount(), 0u);
}

} // namespace
