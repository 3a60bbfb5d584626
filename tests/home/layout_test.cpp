// The main window's layout: pane sizes and their limits, the timeline giving way in a low
// window, divider positions reset by a resize and kept otherwise, the left pane following the
// edited slice, and the maximised preview.
#include <QSplitter>

#include "platform/quelm_plugin/quelm_plugin.h"
#include "support/run_task.h"
#include "tressel/render/render_manager.h"

#include "home_support.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/preview/player_toolbar.h"
#include "tressel/ui/widget/preview/preview_widget.h"

namespace tressel::test {
namespace {

// The geometry of `w` in the window's coordinates.
QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

struct SizeCase {
    const char* name;
    QSize window;
    int left, preview; // pane widths
    int top, bottom;   // row heights
};

class HomeLayoutSizes : public HomeTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HomeLayoutSizes, PanesKeepTheirMinimaAndStartAtTheirWeights) {
    const SizeCase& c = GetParam();
    HomeWidget& home = make(c.window);
    ASSERT_EQ(window->size(), c.window);
    EXPECT_EQ(home.menubar()->parentWidget()->height(), HomeWidget::kMenubarHeight);
    const QList<int> columns = home.horizontalSplit()->sizes();
    const QList<int> rows = home.verticalSplit()->sizes();
    EXPECT_EQ(columns, (QList<int>{c.left, c.preview}));
    EXPECT_EQ(rows, (QList<int>{c.top, c.bottom}));
    EXPECT_EQ(home.preview()->width(), c.preview);
    EXPECT_EQ(home.toolbar()->height(), HomeWidget::kToolbarHeight);
    EXPECT_EQ(home.trackPane()->height(), c.bottom - HomeWidget::kToolbarHeight);
    // Everything stays inside the window: the toolbar and the timeline are never cut off.
    EXPECT_EQ(inWindow(home.trackPane()).bottom(), c.window.height() - 1);
    EXPECT_EQ(inWindow(home.preview()).right(), c.window.width() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, HomeLayoutSizes,
    ::testing::Values(
        // 1276 columns: 0.55 gives 702; 718 rows: half is 359, below the top row's 440.
        SizeCase{"Start", {1280, 760}, 702, 574, 440, 278},
        // The smallest window: 1096 columns split 603 / 493; 598 rows leave the bottom 158 of
        // its 220, the timeline yielding while the top row keeps 440.
        SizeCase{"Smallest", {1100, 640}, 603, 493, 440, 158},
        // Exactly the rows' minima.
        SizeCase{"RowsJustFit", {1100, 702}, 603, 493, 440, 220},
        // Large enough for the even split.
        SizeCase{"Large", {1920, 1080}, 1054, 862, 519, 519}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeTest, TheViewNeverAsksForMoreThanTheWindowMinimum) {
    HomeWidget& home = make();
    EXPECT_LE(home.minimumSizeHint().width(), 1100);
    EXPECT_LE(home.minimumSizeHint().height(), 640);
    EXPECT_EQ(HomeWidget::bottomMinimumFor(2000), 220);
    EXPECT_EQ(HomeWidget::bottomMinimumFor(664), 220);
    EXPECT_EQ(HomeWidget::bottomMinimumFor(663), 219);
    EXPECT_EQ(HomeWidget::bottomMinimumFor(400), HomeWidget::kToolbarHeight); // the toolbar stays whole
}

TEST_F(HomeTest, MinimumWeightsFollowTheWindow) {
    HomeWidget& home = make({1100, 640});
    const HomeLayoutState& state = home.layoutState();
    const QSize outer = window->frameGeometry().size();
    EXPECT_DOUBLE_EQ(state.leftMinWeight, 580.0 / outer.width());
    EXPECT_DOUBLE_EQ(state.previewMinWeight, 440.0 / outer.width());
    EXPECT_DOUBLE_EQ(state.topMinWeight, 440.0 / outer.height());
    EXPECT_DOUBLE_EQ(state.bottomMinWeight, 220.0 / outer.height());
}

TEST_F(HomeTest, DividersStopAtThePaneMinima) {
    HomeWidget& home = make({1100, 760});
    // Ask for far too little on the left, then on the right, then for a tiny top row.
    home.horizontalSplit()->setSizes({100, 996});
    EXPECT_EQ(home.horizontalSplit()->sizes(), (QList<int>{580, 516}));
    home.horizontalSplit()->setSizes({1000, 96});
    EXPECT_EQ(home.horizontalSplit()->sizes(), (QList<int>{656, 440}));
    home.verticalSplit()->setSizes({100, 618});
    EXPECT_EQ(home.verticalSplit()->sizes(), (QList<int>{440, 278}));
    home.verticalSplit()->setSizes({700, 18});
    EXPECT_EQ(home.verticalSplit()->sizes(), (QList<int>{498, 220}));
}

TEST_F(HomeTest, DraggedDividersStayUntilTheWindowIsResized) {
    HomeWidget& home = make();
    QSplitterHandle* handle = home.horizontalSplit()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(-60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(-60, 0));
    settle();
    const QList<int> dragged = home.horizontalSplit()->sizes();
    ASSERT_EQ(dragged, (QList<int>{642, 634}));

    // Another edited slice (the left pane changes) keeps the divider.
    auto slice = std::make_shared<EditSlice>(0, 1000);
    models.viewport->setEditingSlice(slice);
    settle();
    EXPECT_EQ(home.horizontalSplit()->sizes(), dragged);

    resizeWindow({1300, 760});
    EXPECT_EQ(home.horizontalSplit()->sizes(), (QList<int>{713, 583})); // 0.55 of 1296 again
}

// A slice of a given type, for the pane choice.
class TypedSlice : public EditSlice {
public:
    explicit TypedSlice(EditSliceType type) : EditSlice(0, 1000), _type(type) {}
    EditSliceType type() const override { return _type; }

private:
    EditSliceType _type;
};

TEST_F(HomeTest, TheLeftPaneShowsThePanelOfTheEditedSlice) {
    HomeWidget& home = make();
    EXPECT_EQ(home.leftPane()->objectName(), "ResourceWidget");
    const struct {
        EditSliceType type;
        const char* pane;
    } cases[] = {{EditSliceType::video, "VideoEditWidget"},         {EditSliceType::image, "ImageEditWidget"},
                 {EditSliceType::text, "SubtitleEditWidget"},       {EditSliceType::audio, "AudioEditWidget"},
                 {EditSliceType::music, "AudioEditWidget"},         {EditSliceType::transition, "TransitionEditWidget"},
                 {EditSliceType::unknow, "unknownEditPane"}};
    for (const auto& c : cases) {
        models.viewport->setEditingSlice(std::make_shared<TypedSlice>(c.type));
        settle(5);
        EXPECT_EQ(home.leftPane()->objectName(), c.pane) << toString(c.type).toStdString();
        EXPECT_TRUE(home.leftPane()->isVisible());
        EXPECT_EQ(home.leftPane()->size(), QSize(702, 440)) << "fills the pane";
    }
    auto* red = qobject_cast<HomePane*>(home.leftPane());
    ASSERT_TRUE(red);
    EXPECT_EQ(red->ground(), QColor(Qt::red));

    // Another slice of the same kind keeps the panel; music and recordings share one.
    models.viewport->setEditingSlice(std::make_shared<TypedSlice>(EditSliceType::audio));
    QWidget* audioPanel = home.leftPane();
    models.viewport->setEditingSlice(std::make_shared<TypedSlice>(EditSliceType::music));
    EXPECT_EQ(home.leftPane(), audioPanel);

    models.viewport->setEditingSlice(nullptr);
    EXPECT_EQ(home.leftPane()->objectName(), "ResourceWidget");
    EXPECT_EQ(home.leftPaneKind(), EditPaneKind::resource);
}

// A panel's Back sets the editing slice from inside its own click handler, so the pane that is
// replaced then must live until that handler has returned.
TEST_F(HomeTest, AReplacedLeftPaneLivesUntilTheCallThatReplacedItHasReturned) {
    HomeWidget& home = make();
    QPointer<QWidget> old = home.leftPane();
    models.viewport->setEditingSlice(std::make_shared<TypedSlice>(EditSliceType::video));
    ASSERT_FALSE(old.isNull()) << "deleted inside the call that replaced it";
    EXPECT_NE(home.leftPane(), old.data());
    EXPECT_FALSE(old->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(HomeTest, TheMaximisedPreviewFillsTheWorkAreaAndComesBackAtTheStartingWeights) {
    HomeWidget& home = make();
    PreviewWidget* preview = home.preview();
    const auto texture = preview->textureId();
    home.horizontalSplit()->setSizes({900, 376}); // a dragged divider
    home.verticalSplit()->setSizes({500, 218});

    _PlayerToolbar* player = preview->toolbar();
    QTest::mouseClick(player->maximizeButton(), Qt::LeftButton, {}, player->maximizeButton()->rect().center());
    settle();
    ASSERT_TRUE(models.appModel->previewMaximized());
    EXPECT_TRUE(home.showsMaximizedPreview());
    EXPECT_FALSE(home.verticalSplit()->isVisible());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(inWindow(preview), QRect(0, HomeWidget::kMenubarHeight, 1280, 760 - HomeWidget::kMenubarHeight));
    EXPECT_TRUE(home.menubar()->isVisible());
    EXPECT_EQ(home.preview(), preview);
    EXPECT_EQ(preview->textureId(), texture) << "the same picture, not a new view";

    QTest::mouseClick(player->maximizeButton(), Qt::LeftButton, {}, player->maximizeButton()->rect().center());
    settle();
    EXPECT_FALSE(models.appModel->previewMaximized());
    EXPECT_FALSE(home.showsMaximizedPreview());
    EXPECT_TRUE(home.verticalSplit()->isVisible());
    EXPECT_EQ(preview->parentWidget()->objectName(), "homePreviewPane");
    EXPECT_EQ(home.horizontalSplit()->sizes(), (QList<int>{702, 574}));
    EXPECT_EQ(home.verticalSplit()->sizes(), (QList<int>{440, 278}));
    EXPECT_EQ(preview->width(), 574);
}

TEST_F(HomeTest, AViewMadeWhileThePreviewIsMaximisedShowsItAlone) {
    models.appModel->setPreviewMaximized(true);
    HomeWidget& home = make();
    EXPECT_TRUE(home.showsMaximizedPreview());
    EXPECT_FALSE(home.verticalSplit()->isVisible());
    EXPECT_EQ(inWindow(home.preview()).size(), QSize(1280, 760 - HomeWidget::kMenubarHeight));
    models.appModel->setPreviewMaximized(false);
    settle();
    EXPECT_EQ(home.horizontalSplit()->sizes(), (QList<int>{702, 574}));
}

TEST_F(HomeTest, ThePreviewPaneShowsTheEngineViewAtThePicturesSize) {
    RenderManager& manager = RenderManager::instance();
    manager.previewOptions.enginePath = HOME_ENGINE;
    runTask(manager.startPreview());
    HomeWidget& home = make();
    ASSERT_TRUE(home.preview()->textureId());
    const std::int64_t id = *home.preview()->textureId();
    // The picture is the pane less the player toolbar below it.
    const QSize picture(574, 440 - _PlayerToolbar::kHeight);
    EXPECT_EQ(home.preview()->pictureArea()->size(), picture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quelm_plugin::latestFrame(id).size() == picture; }, 10000))
        << "the render thread draws the view into the pane's texture";

    models.appModel->setPreviewMaximized(true);
    const QSize alone(1280, 760 - HomeWidget::kMenubarHeight - _PlayerToolbar::kHeight);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quelm_plugin::latestFrame(id).size() == alone; }, 10000))
        << "the same view, resized with the pane";
    runTask(manager.stopPreview());
    manager.previewOptions = {};
}

} // namespace
} // namespace tressel::test
