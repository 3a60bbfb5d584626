// The timeline view's painting data as tables over a real project: the records by slice kind
// (colours, hover, thumbnail sizes, presence, names), a gesture drawn from the temporary model
// (the dragged slice, a group move floored to the grid, a trim of the start, transition-drag
// highlights), culling and the selected slices last, the transition marks, and the overlay.
#include <QImage>
#include <QPainter>

#include "panel_support.h"
#include "tressel/ui/widget/track/timeline_layers.h"
#include "tressel/ui/widget/track/timeline_paint_records.h"

namespace tressel::test {
namespace {

const QColor kVideo(0x80, 0xB7, 0xFA), kVideoHover(0x62, 0xA4, 0xF3);
const QColor kSound(0xBC, 0xB3, 0xFC), kSoundHover(0x9E, 0x90, 0xFA);
const QColor kText(0x96, 0xC4, 0x72), kTextHover(0x6E, 0xB3, 0x36);

class PaintRecords : public PanelTest {
protected:
    TimelinePaintContext context() const { return {*project, temp, touchMode, offsetX, offsetY, 25.6}; }
    std::vector<SlicePaintData> records(bool selected = false, QSizeF size = {1000, 300}) const {
        return _getPainterList(context(), size, selected);
    }
    const SlicePaintData* recordOf(const std::vector<SlicePaintData>& list, const EditSlicePtr& slice) const {
        for (const auto& r : list)
            if (r.slice == slice.get()) return &r;
        return nullptr;
    }

    TempEditModel temp;
    TouchMode touchMode = TouchMode::none;
    double offsetX = 0;
    double offsetY = 0;
};

TEST_F(PaintRecords, EachKindGetsItsColourThumbnailPresenceAndName) {
    const auto clip = video(1000, 3000);
    clip->setOffset(500);
    const auto gone = video(5000, 1000, false);
    const auto picture = image(0, 2000);
    const auto star = sticker(6000, 1000, QStringLiteral("star"));
    const auto song = music(0, 1000);
    const auto recorded = recording(0, 1000, true);
    const auto words = text(0, 1000, QStringLiteral("Hello"));
    struct Expected {
        EditSlicePtr slice;
        PaintType type;
        bool exists;
        QString name;
        bool hasPath, hasInfo;
        int thumbWidth, thumbHeight;
        QColor colour;
        QRectF rect;
    };
    const std::vector<Expected> table{
        {clip, PaintType::video, true, "clip.mp4", true, true, 60, 34, kVideo, QRectF(QPointF(25.6, 0.4), QPointF(102.4, 39.6))},
        {gone, PaintType::video, false, "clip.mp4", true, false, 0, 0, kVideo, QRectF(QPointF(128, 0.4), QPointF(153.6, 39.6))},
        {picture, PaintType::image, true, "", true, false, 37, 28, kVideo, QRectF(QPointF(0, 40.4), QPointF(51.2, 73.6))},
        {star, PaintType::unknow, true, "star", false, false, 0, 0, kVideo, QRectF(QPointF(153.6, 40.4), QPointF(179.2, 73.6))},
        {song, PaintType::audio, true, "", true, true, 0, 0, kSound, QRectF(QPointF(0, 74.4), QPointF(25.6, 107.6))},
        {recorded, PaintType::audio, true, "voice.wav", true, false, 0, 0, kSound, QRectF(QPointF(0, 108.4), QPointF(25.6, 141.6))},
        {words, PaintType::unknow, true, "Hello", false, false, 0, 0, kText, QRectF(QPointF(0, 142.4), QPointF(25.6, 175.6))},
    };
    const auto list = records();
    ASSERT_EQ(list.size(), table.size());
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name.toStdString() + " " + std::to_string(int(e.type)));
        const SlicePaintData* r = recordOf(list, e.slice);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->paintType, e.type);
        EXPECT_EQ(r->isExists, e.exists);
        EXPECT_EQ(r->name, e.slice->type() == EditSliceType::text ? e.name : e.slice->name());
        EXPECT_EQ(r->path.has_value(), e.hasPath);
        EXPECT_EQ(r->mediaInfo.has_value(), e.hasInfo);
        EXPECT_EQ(r->thumbWidth, e.thumbWidth);
        EXPECT_EQ(r->thumbHeight, e.thumbHeight);
        EXPECT_EQ(r->color, e.colour);
        EXPECT_EQ(r->rect, e.rect);
        EXPECT_EQ(r->duration, e.slice->duration());
    }
    EXPECT_EQ(recordOf(list, clip)->sourceOffset, 500);
    EXPECT_EQ(recordOf(list, star)->sourceOffset, 0); // only video and sound show their source offset
    // A recording that stopped without a readable file is missing; a music file without
    // media information too.
    recorded->setRecording(false);
    song->setMediaInfo(std::nullopt);
    EXPECT_FALSE(recordOf(records(), recorded)->isExists);
    EXPECT_FALSE(recordOf(records(), song)->isExists);
    // Under the mouse.
    clip->setHovered(true);
    song->setHovered(true);
    words->setHovered(true);
    const auto hovered = records();
    EXPECT_EQ(recordOf(hovered, clip)->color, kVideoHover);
    EXPECT_EQ(recordOf(hovered, song)->color, kSoundHover);
    EXPECT_EQ(recordOf(hovered, words)->color, kTextHover);
}

TEST_F(PaintRecords, AGestureIsDrawnFromTheTemporaryModelWhileTheProjectStaysPut) {
    const auto clip = video(1000, 3000);
    clip->setOffset(500);
    const auto picture = image(0, 2000);
    const auto other = image(4000, 1000);
    // The dragged slice at its temporary start and length, one row down.
    temp.isEditing = true;
    temp.editSlice = clip;
    temp.tempPts = 2000;
    temp.tempDuration = 1500;
    temp.tempOffsetY = 34;
    touchMode = TouchMode::center;
    const std::vector<SlicePaintData> shown = records(); // the record below points into it
    const SlicePaintData* moved = recordOf(shown, clip);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->rect, QRectF(QPointF(51.2, 34.4), QPointF(89.6, 73.6)));
    EXPECT_EQ(moved->duration, 1500);
    EXPECT_EQ(moved->sourceOffset, 500);
    EXPECT_EQ(clip->start(), 1000);
    // A trim of the start shows the source from further in.
    touchMode = TouchMode::left;
    temp.tempOffsetY = 0;
    EXPECT_EQ(recordOf(records(), clip)->sourceOffset, 1500);

    // A group move: the selected slices at their offset floored to the grid, never before 0.
    temp = TempEditModel();
    touchMode = TouchMode::center;
    clip->setSelected(true);
    picture->setSelected(true);
    temp.isGroupMoving = true;
    temp.groupOffsetX = 30; // 1171 ms: 1000 + 1171 floors to 2166
    const auto selected = records(true);
    EXPECT_DOUBLE_EQ(recordOf(selected, clip)->rect.left(), 2166 * 0.0256);
    EXPECT_DOUBLE_EQ(recordOf(selected, clip)->rect.width(), 3000 * 0.0256);
    EXPECT_DOUBLE_EQ(recordOf(selected, picture)->rect.left(), 1166 * 0.0256);
    temp.groupOffsetX = -30;
    EXPECT_DOUBLE_EQ(recordOf(records(true), picture)->rect.left(), 0); // not before 0
    EXPECT_DOUBLE_EQ(recordOf(records(false), other)->rect.left(), 4000 * 0.0256); // unselected stays

    // A transition drag paints the highlighted slices in their colours, only while it hovers.
    temp = TempEditModel();
    temp.highlights.push_back({other, project->imageTracks[0], QColor(0x34, 0xFF, 0x63)});
    EXPECT_EQ(recordOf(records(), other)->color, kVideo);
    temp.isDropHighlight = true;
    EXPECT_EQ(recordOf(records(), other)->color, QColor(0x34, 0xFF, 0x63));
}

TEST_F(PaintRecords, OnlyVisibleSlicesGetRecordsAndTheSelectedArePaintedLast) {
    const auto left = video(0, 1000);        // 0 .. 25.6
    const auto middle = video(20000, 1000);  // 512 .. 537.6
    const auto right = video(50000, 1000);   // 1280 ..
    const auto below = text(20000, 1000, QStringLiteral("t"));
    offsetX = 24;
    auto names = [&](const std::vector<SlicePaintData>& list) {
        std::vector<const EditSlice*> out;
        for (const auto& r : list) out.push_back(r.slice);
        return out;
    };
    EXPECT_EQ(names(records(false, {1000, 300})), (std::vector<const EditSlice*>{left.get(), middle.get(), below.get()}));
    offsetX = 25.6 - 0.9; // right edge at 0.9: culled
    EXPECT_EQ(names(records(false, {1000, 300})), (std::vector<const EditSlice*>{middle.get(), below.get()}));
    offsetX = 0;
    EXPECT_EQ(names(records(false, {511, 300})), (std::vector<const EditSlice*>{left.get()})); // text row too
    EXPECT_EQ(names(records(false, {1000, 142})), (std::vector<const EditSlice*>{left.get(), middle.get()}));
    offsetY = 39; // the video row's bottom at 0.6: culled
    EXPECT_EQ(names(records(false, {1000, 300})), (std::vector<const EditSlice*>{below.get()}));
    offsetY = 0;

    // Selected slices form their own list, painted after the others.
    left->setSelected(true);
    EXPECT_EQ(names(records(true)), (std::vector<const EditSlice*>{left.get()}));
    TimelineLayers layers({});
    layers.rebuild(context(), {1000, 300});
    ASSERT_EQ(layers.painters().size(), 3u);
    EXPECT_EQ(layers.painters().back()->paintData().slice, left.get());
    const EditSlicePainter* kept = layers.painterOf(middle.get());
    ASSERT_NE(kept, nullptr);
    // A painter stays while its slice is visible and goes with it.
    offsetX = 30;
    layers.rebuild(context(), {1000, 300});
    EXPECT_EQ(layers.painterOf(middle.get()), kept);
    EXPECT_EQ(layers.painterOf(left.get()), nullptr);
    EXPECT_EQ(layers.painterOf(right.get()), nullptr);
}

TEST_F(PaintRecords, TransitionsMarkBothSidesOfACutAndOneSideOfASingleSlice) {
    const auto a = video(0, 3000);
    const auto b = video(3000, 3000);
    const auto c = video(8000, 3000);
    const auto d = image(0, 4000);
    const auto e = text(0, 4000, QStringLiteral("no marks on text rows"));
    transition(2000, 2000, a, b);      // 1 s into each
    transition(9000, 2000, c, nullptr); // at c's end
    transition(0, 1500, nullptr, d);    // at d's start
    auto marks = [&](const EditSlicePtr& slice) { return recordOf(records(), slice)->transitionRects; };
    // Rows of 40: the marks span 7 .. 24 (k = 13); rows of 34: 7 .. 21 (k = 10).
    struct Case {
        const char* name;
        EditSlicePtr slice;
        QRectF rect;
        MarkAlignment alignment;
        bool oneSided;
    };
    for (const Case& c : {
             Case{"left of the cut", a, QRectF(QPointF(76.8 - 25.6, 7), QPointF(76.8, 24)), MarkAlignment::centerRight, false},
             Case{"right of the cut", b, QRectF(QPointF(0, 7), QPointF(25.6, 24)), MarkAlignment::centerLeft, false},
             Case{"at an end", c, QRectF(QPointF(76.8 - 51.2, 7), QPointF(76.8, 24)), MarkAlignment::centerRight, true},
             Case{"at a start", d, QRectF(QPointF(0, 7), QPointF(38.4, 21)), MarkAlignment::centerLeft, true},
         }) {
        SCOPED_TRACE(c.name);
        const auto m = marks(c.slice);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].rect, c.rect);
        EXPECT_EQ(m[0].alignment, c.alignment);
        EXPECT_EQ(m[0].isOneSided, c.oneSided);
    }
    EXPECT_TRUE(marks(e).empty());
}

TEST_F(PaintRecords, TheOverlayFramesSelectedSlicesAndShowsBandDropBoxPlayheadAndSnapGuide) {
    // A probe stands in for the video: setting the play position asks it for no host decoder.
    const auto clip = put(project->videoTracks[0], probe(EditSliceType::video, 1000, 3000));
    const auto words = text(0, 1000, QStringLiteral("t"));
    const QSizeF size(1000, 100);
    // Nothing to show: no frame, and no play position line at 0.
    TimelineOverlay overlay = timelineOverlay(context(), size);
    EXPECT_TRUE(overlay.frames.empty());
    EXPECT_FALSE(overlay.playheadX.has_value());
    EXPECT_FALSE(overlay.rubberBand || overlay.dropBox);
    EXPECT_TRUE(overlay.snapDashes.empty());

    clip->setSelected(true);
    words->setSelected(true); // its row (top 142) lies below the view
    project->setPreviewPts(2000);
    temp.isSelecting = true;
    temp.selectStart = QPointF(300, 80);
    temp.selectEnd = QPointF(200, 10);
    temp.isDropHighlight = true;
    temp.dropBoxOrigin = QPointF(40, 57);
    temp.isEditing = true;
    temp.editSlice = clip;
    temp.tempPts = 1000;
    temp.tempDuration = 3000;
    temp.snapPts = 4000;
    overlay = timelineOverlay(context(), size);
    ASSERT_EQ(overlay.frames.size(), 1u);
    EXPECT_EQ(overlay.frames[0].frame, QRectF(QPointF(26.6, 1.3), QPointF(101.4, 38.7)));
    EXPECT_EQ(overlay.frames[0].leftHandle, QPointF(25.6, 21.3));
    EXPECT_EQ(overlay.frames[0].rightHandle, QPointF(102.4, 21.3));
    EXPECT_EQ(overlay.rubberBand, QRectF(200, 10, 100, 70));
    EXPECT_EQ(overlay.dropBox, QRectF(40, 57, 51.2, 17));
    EXPECT_EQ(overlay.playheadX, 51.2);
    EXPECT_TRUE(overlay.snapDashes.empty()); // not snapped
    temp.isSnapped = true;
    overlay = timelineOverlay(context(), QSizeF(1000, 100));
    ASSERT_EQ(overlay.snapDashes.size(), 16u); // floor(100 / 6)
    EXPECT_EQ(overlay.snapDashes.front(), QLineF(102.4, 0, 102.4, 4));
    EXPECT_EQ(overlay.snapDashes.back(), QLineF(102.4, 90, 102.4, 94));
    EXPECT_EQ(timelineOverlay(context(), QSizeF(1000, 99)).snapDashes.size(), 16u);
    overlay = timelineOverlay(context(), QSizeF(1000, 14));
    ASSERT_EQ(overlay.snapDashes.size(), 2u);
    EXPECT_EQ(overlay.snapDashes.back(), QLineF(102.4, 6, 102.4, 10));
    temp.isEditing = false;
    EXPECT_TRUE(timelineOverlay(context(), size).snapDashes.empty());
}

} // namespace
} // namespace tressel::test
