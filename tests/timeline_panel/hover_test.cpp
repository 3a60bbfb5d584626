// A hover over the panel through the window's own mouse moves: the slice under the pointer and
// the chevron light up and go out again, while the timeline's layers stay as they were built and
// the project's timeline notice, which rebuilds every view of the panel and recomputes the
// content size, is never sent.
#include <QSignalSpy>
#include <QTest>

#include "panel_support.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_paint_records.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_head_widget.h"
#include "tressel/ui/widget/track/track_widget.h"

namespace tressel::test {
namespace {

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// Pixels of `image` within `area` of about `colour`.
int pixelsOf(const QImage& image, QRect area, QColor colour) {
    int found = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour)) ++found;
    return found;
}

class PanelHover : public PanelTest {
protected:
    TrackViewportModel viewport;
};

TEST_F(PanelHover, AHoverRepaintsWhatItLightsWithoutRebuildingTheLayersOrTheContentSize) {
    const auto first = text(0, 3000, QStringLiteral("A"));
    const auto second = text(4000, 3000, QStringLiteral("B"));
    addTrack(EditTrackType::video); // so that the main video row has a chevron
    project->setPreviewPts(2000); // the play-head line crosses the first slice
    TrackWidget panel(project, viewport);
    panel.resize(1000, 272);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TimelineWidget* view = panel.timeline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->layers().painterOf(second.get()) && !view->layers().isStale(); }, 5000));
    const std::uint64_t built = view->layers().rebuildCount();
    QSignalSpy notices(&project->timelineNotifier, &TrackUpdateNotifier::changed);

    const QRect firstRect = view->layers().painterOf(first.get())->paintData().rect.toAlignedRect();
    const QRect secondRect = view->layers().painterOf(second.get())->paintData().rect.toAlignedRect();
    // The right half of a body: no name there.
    auto body = [](QRect r) { return QRect(r.center().x(), r.top() + 4, r.width() / 2 - 4, r.height() - 8); };
    const QColor plain = sliceColor(*first);
    // What the view draws of `area` when only that area is asked for, as a hover's repaint asks.
    auto drawn = [&](QRect area) {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view->render(&image, area.topLeft(), QRegion(area));
        return image;
    };

    QTest::mouseMove(view, firstRect.center());
    ASSERT_TRUE(first->hovered());
    const QColor lit = sliceColor(*first);
    ASSERT_NE(lit, plain);
    QImage image = drawn(firstRect.adjusted(-2, -2, 2, 2));
    EXPECT_GT(pixelsOf(image, body(firstRect), lit), body(firstRect).width() * body(firstRect).height() / 2);
    const int playhead = view->layers().overlay().playheadX ? int(*view->layers().overlay().playheadX) : -1;
    ASSERT_GE(playhead, firstRect.left());
    EXPECT_GT(pixelsOf(image, QRect(playhead, firstRect.top(), 1, firstRect.height()), Qt::red), 0)
        << "the play-head line stays over the repainted slice";
    QTest::mouseMove(view, firstRect.center() + QPoint(5, 0)); // within the same slice
    QTest::mouseMove(view, secondRect.center());
    EXPECT_FALSE(first->hovered());
    EXPECT_TRUE(second->hovered());
    image = drawn(firstRect.adjusted(-2, -2, 2, 2).united(secondRect.adjusted(-2, -2, 2, 2)));
    EXPECT_GT(pixelsOf(image, body(secondRect), lit), body(secondRect).width() * body(secondRect).height() / 2);
    EXPECT_EQ(pixelsOf(image, body(firstRect), lit), 0);
    EXPECT_GT(pixelsOf(image, body(firstRect), plain), 0);
    // The whole view drawn afresh agrees with what the partial repaint drew.
    EXPECT_EQ(view->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(secondRect),
              image.convertToFormat(QImage::Format_RGB32).copy(secondRect));

    QTest::mouseMove(panel.heads(), QPoint(10, 22)); // the main video row's chevron
    EXPECT_FALSE(second->hovered()) << "leaving the view ends its hover";
    EXPECT_TRUE(project->videoTracks[0]->hovered);
    const QColor chevronLit(0x55, 0xD3, 0xF9);
    EXPECT_GT(pixelsOf(panel.heads()->grab().toImage(), QRect(0, 0, 40, 40), chevronLit), 0);
    QTest::mouseMove(panel.heads(), QPoint(80, 22));
    EXPECT_FALSE(project->videoTracks[0]->hovered);
    EXPECT_EQ(pixelsOf(panel.heads()->grab().toImage(), QRect(0, 0, 40, 40), chevronLit), 0);

    QApplication::processEvents();
    EXPECT_EQ(view->layers().rebuildCount(), built) << "a hover rebuilt the layers";
    EXPECT_EQ(notices.count(), 0) << "a hover notified the whole timeline (every layer and the content size)";
}

} // namespace
} // namespace tressel::test
