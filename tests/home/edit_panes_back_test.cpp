// The text and transition panels in the main window: Back on either panel, which replaces the
// panel while its own button is being handled, brings the resource browser back.
#include <QPointer>
#include <gtest/gtest.h>

#include "home_support.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/edit/subtitle_edit_widget.h"
#include "tressel/ui/widget/edit/transition_edit_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

// Puts a text, a picture and a transition on the picture into the project through the change
// stack, then selects the text and the transition in turn through the shared viewport model. Each
// selection swaps the window's left pane at once, and Back must swap it again from inside the
// click on a button of the pane being removed. That pane may therefore be deleted only after its
// handler has returned, which the text panel's case checks.
TEST_F(HomeTest, BackOnTheTextAndTransitionPanelsShowsTheResourceBrowser) {
    // RenderManager is a singleton that outlives the test, so the flag is put back at the end.
    RenderManager::instance().isUiThread = true;
    auto text = EditTextSlice::create(3000, Qt::white, QStringLiteral("DejaVu Sans"), QStringLiteral("Subtitle-1"), 0,
                                      20, false, false, false, false);
    ChangeStack::instance().add(std::make_shared<AddSliceChange>(models.project, models.project->textTracks.front(), text));
    auto picture = std::make_shared<QImage>(64, 32, QImage::Format_RGBA8888);
    picture->fill(Qt::blue);
    auto image = std::make_shared<EditImageSlice>(3000, picture, QStringLiteral("/media/blue.png"), 0);
    ChangeStack::instance().add(std::make_shared<AddSliceChange>(models.project, models.project->imageTracks.front(), image));
    auto transition = EditTransitionSlice::create(1000, 2000, QStringLiteral("clip_cross"), QSizeF(1280, 720), image);
    ChangeStack::instance().add(std::make_shared<AddTransitionChange>(models.project, transition));
    HomeWidget& home = make();

    models.viewport->setEditingSlice(text);
    // A QPointer turns null when its widget is deleted, which makes the deletion visible below; a
    // plain pointer would dangle.
    QPointer<SubtitleEditWidget> textPanel = qobject_cast<SubtitleEditWidget*>(home.leftPane());
    ASSERT_TRUE(textPanel);
    const std::uint64_t draws = text->drawCount();
    QTest::mouseClick(textPanel->backButton(), Qt::LeftButton);
    // Back on the text panel must redraw the text exactly once.
    EXPECT_EQ(text->drawCount(), draws + 1);
    EXPECT_EQ(home.leftPane()->objectName(), "ResourceWidget");
    // The pane was already replaced during the click; the old panel itself goes when pending
    // events run, so they are processed before the pointer is checked.
    settle();
    EXPECT_FALSE(textPanel) << "the old panel is gone once its handler returned";

    models.viewport->setEditingSlice(transition);
    auto* transitionPanel = qobject_cast<TransitionEditWidget*>(home.leftPane());
    ASSERT_TRUE(transitionPanel);
    EXPECT_EQ(transitionPanel->state().slice(), transition);
    QTest::mouseClick(transitionPanel->backButton(), Qt::LeftButton);
    EXPECT_EQ(home.leftPane()->objectName(), "ResourceWidget");
    RenderManager::instance().isUiThread = false;
}

} // namespace
} // namespace tressel::test
