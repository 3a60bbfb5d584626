// The timeline panel's events on a real project, offscreen: the wheel zooms with Ctrl and
// scrolls without it, the ruler's wheel always zooms, a zoom centres the playhead, the view
// pages to a playhead that left it, a drag of the heads moves the content while a drag in the
// timeline view leaves it still, and the ruler seeks within the project.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "panel_support.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/ruler_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_head_widget.h"
#include "tressel/ui/widget/track/track_widget.h"

namespace tressel::test {
namespace {

class TrackPanel : public PanelTest {
protected:
    // A panel 1000 x 272: the timeline view is 872 wide, the track area 232 high.
    TrackWidget& make() {
        panel = std::make_unique<TrackWidget>(project, viewport);
        panel->resize(1000, 272);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }
    // A project of `ms` made of one probe, which asks no host for frames.
    void length(std::int64_t ms) { put(project->videoTracks[0], probe(EditSliceType::video, 0, ms)); }
    // A wheel notch as the window system delivers it: what the widget leaves goes to its parent.
    static void wheel(QWidget* target, int angle, QPoint at = {5, 5}) {
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);
    }
    int hValue() const { return panel->horizontalBar()->value(); }

    TrackViewportModel viewport;
    std::unique_ptr<TrackWidget> panel;
};

TEST_F(TrackPanel, TheWheelScrollsTheRowsAndZoomsWhileCtrlIsHeld) {
    addTrack(EditTrackType::video);
    addTrack(EditTrackType::video); // content 256 in an area of 232
    TrackWidget& p = make();
    ASSERT_EQ(p.verticalBar()->maximum(), 24);
    wheel(p.timeline(), -120); // a notch towards the user: 50 px down, held at the end
    EXPECT_EQ(viewport.offsetY(), 24);
    wheel(p.heads(), 120);
    EXPECT_EQ(viewport.offsetY(), 0);
    wheel(p.verticalBar(), -120); // the bar scrolls as the area does
    EXPECT_EQ(viewport.offsetY(), 24);
    EXPECT_EQ(viewport.trackScale(), 11);

    viewport.setCtrlPressed(true);
    wheel(p.timeline(), 120);
    EXPECT_EQ(viewport.trackScale(), 12);
    EXPECT_EQ(viewport.offsetY(), 24);
    // At either end the level stays, and the model still notifies.
    viewport.setTrackScale(24);
    QSignalSpy notices(&viewport, &TrackViewportModel::changed);
    wheel(p.timeline(), 120);
    EXPECT_EQ(viewport.trackScale(), 24);
    EXPECT_GE(notices.count(), 1);
    viewport.setTrackScale(0);
    wheel(p.timeline(), -120);
    EXPECT_EQ(viewport.trackScale(), 0);

    // Over the ruler the wheel always zooms.
    viewport.setCtrlPressed(false);
    viewport.setTrackScale(11);
    wheel(p.ruler(), -120);
    EXPECT_EQ(viewport.trackScale(), 10);
    EXPECT_EQ(viewport.offsetY(), 24);
}

TEST_F(TrackPanel, AZoomCentresThePlayheadAndAManualScrollIsNotPulledBack) {
    length(60000);
    project->setPreviewPts(30000);
    TrackWidget& p = make();
    // A panel made while the playhead is away from the start shows it in its middle at once.
    EXPECT_EQ(hValue(), 768 - 436);
    EXPECT_EQ(viewport.offsetX(), 768 - 436);
    viewport.setCtrlPressed(true);
    wheel(p.timeline(), 120); // level 12: 40 px/s, content 2528, range 1656
    ASSERT_DOUBLE_EQ(viewport.pixelsPerSecond(), 40);
    EXPECT_EQ(p.horizontalBar()->maximum(), 1656);
    EXPECT_EQ(hValue(), 1200 - 436);
    EXPECT_EQ(viewport.offsetX(), 1200 - 436);
    p.horizontalBar()->setValue(100);
    EXPECT_EQ(viewport.offsetX(), 100);
    viewport.setOffsetY(0); // a notice without a zoom
    EXPECT_EQ(hValue(), 100);
}

TEST_F(TrackPanel, ThePlayheadOutOfViewPagesToTheLeftEdgeAndStopsAtTheEnd) {
    length(60000); // 1536 + 128 at 25.6 px/s: range 792
    TrackWidget& p = make();
    ASSERT_EQ(p.horizontalBar()->maximum(), 792);
    project->setPreviewPts(20000); // x = 512, in view
    EXPECT_EQ(hValue(), 0);
    project->setPreviewPts(34100); // x = 872.96: just past the right edge
    EXPECT_EQ(hValue(), 792);      // the page would be 873, the range ends at 792
    project->setPreviewPts(10000); // x = 256, left of the view
    EXPECT_EQ(hValue(), 256);
    EXPECT_EQ(viewport.offsetX(), 256);
}

TEST_F(TrackPanel, ADragOfTheHeadsMovesTheContentAndADragInTheTimelineViewDoesNot) {
    // The first scroll after the panel appears is kept, not taken back to centre the playhead.
    length(60000);
    addTrack(EditTrackType::video);
    addTrack(EditTrackType::video);
    TrackWidget& p = make();
    QTest::mousePress(p.heads(), Qt::LeftButton, {}, QPoint(60, 100));
    QTest::mouseMove(p.heads(), QPoint(30, 80));
    QTest::mouseRelease(p.heads(), Qt::LeftButton, {}, QPoint(30, 80));
    EXPECT_EQ(viewport.offsetX(), 30);
    EXPECT_EQ(viewport.offsetY(), 20);
    EXPECT_EQ(stack.undoCount(), 0u); // the release after a drag is not a click

    QTest::mousePress(p.timeline(), Qt::LeftButton, {}, QPoint(600, 200));
    EXPECT_TRUE(p.isTimelinePointerDown());
    QTest::mouseMove(p.timeline(), QPoint(400, 150));
    QTest::mouseRelease(p.timeline(), Qt::LeftButton, {}, QPoint(400, 150));
    EXPECT_FALSE(p.isTimelinePointerDown());
    EXPECT_EQ(viewport.offsetX(), 30);
    EXPECT_EQ(viewport.offsetY(), 20);
}

TEST_F(TrackPanel, TheRulerSeeksWithinTheProjectAndAnEmptyProjectHasOnePixelToScroll) {
    TrackWidget& p = make();
    EXPECT_EQ(p.horizontalBar()->maximum(), 1);
    QTest::mousePress(p.ruler(), Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseMove(p.ruler(), QPoint(320, 20));
    QTest::mouseRelease(p.ruler(), Qt::LeftButton, {}, QPoint(320, 20));
    EXPECT_EQ(project->previewPts(), 0); // nothing to seek in

    length(10000); // 256 px
    QTest::mouseClick(p.ruler(), Qt::LeftButton, {}, QPoint(48, 20));
    EXPECT_EQ(project->previewPts(), 1867);
    QTest::mouseClick(p.ruler(), Qt::LeftButton, {}, QPoint(300, 20)); // past the end
    EXPECT_EQ(project->previewPts(), 1867);
    QTest::mousePress(p.ruler(), Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(p.ruler(), QPoint(300, 20));
    QTest::mouseRelease(p.ruler(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(project->previewPts(), 10000); // a drag past the end lands on it
}

} // namespace
} // namespace tressel::test
