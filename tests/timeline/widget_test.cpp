// The timeline view as a widget, offscreen: Qt's mouse, key and drag events reach its state,
// the menu pops up with its items, and the missing-file tip opens without being waited for.
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>

#include "timeline_support.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

namespace tressel::test {
namespace {

// Keeps the keys the view leaves to the application.
class KeySink : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class TimelineWidgetTest : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        window = std::make_unique<KeySink>();
        window->resize(800, 300);
        widget = new TimelineWidget(project, viewport.get(), [this](bool down) { downs.push_back(down); }, window.get());
        widget->resize(800, 300);
        widget->state().clock = [this] { return now; };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
        DialogStack::of(window.get()).closeAll();
        QApplication::processEvents();
        window.reset();
        TimelineTest::TearDown();
    }
    // A drag event of `data` at `pos` sent to the view; whether the view accepted it.
    bool sendDrag(QEvent::Type type, const QMimeData* data, QPoint pos) {
        std::unique_ptr<QDropEvent> event;
        if (type == QEvent::DragEnter) {
            event = std::make_unique<QDragEnterEvent>(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        } else if (type == QEvent::DragMove) {
            event = std::make_unique<QDragMoveEvent>(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        } else {
            event = std::make_unique<QDropEvent>(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        }
        event->setAccepted(false);
        QApplication::sendEvent(widget, event.get());
        return event->isAccepted();
    }

    std::unique_ptr<KeySink> window;
    TimelineWidget* widget = nullptr;
    std::vector<bool> downs;
};

TEST_F(TimelineWidgetTest, MouseEventsSelectMoveAndCommitThroughTheState) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 6000, 2000);
    const QPoint onA = at(video, 2000).toPoint();
    QTest::mousePress(widget, Qt::LeftButton, {}, onA);
    EXPECT_TRUE(a->selected());
    EXPECT_TRUE(widget->hasFocus()) << "a press takes the keyboard focus";
    EXPECT_EQ(downs, (std::vector<bool>{true}));
    now += 400;
    QTest::mouseMove(widget, onA + QPoint(51, 0));
    EXPECT_EQ(widget->state().tempModel().tempPts, 1966);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, onA + QPoint(51, 0));
    EXPECT_EQ(downs, (std::vector<bool>{true, false}));
    EXPECT_EQ(a->start(), 1966);
    EXPECT_EQ(stack.undoCount(), 1u);

    // Ctrl from the event's modifiers; a double click event counts as a press.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, at(video, 7000).toPoint());
    EXPECT_TRUE(a->selected() && b->selected());
    now += 1000;
    QTest::mouseClick(widget, Qt::LeftButton, {}, at(video, 7000).toPoint());
    EXPECT_EQ(viewport->editingSlice(), nullptr);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at(video, 7000).toPoint());
    EXPECT_EQ(viewport->editingSlice(), b) << "the double click event is the second press";

    // A move without a button is a hover.
    QMouseEvent hover(QEvent::MouseMove, at(video, 3000), widget->mapToGlobal(at(video, 3000)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &hover);
    EXPECT_TRUE(a->hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    EXPECT_FALSE(a->hovered());
}

// Clicks are timed by when the user acted, as the events say, not by when the view got to them:
// a press that keeps the thread busy (opening a panel on a loaded machine) past the slow-click
// delay leaves a quick click or double click what it was.
TEST_F(TimelineWidgetTest, ClicksAreTimedByTheirEventsNotByWhenTheyAreHandled) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    // This view keeps its own clock. What a press sets off (the play position's picture, the
    // selection's redraw) takes the thread for longer than a slow click.
    auto* view = new TimelineWidget(project, viewport.get(), [](bool) {}, window.get());
    view->resize(800, 300);
    bool pressing = false;
    QObject::connect(project.get(), &EditProject::changed, view, [&pressing] {
        if (pressing) QThread::msleep(_TimelineWidgetState::kDragDelayMs + 50);
    });
    const QPoint onA = at(video, 2000).toPoint();
    auto send = [&](QEvent::Type type, Qt::MouseButtons held, quint64 time) {
        QMouseEvent event(type, QPointF(onA), QPointF(view->mapToGlobal(onA)), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(time);
        pressing = type != QEvent::MouseButtonRelease;
        QApplication::sendEvent(view, &event);
        pressing = false;
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, 5000);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5060);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, 5150);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 5210);
    EXPECT_EQ(viewport->editingSlice(), a) << "the second press came 150 ms after the first";
    EXPECT_EQ(stack.undoCount(), 0u) << "two quick clicks commit nothing";

    // Held 400 ms by the events' times: a slow click, which commits the slice's own start.
    viewport->setEditingSlice(nullptr);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 9000);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 9400);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(a->start(), 0);
    EXPECT_EQ(viewport->editingSlice(), nullptr);
}

// An event without a stamp (0: one the program made itself) never brings in another clock: a
// quick click stays quick and moves nothing, a held one is still told by the stamps around it,
// and a press of unknown time completes no double click.
TEST_F(TimelineWidgetTest, EventsWithoutATimeDoNotMakeAQuickClickSlow) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto* view = new TimelineWidget(project, viewport.get(), [](bool) {}, window.get());
    view->resize(800, 300);
    const QPoint onA = at(video, 2000).toPoint();
    struct Event {
        QEvent::Type type;
        int dx;       // from the slice's middle
        quint64 time; // 0: none
    };
    using T = QEvent::Type;
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::size_t steps;
        bool panel; // a double click opened the slice's panel
    };
    const Case cases[] = {
        {"a press without a time", {{T::MouseButtonPress, 0, 0}, {T::MouseButtonRelease, 0, 1060}}, 0, false},
        {"a release without a time", {{T::MouseButtonPress, 0, 5000}, {T::MouseButtonRelease, 0, 0}}, 0, false},
        {"a move and a release without a time",
         {{T::MouseButtonPress, 0, 15000}, {T::MouseMove, 2, 0}, {T::MouseButtonRelease, 2, 0}}, 0, false},
        {"a double click whose first release has no time",
         {{T::MouseButtonPress, 0, 25000}, {T::MouseButtonRelease, 0, 0}, {T::MouseButtonDblClick, 0, 25150},
          {T::MouseButtonRelease, 0, 25210}},
         0, true},
        {"held 400 ms by the stamps, a move between without a time",
         {{T::MouseButtonPress, 0, 35000}, {T::MouseMove, 2, 0}, {T::MouseButtonRelease, 2, 35400}}, 1, false},
        {"a press without a time just after a click is no double click",
         {{T::MouseButtonPress, 0, 0}, {T::MouseButtonRelease, 0, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        stack.clearHistory();
        viewport->setEditingSlice(nullptr);
        for (const Event& e : c.events) {
            const QPoint p = onA + QPoint(e.dx, 0);
            const Qt::MouseButtons held = e.type == T::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
            const Qt::MouseButton button = e.type == T::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(e.type, QPointF(p), QPointF(view->mapToGlobal(p)), button, held, Qt::NoModifier);
            event.setTimestamp(e.time);
            QApplication::sendEvent(view, &event);
        }
        EXPECT_EQ(stack.undoCount(), c.steps) << c.what;
        EXPECT_EQ(a->start(), 0) << c.what;
        EXPECT_EQ(viewport->editingSlice() == a, c.panel) << c.what;
    }
}

TEST_F(TimelineWidgetTest, TheViewTakesItsFourKeysOnceAndLeavesEveryOtherToTheApplication) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at(video, 1000).toPoint());
    project->setPreviewPts(2000);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(widget, &repeated);
    EXPECT_EQ(video->slices.size(), 1u) << "a held key acts once";
    QTest::keyClick(widget, Qt::Key_B);
    EXPECT_EQ(video->slices.size(), 2u);
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(viewport->copiedSlice(), project->selectedSlices().back()) << "Ctrl+C acts like C";
    for (int key : {Qt::Key_Space, Qt::Key_Z, Qt::Key_A}) QTest::keyClick(widget, Qt::Key(key));
    EXPECT_EQ(window->keys, (std::vector<int>{Qt::Key_Control, Qt::Key_Space, Qt::Key_Z, Qt::Key_A}));
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(video->slices.size(), 1u);
    EXPECT_TRUE(video->contains(a.get()));
}

TEST_F(TimelineWidgetTest, TheRightButtonPopsUpTheMenuWhoseItemsRunTheCommands) {
    auto video = track(EditTrackType::video);
    auto a = put(video, 0, 4000);
    auto b = put(video, 4000, 4000);
    const QPoint onA = at(video, 1000).toPoint();
    QTest::mousePress(widget, Qt::RightButton, {}, onA);
    QTest::mouseRelease(widget, Qt::RightButton, {}, onA);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction* action : menu->actions()) {
        labels << action->text();
        EXPECT_EQ(menu->actionGeometry(action).height(), 25);
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(labels, QStringList({"Edit", "Up Level", "Down Level", "copy", "Delete"}));
    EXPECT_TRUE(downs.empty());
    menu->actions().at(3)->trigger();
    EXPECT_EQ(video->slices.size(), 3u);
    EXPECT_EQ(b->start(), 8000);
    menu->close();

    b->setSelected(true);
    a->setSelected(true);
    QTest::mousePress(widget, Qt::RightButton, {}, onA);
    QTest::mouseRelease(widget, Qt::RightButton, {}, onA);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    EXPECT_TRUE(menu->actions().at(3)->isEnabled());
}

TEST_F(TimelineWidgetTest, ResourceDragsAreAcceptedAtThePicturesCornerAndOthersRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mp4");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
    out.close();
    auto clip = std::make_shared<EditMediaData>(EditMaterialType::video, path, MediaInfo(0, 2'000'000, 320, 240, 2, 0));
    ResourceDrag drag(clip, QPoint(20, 10));
    QMimeData text;
    text.setText("clip.mp4");

    EXPECT_FALSE(sendDrag(QEvent::DragEnter, &text, {100, 20}));
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, &drag, {100, 20}));
    EXPECT_TRUE(sendDrag(QEvent::DragMove, &drag, {120, 80}));
    EXPECT_TRUE(sendDrag(QEvent::Drop, &drag, {int(xOf(3000)) + 20, 80}));
    ASSERT_EQ(track(EditTrackType::video)->slices.size(), 1u);
    EXPECT_EQ(track(EditTrackType::video)->slices[0]->start(), frameFloor(px2time(int(xOf(3000)), pps())));


    // A transition drag shows its box; leaving takes it away.
    ResourceDrag transition(std::make_shared<TransitionData>("Banding", "clip_banding", "icon.png"), QPoint(0, 0));
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, &transition, {10, 0}));
    EXPECT_TRUE(sendDrag(QEvent::DragMove, &transition, {10, 0}));
    EXPECT_TRUE(widget->state().tempModel().isDropHighlight);
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget, &leave);
    EXPECT_FALSE(widget->state().tempModel().isDropHighlight);

    // A file gone: the tip opens, and the drop does not wait for it.
    QFile::remove(path);
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, &drag, {400, 20}));
    EXPECT_TRUE(sendDrag(QEvent::Drop, &drag, {400, 20}));
    auto* tip = qobject_cast<MessageDialogView*>(DialogStack::of(window.get()).top());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->messageLabel()->text(), "The file failed to open, please make sure the Video file is valid");
    EXPECT_EQ(track(EditTrackType::video)->slices.size(), 1u);
}

// A dropped video whose material picture does not decode leaves no empty picture behind for the
// run: its slice asks the host like any other video and shows the picture once that decodes.
TEST_F(TimelineWidgetTest, ADroppedVideoWhosePictureDoesNotDecodeShowsTheHostsPicture) {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.mp4");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
    out.close();
    auto clip = std::make_shared<EditMediaData>(EditMaterialType::video, path, MediaInfo(0, 2'000'000, 320, 240, 2, 0));
    clip->thumbnail = QByteArray("not a picture");
    QImage red(32, 18, QImage::Format_RGBA8888);
    red.fill(Qt::red);
    dorv::ThumbnailAnswer answer;
    answer.width = red.width();
    answer.height = red.height();
    answer.stride = int(red.bytesPerLine());
    answer.pixel = QByteArray(reinterpret_cast<const char*>(red.constBits()), red.sizeInBytes());
    EXPECT_CALL(*fake, readThumbnail(path)).WillOnce(::testing::Return(ready(std::optional(answer))));

    ResourceDrag drag(clip, QPoint(20, 10));
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, &drag, {100, 20}));
    EXPECT_TRUE(sendDrag(QEvent::Drop, &drag, {int(xOf(1000)) + 20, 80}));
    ASSERT_EQ(track(EditTrackType::video)->slices.size(), 1u);
    const EditSlice* slice = track(EditTrackType::video)->slices[0].get();
    EXPECT_FALSE(VideoThumbnailManager::imageCache.contains(path)) << "nothing kept of bytes that do not decode";
    const auto shown = [&] {
        widget->repaint();
        const EditSlicePainter* painter = widget->layers().painterOf(slice);
        return painter ? painter->thumbnail() : QImage();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown().isNull(); }, 10000));
    const QImage picture = shown();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
    VideoThumbnailManager::imageCache.remove(path);
}

} // namespace
} // namespace tressel::test
