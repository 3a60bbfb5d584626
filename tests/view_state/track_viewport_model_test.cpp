// The timeline's zoom: tick spacing and scale at the levels the ruler uses.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tressel/ui/view_model/track_viewport_model.h"

using tressel::TrackViewportModel;

namespace {

struct ZoomCase {
    double scale;
    double framesPerMinorTick;
    double pixelsPerMinorTick;
    int minorTicksPerMajor;
    double pixelsPerSecond;
};

// Up to scale 21 the spacing follows the remainder of the whole scale divided by three: 0 gives
// 40, 1 gives 32 and 2 gives 48, so 12, 13 and 14 give 40, 32 and 48. Scales 22 to 24 leave that
// cycle and stay at 48.
const ZoomCase kZoomCases[] = {
    {11, 56.25, 48, 8, 25.6},                       // level 6, the default
    {12, 30, 40, 5, 40},                            // level 5 at spacing 40
    {13, 30, 32, 5, 32},                            // level 5 at spacing 32
    {14, 11.25, 48, 8, 128},                        // level 4
    {0, 67500, 40, 8, 40.0 * 30 / (540000.0 / 8)}, // level 15, the widest view
    {22, 1, 48, 5, 1440},                           // above the last bound: level 0, spacing 48
    {23, 1, 48, 5, 1440},
    {24, 1, 48, 5, 1440},
    {21, 2, 40, 5, 600},                            // the last bound itself: level 1
    {4.5, 2250, 32, 8, 32.0 * 30 / 2250},           // whole 4 for the spacing, bound 5 for the level
    {5, 2250, 48, 8, 48.0 * 30 / 2250},
    {0.5, 40500, 40, 8, 40.0 * 30 / 40500},         // level 14
};

} // namespace

TEST(TrackViewportModel, ScaleChangeGivesTheTicksOfEachLevel) {
    for (const ZoomCase& c : kZoomCases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        // A new model for each row, so no figure can be left over from the row before.
        TrackViewportModel model;
        model.scaleChange(c.scale);
        EXPECT_DOUBLE_EQ(model.framesPerMinorTick(), c.framesPerMinorTick);
        EXPECT_DOUBLE_EQ(model.pixelsPerMinorTick(), c.pixelsPerMinorTick);
        EXPECT_EQ(model.minorTicksPerMajor(), c.minorTicksPerMajor);
        EXPECT_DOUBLE_EQ(model.pixelsPerSecond(), c.pixelsPerSecond);
    }
}

TEST(TrackViewportModel, FractionalScaleGivesTheRoundedFigure) {
    TrackViewportModel model;
    model.scaleChange(4.5);
    // 32 * 30 / 2250 is 0.42666..., and the tolerance is half a unit of the fourth decimal, so the
    // figure has to round to 0.4267.
    EXPECT_NEAR(model.pixelsPerSecond(), 0.4267, 0.00005);
}

TEST(TrackViewportModel, StartsAtLevelElevenWithNothingSelected) {
    TrackViewportModel model;
    EXPECT_EQ(model.trackScale(), 11);
    // These are the figures of the table's first row, present before any call to scaleChange.
    EXPECT_DOUBLE_EQ(model.pixelsPerSecond(), 25.6);
    EXPECT_DOUBLE_EQ(model.framesPerMinorTick(), 56.25);
    EXPECT_DOUBLE_EQ(model.pixelsPerMinorTick(), 48);
    EXPECT_EQ(model.minorTicksPerMajor(), 8);
    EXPECT_EQ(model.offsetX(), 0);
    EXPECT_EQ(model.offsetY(), 0);
    EXPECT_FALSE(model.autoAlign());
    EXPECT_FALSE(model.ctrlPressed());
    EXPECT_FALSE(model.showWaveform());
    EXPECT_EQ(model.editingSlice(), nullptr);
    EXPECT_EQ(model.copiedSlice(), nullptr);
}

TEST(TrackViewportModel, ScaleChangeNeitherStoresNorNotifiesButTheSetterDoesBoth) {
    TrackViewportModel model;
    QSignalSpy spy(&model, &TrackViewportModel::changed);

    model.scaleChange(14);
    // After a bare scaleChange the stored level and the figures disagree: the level still reads 11
    // while the pixels per second are those of 14. Code that needs both in step, and the views
    // told, has to use setTrackScale.
    EXPECT_EQ(model.trackScale(), 11);
    EXPECT_DOUBLE_EQ(model.pixelsPerSecond(), 128);
    EXPECT_EQ(spy.count(), 0);

    model.setTrackScale(12);
    EXPECT_EQ(model.trackScale(), 12);
    EXPECT_DOUBLE_EQ(model.pixelsPerSecond(), 40);
    EXPECT_EQ(spy.count(), 1);
}

TEST(TrackViewportModel, NotifyingSettersAndPlainFields) {
    TrackViewportModel model;
    QSignalSpy spy(&model, &TrackViewportModel::changed);

    model.setOffsetX(120.5);
    model.setOffsetY(30);
    // The editing slice is already null, so this shows that the setter notifies even when the
    // value stays the same.
    model.setEditingSlice(nullptr);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(model.offsetX(), 120.5);
    EXPECT_EQ(model.offsetY(), 30);

    model.setAutoAlign(true);
    model.setCtrlPressed(true);
    model.setShowWaveform(true);
    model.setCopiedSlice(nullptr);
    EXPECT_EQ(spy.count(), 3) << "plain fields leave notifying to their writers";
    EXPECT_TRUE(model.autoAlign());
    EXPECT_TRUE(model.ctrlPressed());
    EXPECT_TRUE(model.showWaveform());

    // Whoever writes the plain fields calls this once afterwards, so several changes can share one
    // notice.
    model.notifyListeners();
    EXPECT_EQ(spy.count(), 4);
}
