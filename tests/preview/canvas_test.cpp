// The preview canvas in an offscreen window over our engine: the view's life and mapping,
// selection, hover, handles, the gestures with their undo steps, guides and redraw requests,
// zoom, and the texture channel's failures.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

#include "preview_support.h"
#include "quelm/quelm_error.h"
#include "quelm/quelm_platform.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/preview/player_toolbar.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using namespace tressel::test;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Our engine fits the canvas into the view inside a margin of 20 pixels, so a 680 x 430 canvas
// leaves a 680 x 400 picture that shows the 1280 x 720 canvas at scale 0.5, centred.
constexpr QSize kCanvasSize(680, 430);

class PreviewCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack.clearHistory();
        stack.enable();
        project = EditProject::create();
        viewport = std::make_unique<TrackViewportModel>();
        app = std::make_unique<AppModel>(QList<FontData>{});
        player = std::make_shared<FakePlayer>(project);
    }

    void TearDown() override {
        widget.reset();
        stack.clearHistory();
        project.reset();
    }

    // The widget's own clock (the times the events carry) unless the test's is asked for.
    void makeWidget(bool testClock = true) {
        widget = std::make_unique<PreviewWidget>(project, viewport.get(), app.get(), player);
        widget->setRealtime([this] { ++realtime; });
        if (testClock) widget->clock = [this] { return now; };
        widget->resize(kCanvasSize);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        picture = widget->pictureArea();
    }

    // The view point of a scene point at the test's scale.
    QPoint at(QPointF scene) const {
        const double scale = widget->gsView()->previewScale();
        const QPointF p = scene * scale - widget->gsView()->previewOffset();
        return p.toPoint();
    }
    // A move with no button held. QTest moves the system cursor for that, which sends nothing
    // when the cursor already stands there; the canvas gets the event itself instead.
    void hover(QPointF scene) { hoverAt(at(scene)); }
    void hoverAt(QPoint view) {
        QMouseEvent move(QEvent::MouseMove, QPointF(view), QPointF(picture->mapToGlobal(view)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
    }
    // A left-button event carrying `time` as its stamp (0: none), as the window system sends it.
    void sendStamped(QEvent::Type type, QPoint view, Qt::MouseButtons held, quint64 time) {
        QMouseEvent event(type, QPointF(view), QPointF(picture->mapToGlobal(view)), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(picture, &event);
    }
    void press(QPointF scene) { QTest::mousePress(picture, Qt::LeftButton, {}, at(scene)); }
    void drag(QPointF scene) { QTest::mouseMove(picture, at(scene)); }
    void release(QPointF scene) {
        now += 1000; // far from the previous release: no double click unless a test asks
        QTest::mouseRelease(picture, Qt::LeftButton, {}, at(scene));
    }
    void click(QPointF scene) {
        press(scene);
        release(scene);
    }

    static QPointF pos(const EditSlicePtr& slice) { return slice->gsItem()->pos(); }

    ChangeStack& stack = ChangeStack::instance();
    EditProjectPtr project;
    std::unique_ptr<TrackViewportModel> viewport;
    std::unique_ptr<AppModel> app;
    std::shared_ptr<FakePlayer> player;
    std::unique_ptr<PreviewWidget> widget;
    QWidget* picture = nullptr;
    int realtime = 0;
    std::int64_t now = 100000;
};

void expectPoint(QPointF actual, QPointF expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
}

} // namespace

TEST_F(PreviewCanvasTest, TheViewIsMadeAtTheFirstLayoutAndMapsToTheScene) {
    makeWidget();
    ASSERT_TRUE(widget->textureId());
    ASSERT_NE(widget->gsView(), nullptr);
    EXPECT_EQ(picture->size(), QSize(680, 400));
    EXPECT_EQ(widget->gsView()->size(), QSizeF(680, 400));
    EXPECT_NEAR(widget->gsView()->previewScale(), 0.5, 1e-6);
    auto bound = widget->gsView()->scene();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->address(), project->gsScene()->address());
    expectPoint(widget->_viewPos2ScenePos({340, 200}), {0, 0}, "picture centre");
    expectPoint(widget->_viewPos2ScenePos({20, 380}), {-640, 360}, "the canvas's bottom-left corner");
    EXPECT_EQ(widget->_viewSize2SceneSize({8, 8}), QSizeF(16, 16));
    EXPECT_EQ(quelm::GsView::activeViews().size(), 1u);

    // Later layouts resize the same view; another canvas scene is bound when the project has one.
    widget->resize(1320, 790);
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->gsView()->size() == QSizeF(1320, 760); }));
    EXPECT_NEAR(widget->gsView()->previewScale(), 1.0, 1e-6);
    project->resetScene(640, 480);
    bound = widget->gsView()->scene();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->address(), project->gsScene()->address());
    EXPECT_NEAR(widget->gsView()->previewScale(), 1.5, 1e-6);

    widget.reset();
    EXPECT_TRUE(quelm::GsView::activeViews().empty()) << "the canvas destroys its view";
}

TEST_F(PreviewCanvasTest, ClickSelectsTheUpperVisibleItemAndAnEmptyPlaceNothing) {
    auto lower = placeImage(project, {0, 0}, {400, 300});
    auto upper = placeImage(project, {100, 0}, {200, 100});
    auto hidden = placeImage(project, {-150, 0}, {100, 100});
    hidden->gsItem()->setVisible(false);
    stack.clearHistory();
    makeWidget();
    QSignalSpy timeline(&project->timelineNotifier, &TrackUpdateNotifier::changed);
    QSignalSpy panels(&project->previewNotifier, &TrackUpdateNotifier::changed);

    hover({100, 0});
    realtime = 0;
    click({100, 0});
    EXPECT_TRUE(upper->selected());
    EXPECT_TRUE(upper->gsItem()->isSelected());
    EXPECT_FALSE(lower->selected());
    EXPECT_EQ(timeline.count(), 1);
    EXPECT_EQ(panels.count(), 1);
    EXPECT_EQ(realtime, 2) << "press and release ask for prompt redraws";

    click({-150, 0}); // the hidden item lets the click through to the lower one
    EXPECT_TRUE(lower->selected());
    EXPECT_FALSE(upper->selected());
    EXPECT_FALSE(hidden->selected());

    click({180, 0}); // on the upper item's right edge, which counts as inside
    EXPECT_TRUE(upper->selected());

    click({500, 300});
    EXPECT_TRUE(project->selectedSlices().empty());
    EXPECT_FALSE(upper->gsItem()->isSelected());
    EXPECT_EQ(stack.undoCount(), 0u) << "selection is no edit";
    EXPECT_EQ(viewport->editingSlice(), nullptr) << "a single click never opens a panel";
}

TEST_F(PreviewCanvasTest, AClickSwitchesAnOpenPanelAndADoubleClickOpensOne) {
    auto a = placeImage(project, {-300, 0}, {200, 100});
    auto b = placeImage(project, {300, 0}, {200, 100});
    stack.clearHistory();
    makeWidget();

    click({-300, 0});
    now += 498; // release() adds 1000 more: far apart
    EXPECT_EQ(viewport->editingSlice(), nullptr);

    // Two releases 499 ms apart and 49 view pixels apart in x: a double click.
    press({-300, 0});
    QTest::mouseRelease(picture, Qt::LeftButton, {}, at({-300, 0}));
    const std::int64_t first = now;
    now = first + 499;
    press({-300, 0});
    QTest::mouseRelease(picture, Qt::LeftButton, {}, at({-300, 0}) + QPoint(49, 0));
    EXPECT_EQ(viewport->editingSlice(), a);

    // With the panel open a click on another item switches the panel to it, and a double
    // click does not replace it.
    click({300, 0});
    EXPECT_EQ(viewport->editingSlice(), b);
    click({500, 300});
    EXPECT_EQ(viewport->editingSlice(), b) << "a click on nothing keeps the panel's slice";

    // 500 ms apart is two clicks.
    viewport->setEditingSlice(nullptr);
    click({-300, 0});
    now += 500;
    QTest::mousePress(picture, Qt::LeftButton, {}, at({-300, 0}));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, at({-300, 0}));
    EXPECT_EQ(viewport->editingSlice(), nullptr);
}

// A double click is told by when the user let go, as the events say: two releases handled
// 600 ms apart by a busy thread but made 150 ms apart open the panel.
TEST_F(PreviewCanvasTest, ADoubleClickIsToldByTheTimesItsEventsCarry) {
    auto a = placeImage(project, {-300, 0}, {200, 100});
    stack.clearHistory();
    makeWidget(false);
    const QPoint onA = at({-300, 0});
    auto send = [&](QEvent::Type type, Qt::MouseButtons held, quint64 time) { sendStamped(type, onA, held, time); };
    send(QEvent::MouseButtonPress, Qt::LeftButton, 5000);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5050);
    EXPECT_EQ(viewport->editingSlice(), nullptr);
    QThread::msleep(600);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 5100);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5150);
    EXPECT_EQ(viewport->editingSlice(), a);
}

// A click whose events carry no time (one a program made) brings in no second clock: the
// stamped click after it is not paired with it, however the two clocks' numbers compare.
TEST_F(PreviewCanvasTest, AClickWithoutTimesNeverMakesADoubleClick) {
    auto a = placeImage(project, {-300, 0}, {200, 100});
    stack.clearHistory();
    makeWidget(false);
    const QPoint onA = at({-300, 0});
    auto send = [&](QEvent::Type type, Qt::MouseButtons held, quint64 time) { sendStamped(type, onA, held, time); };
    send(QEvent::MouseButtonPress, Qt::LeftButton, 5000);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5050);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 0);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 0);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 5100);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5150);
    EXPECT_EQ(viewport->editingSlice(), nullptr);
    // Stamped clicks after it are told apart by their stamps again.
    send(QEvent::MouseButtonPress, Qt::LeftButton, 5200);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5250);
    EXPECT_EQ(viewport->editingSlice(), a);
}

TEST_F(PreviewCanvasTest, HoverMarksTheUpperUnselectedItemAndFindsHandlesOfSelectedOnes) {
    auto lower = placeImage(project, {0, 0}, {400, 300});
    auto upper = placeImage(project, {100, 0}, {200, 100});
    stack.clearHistory();
    makeWidget();

    hover({100, 0});
    EXPECT_EQ(widget->editor().hoveredItem(), upper->gsItem()->address());
    EXPECT_GE(realtime, 1) << "hovering asks for prompt redraws";
    upper->setSelected(true);
    hover({110, 0});
    EXPECT_EQ(widget->editor().hoveredItem(), lower->gsItem()->address()) << "a selected item is never hovered";
    EXPECT_EQ(picture->cursor().shape(), Qt::ArrowCursor);

    // The upper item's bottom-right corner: 4 view pixels reach, 8 scene units here.
    hover({200 + 6, 50 + 6});
    EXPECT_EQ(widget->editor().handleType(), 10);
    EXPECT_EQ(widget->editor().handleItem(), upper->gsItem()->address());
    EXPECT_EQ(picture->cursor().shape(), Qt::CrossCursor);
    expectPoint(widget->editor().fixedPos(), {0, -50}, "anchor at the opposite corner");
    EXPECT_DOUBLE_EQ(widget->editor().aspectRatio(), 2.0);
    hover({200 + 10, 50});
    EXPECT_EQ(widget->editor().handleType(), 0);
    EXPECT_EQ(picture->cursor().shape(), Qt::ArrowCursor);

    // Two selected items whose handles overlap: the later in scene order owns the handle. The
    // lower item, moved down, has its top-right corner on the upper item's right-edge handle.
    lower->setSelected(true);
    lower->gsItem()->setPos({0, 150});
    hover({200, 0});
    EXPECT_EQ(widget->editor().handleItem(), upper->gsItem()->address());
    EXPECT_EQ(widget->editor().handleType(), 2);
}

TEST_F(PreviewCanvasTest, GesturesOnTwoItemsAreOneUndoStepEach) {
    auto a = placeImage(project, {-300, -100}, {200, 100});
    auto b = placeImage(project, {300, 150}, {160, 120});
    stack.clearHistory();
    makeWidget();
    const quelm::GsView* view = widget->gsView();
    QSignalSpy panels(&project->previewNotifier, &TrackUpdateNotifier::changed);

    // 1. Select A and drag it until its centre snaps onto the vertical centre line.
    click({-300, -100});
    ASSERT_TRUE(a->selected());
    realtime = 0;
    press({-300, -100});
    drag({-250, -100});
    EXPECT_TRUE(std::isnan(view->clampX()));
    EXPECT_EQ(picture->cursor().shape(), Qt::SizeAllCursor);
    drag({-8, -100});
    EXPECT_EQ(view->clampX(), 0) << "the guide of the centre line";
    EXPECT_TRUE(std::isnan(view->clampY()));
    expectPoint(pos(a), {0, -100}, "snapped to the centre line");
    release({-8, -100});
    EXPECT_TRUE(std::isnan(view->clampX())) << "the release hides the guides";
    EXPECT_EQ(realtime, 4) << "press, two moves and the release";
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(panels.count(), 2);

    // 2. Press on the unselected B and drag: B is selected and moved in one gesture.
    press({300, 150});
    drag({340, 150});
    release({340, 150});
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(a->selected());
    expectPoint(pos(b), {340, 150}, "B moved");
    expectPoint(pos(a), {0, -100}, "A stayed");
    EXPECT_EQ(stack.undoCount(), 2u);

    // 3. Stretch B by its right edge: only the width changes, the left edge stays.
    hover({420, 150});
    ASSERT_EQ(widget->editor().handleType(), HandleCode::right);
    press({420, 150});
    drag({460, 150});
    release({460, 150});
    EXPECT_EQ(b->gsItem()->size(), QSizeF(200, 120));
    expectPoint(pos(b), {360, 150}, "stretched to the right");
    EXPECT_EQ(stack.undoCount(), 3u);
    EXPECT_EQ(picture->cursor().shape(), Qt::CrossCursor) << "the pointer still rests on a handle";

    // 4. Turn B by its rotate handle, 20 view pixels above the top edge, to straight right.
    hover({360, 150 - 60 - 40});
    ASSERT_EQ(widget->editor().handleType(), HandleCode::rotate);
    press({360, 50});
    drag({560, 150});
    EXPECT_NEAR(b->gsItem()->rotation(), kPi / 2, 1e-6);
    release({560, 150});
    EXPECT_EQ(stack.undoCount(), 4u);

    // 5. A turn that ends at the item's centre keeps the angle it had.
    hover({360 + 60 + 40, 150}); // the rotate handle now points right
    ASSERT_EQ(widget->editor().handleType(), HandleCode::rotate);
    press({460, 150});
    drag({360, 150});
    release({360, 150});
    EXPECT_NEAR(b->gsItem()->rotation(), kPi / 2, 1e-6);
    EXPECT_EQ(stack.undoCount(), 5u) << "a turn is recorded even when it changed nothing";

    // 6. With both selected (as the timeline selects), a drag moves both by the amount the
    // first in scene order, A, snapped: its right corner onto the right edge.
    a->setSelected(true);
    hover({0, -100});
    realtime = 0;
    press({0, -100});
    drag({530, -100});
    EXPECT_EQ(view->clampX(), 640 * 0.5) << "guides are in view pixels from the canvas centre";
    release({530, -100});
    expectPoint(pos(a), {540, -100}, "A's right corner on the right edge");
    expectPoint(pos(b), {900, 150}, "B moved by the same amount");
    EXPECT_EQ(stack.undoCount(), 6u);
    EXPECT_EQ(realtime, 3);

    // Every step undoes on its own, newest first.
    stack.undo();
    expectPoint(pos(a), {0, -100}, "undo of the two-item move");
    expectPoint(pos(b), {360, 150}, "undo of the two-item move");
    stack.undo();
    stack.undo();
    EXPECT_EQ(b->gsItem()->rotation(), 0);
    stack.undo();
    EXPECT_EQ(b->gsItem()->size(), QSizeF(160, 120));
    expectPoint(pos(b), {340, 150}, "undo of the stretch");
    stack.undo();
    expectPoint(pos(b), {300, 150}, "undo of the select-and-move");
    stack.undo();
    expectPoint(pos(a), {-300, -100}, "undo of the first move");
    for (int i = 0; i < 6; ++i) stack.redo();
    expectPoint(pos(a), {540, -100}, "redo");
    expectPoint(pos(b), {900, 150}, "redo");
    EXPECT_EQ(b->gsItem()->size(), QSizeF(200, 120));
    EXPECT_NEAR(b->gsItem()->rotation(), kPi / 2, 1e-6);
}

TEST_F(PreviewCanvasTest, ShortMovesAreNotRecordedAndCornersKeepTheRatio) {
    // Away from every guide, so that nothing snaps.
    auto a = placeImage(project, {301, 137}, {200, 100});
    stack.clearHistory();
    makeWidget();
    click({300, 136});
    ASSERT_TRUE(a->selected());

    // One view pixel is 2 scene units: moved, but not worth a step.
    press({300, 136});
    drag({302, 136});
    release({302, 136});
    expectPoint(pos(a), {303, 137}, "moved by 2");
    EXPECT_EQ(stack.undoCount(), 0u);
    press({300, 136});
    drag({304, 136});
    release({304, 136});
    expectPoint(pos(a), {307, 137}, "moved by 4");
    EXPECT_EQ(stack.undoCount(), 1u);

    // The top-left corner dragged mostly sideways keeps 2:1; the opposite corner stays.
    a->gsItem()->setPos({300, 140});
    const QPointF topLeft = pos(a) - QPointF(100, 50);
    const QPointF bottomRight = pos(a) + QPointF(100, 50);
    hover(topLeft);
    ASSERT_EQ(widget->editor().handleType(), 5);
    press(topLeft);
    drag(topLeft + QPointF(-100, -10));
    release(topLeft + QPointF(-100, -10));
    EXPECT_EQ(a->gsItem()->size(), QSizeF(300, 150));
    expectPoint(pos(a) + QPointF(150, 75), bottomRight, "the anchor stays");
}

TEST_F(PreviewCanvasTest, AHandleGoesWithItsItemsSelection) {
    auto a = placeImage(project, {0, 0}, {200, 100});
    auto b = placeImage(project, {-400, 200}, {100, 100});
    stack.clearHistory();
    makeWidget();
    click({0, 0});
    hover({100, 0});
    ASSERT_EQ(widget->editor().handleType(), HandleCode::right);

    // Deselected elsewhere (the timeline clears the selection and raises its notifier).
    project->unSelectedAll();
    project->timelineNotifier.update();
    EXPECT_EQ(widget->editor().handleType(), 0);
    EXPECT_EQ(picture->cursor().shape(), Qt::ArrowCursor);
    press({100, 0});
    drag({60, 0});
    release({60, 0});
    EXPECT_EQ(a->gsItem()->size(), QSizeF(200, 100)) << "the drag selected and moved the item instead";
    expectPoint(pos(a), {-40, 0}, "moved");

    // Deleted through the history while the handle was found.
    hover({60, 0});
    ASSERT_EQ(widget->editor().handleType(), HandleCode::right);
    stack.add(std::make_shared<RemoveSliceChange>(project, project->imageTracks.front(), a));
    EXPECT_EQ(widget->editor().handleType(), 0);
    EXPECT_EQ(widget->editor().handleItem(), 0u);
    const std::size_t steps = stack.undoCount();
    press({60, 0});
    drag({100, 0});
    release({100, 0});
    EXPECT_EQ(stack.undoCount(), steps) << "nothing was stretched or recorded";
    EXPECT_EQ(a->gsItem()->size(), QSizeF(200, 100));
    expectPoint(pos(b), {-400, 200}, "the other item is untouched");
}

TEST_F(PreviewCanvasTest, TheWheelZoomsInTenthsWithinItsBoundsOverPictureAndToolbar) {
    makeWidget();
    auto wheel = [](QWidget* target, int angle) {
        const QPointF local(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    const int before = realtime;
    for (int i = 0; i < 9; ++i) wheel(picture, -120); // scrolling down shrinks the picture
    EXPECT_NEAR(widget->zoomValue(), 0.7, 1e-9);
    EXPECT_NEAR(widget->gsView()->previewScale(), 0.5 * 0.3, 1e-6);
    EXPECT_NEAR(widget->toolbar()->zoomSlider()->value(), 0.7, 1e-9) << "the slider follows";
    for (int i = 0; i < 12; ++i) wheel(widget->toolbar(), 120);
    EXPECT_NEAR(widget->zoomValue(), -0.3, 1e-9);
    EXPECT_NEAR(widget->gsView()->previewScale(), 0.5 * 1.3, 1e-6);
    EXPECT_EQ(realtime, before) << "zooming asks for no prompt redraw";

    // The slider hands its tenth to the canvas.
    CustomSlider* slider = widget->toolbar()->zoomSlider();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPointF(slider->positionOf(0.2), slider->height() / 2.0).toPoint());
    EXPECT_NEAR(widget->zoomValue(), 0.2, 1e-9);
    EXPECT_NEAR(widget->gsView()->previewScale(), 0.5 * 0.8, 1e-6);
}

namespace {

// A texture channel that fails registration, or answers without an output handle.
class FakeChannel : public quelm::QuelmPlatform {
public:
    explicit FakeChannel(bool fail) : _fail(fail) {}
    std::optional<std::int64_t> registerTexture() override {
        if (_fail) throw quelm::PlatformError("no texture plugin");
        return 7;
    }
    std::optional<std::int64_t> output(std::int64_t) override { return std::nullopt; }
    std::optional<std::int64_t> unregisterTexture(std::int64_t id) override {
        unregistered.push_back(id);
        return id;
    }
    std::vector<std::int64_t> unregistered;

private:
    bool _fail;
};

struct ChannelSwap {
    explicit ChannelSwap(std::shared_ptr<quelm::QuelmPlatform> channel) { quelm::QuelmPlatform::setInstance(channel); }
    ~ChannelSwap() { quelm::QuelmPlatform::setInstance(std::make_shared<quelm::MethodChannelQuelm>()); }
};

} // namespace

TEST_F(PreviewCanvasTest, WithoutATextureThereIsNoViewNoHandleAndNoMove) {
    auto channel = std::make_shared<FakeChannel>(true);
    ChannelSwap swap(channel);
    auto a = placeImage(project, {0, 0}, {200, 100});
    a->setSelected(true);
    stack.clearHistory();
    widget = std::make_unique<PreviewWidget>(project, viewport.get(), app.get(), player);
    widget->resize(kCanvasSize);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    EXPECT_FALSE(widget->textureId());
    EXPECT_EQ(widget->gsView(), nullptr);
    expectPoint(widget->_viewPos2ScenePos({10, 10}), {0, 0}, "everything maps to the origin");

    picture = widget->pictureArea();
    hoverAt({440, 200});
    EXPECT_EQ(widget->editor().handleType(), 0);
    QTest::mousePress(picture, Qt::LeftButton, {}, {340, 200});
    QTest::mouseMove(picture, {400, 200});
    QTest::mouseRelease(picture, Qt::LeftButton, {}, {400, 200});
    expectPoint(pos(a), {0, 0}, "without a view nothing moves");
    EXPECT_EQ(stack.undoCount(), 0u);
    widget.reset();
    EXPECT_TRUE(channel->unregistered.empty());
}

TEST_F(PreviewCanvasTest, TheCanvasGivesItsTextureBack) {
    auto channel = std::make_shared<FakeChannel>(false);
    ChannelSwap swap(channel);
    widget = std::make_unique<PreviewWidget>(project, viewport.get(), app.get(), player);
    widget->resize(kCanvasSize);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    EXPECT_EQ(widget->textureId(), 7);
    EXPECT_EQ(widget->gsView(), nullptr) << "no output handle, no view";
    widget.reset();
    EXPECT_EQ(channel->unregistered, std::vector<std::int64_t>{7});
}

TEST_F(PreviewCanvasTest, TheSecondaryButtonAsksForTheItemMenuAndSelectsNothing) {
    auto a = placeImage(project, {0, 0}, {200, 100});
    stack.clearHistory();
    makeWidget();
    QSignalSpy menu(widget.get(), &PreviewWidget::itemMenuRequested);
    hover({10, 20});
    realtime = 0;
    QTest::mousePress(picture, Qt::RightButton, {}, at({10, 20}));
    QTest::mouseRelease(picture, Qt::RightButton, {}, at({10, 20}));
    ASSERT_EQ(menu.count(), 1);
    expectPoint(menu.at(0).at(0).toPointF(), {10, 20}, "scene point of the release");
    EXPECT_FALSE(a->selected());
    EXPECT_EQ(realtime, 0) << "the secondary button asks for no redraw";
}

TEST_F(PreviewCanvasTest, ATextItemKeepsRoomForItsLettersAndIsDrawnAgainAtItsNewSize) {
    // Text is drawn in-process only on the user-interface thread, which the tests stand for.
    struct UiThreadFlag {
        UiThreadFlag() { RenderManager::instance().isUiThread = true; }
        ~UiThreadFlag() { RenderManager::instance().isUiThread = false; }
    } uiThread;
    auto text = EditTextSlice::create(5000, Qt::white, QStringLiteral("DejaVu Sans"), QStringLiteral("Subtitle-1"), 0,
                                      20, false, false, false, false, {QStringLiteral("short"), {}, {}, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->image().has_value(); }));
    stack.add(std::make_shared<AddSliceChange>(project, project->textTracks.front(), text));
    text->gsItem()->setVisible(true);
    text->gsItem()->setPos({0, 200});
    ASSERT_EQ(text->gsItem()->size(), QSizeF(500, 100));
    stack.clearHistory();
    makeWidget();
    const QSizeF m = EditTextSlice::measureSize(QStringLiteral("short"), QStringLiteral("DejaVu Sans"), false,
                                                20 * EditTextSlice::density);
    const QSizeF measured(std::round(m.width()), std::round(m.height()));
    ASSERT_LT(measured.width(), 240);

    click({0, 200});
    hover({250, 250});
    ASSERT_EQ(widget->editor().handleType(), 10);
    press({250, 250});
    drag({-240, 160}); // nearly onto the opposite corner
    EXPECT_EQ(text->gsItem()->size(), measured) << "no smaller than the measured text";
    drag({-100, 180});
    const QSizeF stretched = text->gsItem()->size();
    EXPECT_GT(stretched.width(), measured.width());
    release({-100, 180});
    EXPECT_EQ(stack.undoCount(), 1u);
    // The end of the gesture raises the panel-refresh notifier, which draws the text again.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !text->isDrawing() && text->image() && text->image()->size() == stretched.toSize();
    })) << "drawn at the stretched size";
    EXPECT_EQ(text->originSize(), stretched);
}
