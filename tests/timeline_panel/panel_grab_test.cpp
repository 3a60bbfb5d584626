// The whole panel drawn offscreen and checked at known pixels: every track kind, an added
// unfolded and an added folded track, a missing file, a transition between two clips and one
// at a single picture's end, a real clip's thumbnail from the host, and a slice dragged to a
// snap guide with its selection frame, the playhead on the ruler and in the view.
#include <QScrollBar>
#include <QTest>

#include "panel_support.h"
#include "support/run_task.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_widget.h"
#include "works_support.h"

namespace tressel::test {
namespace {

bool near(QColor a, QColor b, int tolerance = 14) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool isRed(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

// Pixels of `area` whose grey differs from white by more than 60.
int ink(const QImage& image, const QRect& area) {
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 195) ++inked;
    return inked;
}

class PanelGrab : public PanelTest {
protected:
    TrackViewportModel viewport;
};

TEST_F(PanelGrab, EveryKindOfRowSliceMarkAndGestureShowsAtItsPixels) {
    const QString clipPath = mediaFiles().video;
    const std::optional<MediaInfo> info = runTask(EmbededPlugin::parseMediaInfo(clipPath));
    ASSERT_TRUE(info.has_value());
    const EditTrackPtr addedVideo = addTrack(EditTrackType::video);
    addTrack(EditTrackType::image);
    project->setFolded(EditTrackType::image, true);

    auto v1 = put(project->videoTracks[0], std::make_shared<EditVideoSlice>(4000, info, clipPath, 0));
    auto v2 = put(project->videoTracks[0], std::make_shared<EditVideoSlice>(4000, info, clipPath, 4000));
    transition(3000, 2000, v1, v2);
    video(2000, 4000, false, addedVideo); // missing
    const auto picture = image(0, 3000);
    transition(2000, 1000, picture, nullptr);
    music(1000, 4000);
    recording(0, 2000, true);
    const auto words = text(0, 3000, QStringLiteral("Words"));
    viewport.setAutoAlign(true);

    TrackWidget panel(project, viewport);
    panel.resize(1000, 272);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TimelineWidget* view = panel.timeline();
    ASSERT_EQ(view->geometry(), QRect(128, 40, 872, 220));

    // The text slice pressed and dragged 102 px: 3966 ms, snapped to the first clip's end.
    view->state()._onMouseButtonDown({QPointF(38, 193), QPoint(), Qt::LeftButton, false});
    view->state()._onMouseMove({QPointF(140, 193), QPoint(), Qt::LeftButton, false});
    ASSERT_TRUE(view->state().tempModel().isSnapped);
    ASSERT_EQ(view->state().tempModel().tempPts, 4000);
    ASSERT_EQ(project->previewPts(), 1466); // the press seeked

    // The thumbnail is read by the host when the clip's view is first made.
    QImage shot = panel.grab().toImage();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const EditSlicePainter* painter = view->layers().painterOf(v1.get());
            return painter && painter->thumbnailManager().state() == ThumbnailState::done;
        },
        10000));
    shot = panel.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(1000, 272));
    auto at = [&](int x, int y) { return shot.pixelColor(x, y); };

    // The first clip: its body, its thumbnail box of 45 x 34 four pixels in, its name.
    EXPECT_TRUE(near(at(188, 45), QColor(0x80, 0xB7, 0xFA))) << at(188, 45).name().toStdString();
    int thumbnailBody = 0;
    for (int y = 46; y <= 74; ++y)
        for (int x = 133; x <= 171; ++x) thumbnailBody += near(at(x, y), QColor(0x80, 0xB7, 0xFA)) ? 1 : 0;
    EXPECT_LT(thumbnailBody, 39 * 29 / 4) << "the thumbnail box shows the clip";
    EXPECT_GT(ink(shot, QRect(177, 52, 40, 16)) + 0, 0) << "the name";
    // The transition's two marks meet at the cut as one red band framed white outside.
    for (int x : {215, 229, 231, 240}) EXPECT_TRUE(isRed(at(x, 56))) << x;
    EXPECT_TRUE(near(at(215, 47), Qt::white)) << "top border";
    EXPECT_TRUE(near(at(205, 56), Qt::white)) << "outer left border";
    EXPECT_TRUE(near(at(255, 56), Qt::white)) << "outer right border";
    // The missing clip on the added video row: grey with the notice.
    EXPECT_TRUE(near(at(275, 84), QColor(0xB3, 0xB3, 0xB7))) << at(275, 84).name().toStdString();
    int white = 0;
    for (int y = 88; y <= 106; ++y)
        for (int x = 183; x <= 270; ++x) white += near(at(x, y), Qt::white, 40) ? 1 : 0;
    EXPECT_GT(white, 20) << "File Miss";
    // The picture's one-sided mark is framed on both sides.
    EXPECT_TRUE(isRed(at(192, 128)));
    EXPECT_TRUE(near(at(180, 128), Qt::white));
    EXPECT_TRUE(near(at(203, 128), Qt::white));
    // Music, then the dragged text at its snapped place with its frame, its old place empty.
    EXPECT_TRUE(near(at(240, 150), QColor(0xBC, 0xB3, 0xFC))) << at(240, 150).name().toStdString();
    EXPECT_TRUE(near(at(300, 221), QColor(0x96, 0xC4, 0x72))) << at(300, 221).name().toStdString();
    EXPECT_TRUE(near(at(270, 217), QColor(0xE6, 0x9A, 0x33), 40)) << at(270, 217).name().toStdString();
    EXPECT_TRUE(near(at(150, 240), Qt::white)) << at(150, 240).name().toStdString();
    // The snap guide's dashes at 4 s, over the missing clip: a dash, then a gap.
    const QColor dash = at(230, 102), gap = at(230, 105);
    EXPECT_GT(dash.blue() - dash.red(), 40) << dash.name().toStdString();
    EXPECT_LT(std::abs(gap.blue() - gap.red()), 20) << gap.name().toStdString();
    // The playhead: a red column at 1466 ms in the view, the marker on the ruler.
    EXPECT_TRUE(isRed(at(165, 186)) || isRed(at(166, 186)) || isRed(at(167, 186)));
    EXPECT_TRUE(near(at(165, 30), QColor(0xF5, 0xA6, 0x23), 30)) << at(165, 30).name().toStdString();
    // The ruler's ticks: minor 6 px, major 12 px, every eighth labelled.
    EXPECT_TRUE(near(at(176, 37), QColor(0x9B, 0x9B, 0x9B)));
    EXPECT_TRUE(near(at(560, 30), Qt::white));
    EXPECT_TRUE(near(at(512, 30), QColor(0x9B, 0x9B, 0x9B)));
    EXPECT_GT(ink(shot, QRect(128, 10, 30, 12)), 0) << "00,00";

    // The heads: the main video head's icon, label, plus and down chevron; the added one's
    // minus and no icon; the folded image kind's chevron pointing right, lighter.
    EXPECT_GT(ink(shot, QRect(31, 51, 18, 18)), 20);
    EXPECT_EQ(ink(shot, QRect(31, 88, 18, 18)), 0);
    EXPECT_GT(ink(shot, QRect(60, 52, 40, 16)), 10);
    EXPECT_TRUE(near(at(110, 57), Qt::black, 60));
    EXPECT_TRUE(near(at(106, 60), Qt::black, 60));
    EXPECT_TRUE(near(at(106, 97), Qt::black, 60));
    EXPECT_TRUE(near(at(110, 92), Qt::white));
    auto darkest = [&](const QRect& r) {
        int d = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) d = std::min(d, qGray(shot.pixel(x, y)));
        return d;
    };
    EXPECT_LT(darkest(QRect(9, 61, 5, 5)), 120);
    const int folded = darkest(QRect(9, 128, 4, 6));
    EXPECT_GT(folded, 140);
    EXPECT_LT(folded, 215);
    EXPECT_TRUE(near(at(60, 80), QColor(0xF1, 0xF1, 0xF1), 4)) << "row separator";

    // The release commits the move; the snapped start is kept.
    view->state()._onMouseButtonUp({QPointF(140, 193), QPoint(), Qt::NoButton, false});
    EXPECT_EQ(words->start(), 4000);
}

} // namespace
} // namespace tressel::test
