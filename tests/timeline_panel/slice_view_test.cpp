// The layout of one slice view as a table: thumbnail box and its shrinking, no thumbnail or
// text when too narrow, where the name starts by kind, the missing file, and the borders of
// the transition marks.
#include <gtest/gtest.h>

#include "tressel/ui/widget/track/slice_paint_data.h"

namespace tressel::test {
namespace {

SlicePaintData record(PaintType type, std::optional<QString> path = QStringLiteral("/media/a.mp4"),
                      bool exists = true) {
    SlicePaintData data;
    data.paintType = type;
    data.path = std::move(path);
    data.isExists = exists;
    data.color = QColor(0x80, 0xB7, 0xFA);
    data.thumbWidth = 60; // a 16:9 source in a row of 40: 34 x 60
    data.thumbHeight = 34;
    data.name = QStringLiteral("clip");
    return data;
}

TEST(SliceViewLayout, ThumbnailBoxAndTextByKindAndWidth) {
    struct Case {
        const char* name;
        SlicePaintData data;
        double width;
        QRectF thumbBox; // empty: none
        QRectF text;     // empty: none
        bool waveform;
    };
    const double h = 39.2;
    const double boxTop = (h - 34) / 2;
    const std::vector<Case> cases{
        {"VideoWide", record(PaintType::video), 200, QRectF(0, boxTop, 60, 34), QRectF(64, 0, 132, h), true},
        // Narrower than the thumbnail plus 4: the box leaves 4 px of the view.
        {"VideoNarrow", record(PaintType::video), 40, QRectF(0, boxTop, 36, 34), QRectF(40, 0, 0, h), true},
        // 9 px: a 5-px box still shows; 8 px: neither box nor text.
        {"VideoNine", record(PaintType::video), 9, QRectF(0, boxTop, 5, 34), QRectF(9, 0, 0, h), true},
        {"VideoEight", record(PaintType::video), 8, QRectF(), QRectF(), true},
        {"ImageWide", record(PaintType::image), 100, QRectF(0, boxTop, 60, 34), QRectF(64, 0, 32, h), false},
        // Without a path there is no box; a 1-px spacer stands before the name.
        {"ImageNoPath", record(PaintType::image, std::nullopt), 100, QRectF(), QRectF(5, 0, 91, h), false},
        {"Audio", record(PaintType::audio), 100, QRectF(), QRectF(4, 0, 92, h), true},
        {"Text", record(PaintType::unknow, std::nullopt), 100, QRectF(), QRectF(4, 0, 92, h), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SliceViewLayout layout = sliceViewLayout(c.data, c.width, h);
        EXPECT_EQ(layout.body, QRectF(0, 0, c.width, h));
        EXPECT_EQ(layout.bodyColor, c.data.color);
        EXPECT_FALSE(layout.showsMissing);
        EXPECT_EQ(layout.thumbBox, c.thumbBox);
        if (!c.thumbBox.isEmpty()) { EXPECT_EQ(layout.thumbImageLeft, 4); }
        EXPECT_EQ(layout.textRect, c.text);
        EXPECT_EQ(layout.waveformLayer, c.waveform);
    }
}

TEST(SliceViewLayout, AMissingFileShowsGreyWithTheNoticeAndNothingElse) {
    SlicePaintData data = record(PaintType::video, QStringLiteral("/gone.mp4"), false);
    data.transitionRects.push_back({QRectF(80, 7, 20, 17), MarkAlignment::centerRight, false});
    const SliceViewLayout wide = sliceViewLayout(data, 100, 39.2);
    EXPECT_EQ(wide.bodyColor, QColor(0xB3, 0xB3, 0xB7));
    EXPECT_TRUE(wide.showsMissing);
    EXPECT_EQ(wide.textRect, QRectF(4, 0, 92, 39.2));
    EXPECT_TRUE(wide.thumbBox.isEmpty());
    EXPECT_TRUE(wide.marks.empty());
    EXPECT_FALSE(wide.waveformLayer);
    const SliceViewLayout narrow = sliceViewLayout(data, 8, 39.2);
    EXPECT_FALSE(narrow.showsMissing);
    EXPECT_TRUE(narrow.textRect.isEmpty());
}

TEST(SliceViewLayout, MarksAtACutLeaveTheirFacingSidesOpen) {
    struct Case {
        MarkAlignment alignment;
        bool oneSided;
        bool left, right;
    };
    for (const Case& c : {Case{MarkAlignment::centerRight, false, true, false}, // end of the left clip
                          Case{MarkAlignment::centerLeft, false, false, true},  // start of the right clip
                          Case{MarkAlignment::centerRight, true, true, true},   // one-sided: framed all round
                          Case{MarkAlignment::centerLeft, true, true, true}}) {
        SlicePaintData data = record(PaintType::video);
        data.transitionRects.push_back({QRectF(70, 7, 30, 17), c.alignment, c.oneSided});
        const SliceViewLayout layout = sliceViewLayout(data, 100, 39.2);
        ASSERT_EQ(layout.marks.size(), 1u);
        EXPECT_EQ(layout.marks[0].rect, QRectF(70, 7, 30, 17));
        EXPECT_EQ(layout.marks[0].leftBorder, c.left);
        EXPECT_EQ(layout.marks[0].rightBorder, c.right);
    }
}

} // namespace
} // namespace tressel::test
