// The track heads: their layout and hit areas as tables, and their clicks on a real project:
// plus on a folded kind unfolds and adds (one undo step), minus on an added video track takes
// the transitions at its slices along in the same step (undone exactly), the chevron folds
// outside the history, and the hover marks the chevron's track.
#include <QSignalSpy>
#include <QTest>

#include "panel_support.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/track_head_widget.h"

namespace tressel::test {
namespace {

class TrackHeads : public PanelTest {
protected:
    std::unique_ptr<TrackHeadWidget> makeHeads() {
        auto heads = std::make_unique<TrackHeadWidget>(project, viewport);
        heads->resize(128, 300);
        heads->show();
        return heads;
    }
    TrackViewportModel viewport;
};

TEST_F(TrackHeads, RowsStandBesideTheTimelineRowsAndOnlyAMainTrackWithAddedOnesHasAChevron) {
    struct Row {
        double bottom, middle;
        bool isMain, chevron;
    };
    auto check = [&](double offsetY, std::vector<Row> expected) {
        const auto rows = headRows(*project, offsetY);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(rows[i].bottom, expected[i].bottom);
            EXPECT_DOUBLE_EQ(rows[i].middle, expected[i].middle);
            EXPECT_EQ(rows[i].isMain, expected[i].isMain);
            EXPECT_EQ(rows[i].showsChevron, expected[i].chevron);
        }
    };
    check(0, {{40, 20, true, false}, {74, 57, true, false}, {108, 91, true, false}, {142, 125, true, false},
              {176, 159, true, false}});
    addTrack(EditTrackType::video);
    addTrack(EditTrackType::text);
    check(10, {{30, 10, true, true}, {64, 47, false, false}, {98, 81, true, false}, {132, 115, true, false},
               {166, 149, true, false}, {200, 183, true, true}, {230, 215, false, false}});
    project->setFolded(EditTrackType::video, true);
    const auto folded = headRows(*project, 0);
    ASSERT_EQ(folded.size(), 6u);
    EXPECT_TRUE(folded[0].showsChevron);
    EXPECT_TRUE(folded[0].folded);
    EXPECT_EQ(chevronPoints(folded[0])[1], QPointF(12, 20)); // pointing right
    EXPECT_EQ(chevronPoints(headRows(*project, 0)[4])[1], QPointF(11, 163)); // text shown: down
}

TEST_F(TrackHeads, ButtonsAnswerFromTwentyAboveToTenBelowTheMiddleAndChevronsTwelveEitherSide) {
    addTrack(EditTrackType::video); // rows: main video middle 20, added video middle 57, image 91
    const auto rows = headRows(*project, 0);
    const EditTrackPtr main = project->videoTracks[0], added = project->videoTracks[1];
    struct Case {
        QPointF p;
        EditTrackPtr track; // null: no hit
        HeadControl control;
    };
    const std::vector<Case> cases{
        {{118, 5}, main, HeadControl::button},     // 15 above the middle, at w - 10
        {{118, 35}, nullptr, HeadControl::button}, // 15 below: outside, and short of the next row's area
        {{118, 42}, added, HeadControl::button},   // 15 above the next row's middle
        {{118, 0}, main, HeadControl::button},
        {{118, 29.9}, main, HeadControl::button},
        {{98, 20}, main, HeadControl::button},
        {{97.9, 20}, nullptr, HeadControl::button},
        {{127.9, 20}, main, HeadControl::button},
        {{128, 20}, nullptr, HeadControl::button},
        {{0, 8}, main, HeadControl::chevron},
        {{19.9, 31.9}, main, HeadControl::chevron},
        {{20, 20}, nullptr, HeadControl::chevron},
        {{10, 32}, nullptr, HeadControl::chevron},
        {{10, 57}, nullptr, HeadControl::chevron}, // added tracks have none
        {{10, 91}, nullptr, HeadControl::chevron}, // nor a kind without added tracks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        const auto hit = _findTrackAtPos(rows, 128, c.p);
        ASSERT_EQ(hit.has_value(), c.track != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit->track, c.track);
        EXPECT_EQ(hit->control, c.control);
    }
    EXPECT_EQ(buttonBars(rows[0], 128).size(), 2u); // plus
    EXPECT_EQ(buttonBars(rows[1], 128).size(), 1u); // minus
    EXPECT_EQ(buttonBars(rows[1], 128)[0], QRectF(QPointF(104, 57), QPointF(116, 58.6)));
}

TEST_F(TrackHeads, PlusOnAFoldedKindUnfoldsItAndAddsATrackInOneUndoStep) {
    addTrack(EditTrackType::video);
    project->setFolded(EditTrackType::video, true);
    auto heads = makeHeads();
    QSignalSpy timeline(&project->timelineNotifier, &TrackUpdateNotifier::changed);
    QTest::mouseClick(heads.get(), Qt::LeftButton, {}, QPoint(118, 14));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->videoTracks.size() == 3; }, 5000));
    EXPECT_FALSE(project->isFolded(EditTrackType::video));
    EXPECT_FALSE(project->videoTracks[2]->isMain);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_GE(timeline.count(), 1);
    EXPECT_CONSISTENT(project);
    stack.undo();
    EXPECT_EQ(project->videoTracks.size(), 2u);
    EXPECT_CONSISTENT(project);
}

TEST_F(TrackHeads, MinusRemovesAnAddedVideoTrackWithTheTransitionsAtItsSlices) {
    const EditTrackPtr added = addTrack(EditTrackType::video);
    // A transition on the main track comes first in the project's list and stays.
    const auto kept = video(0, 3000);
    transition(1000, 2000, kept, nullptr);
    const auto a = probe(EditSliceType::video, 0, 3000);
    const auto b = probe(EditSliceType::video, 3000, 3000);
    put(added, a);
    put(added, b);
    const auto between = transition(2000, 2000, a, b);
    const auto atEnd = transition(4000, 2000, b, nullptr);
    ASSERT_EQ(project->transitions.size(), 3u);
    EXPECT_CONSISTENT(project);

    // The records alone: executed, undone and redone exactly.
    const ChangeList records = TrackHeadWidget::_removeTrackChanges(*project, added);
    EXPECT_EQ(records.size(), 3u); // each transition once, then the track
    checkGroup(records);
    stack.undo();
    stack.clearHistory();

    // The click: one undo step that leaves no transition without its row.
    auto heads = makeHeads();
    QTest::mouseClick(heads.get(), Qt::LeftButton, {}, QPoint(118, 51));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->videoTracks.size() == 1; }, 5000));
    ASSERT_EQ(project->transitions.size(), 1u);
    EXPECT_EQ(project->transitions[0]->leftSlice(), kept);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_CONSISTENT(project);
    stack.undo();
    EXPECT_EQ(project->videoTracks.size(), 2u);
    EXPECT_EQ(project->transitions, (std::vector<EditTransitionSlicePtr>{project->transitions[0], between, atEnd}));
    EXPECT_EQ(between->leftSlice(), a);
    EXPECT_EQ(between->rightSlice(), b);
    EXPECT_CONSISTENT(project);
}

TEST_F(TrackHeads, TheChevronFoldsAndUnfoldsOutsideTheHistoryAndLightsUpUnderThePointer) {
    addTrack(EditTrackType::video);
    auto heads = makeHeads();
    QTest::mouseClick(heads.get(), Qt::LeftButton, {}, QPoint(10, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->isFolded(EditTrackType::video); }, 5000));
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_EQ(headRows(*project, 0).size(), 5u); // the added row is gone from the heads
    QTest::mouseClick(heads.get(), Qt::LeftButton, {}, QPoint(10, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !project->isFolded(EditTrackType::video); }, 5000));
    EXPECT_EQ(stack.undoCount(), 0u);

    QSignalSpy timeline(&project->timelineNotifier, &TrackUpdateNotifier::changed);
    heads->_onHover(QPointF(10, 22));
    EXPECT_EQ(heads->hoveredTrack(), project->videoTracks[0]);
    EXPECT_TRUE(project->videoTracks[0]->hovered);
    heads->_onHover(QPointF(60, 22)); // off the chevron
    EXPECT_FALSE(project->videoTracks[0]->hovered);
    EXPECT_EQ(heads->hoveredTrack(), nullptr);
    heads->_onHover(QPointF(10, 22));
    heads->_onExit();
    EXPECT_FALSE(project->videoTracks[0]->hovered);
    EXPECT_EQ(timeline.count(), 0); // the heads repaint their chevron alone, the timeline is left as it is
}

TEST_F(TrackHeads, EveryKindHasItsIconAsset) {
    auto heads = makeHeads();
    EXPECT_TRUE(heads->iconsLoaded());
    for (auto type : {EditTrackType::video, EditTrackType::image, EditTrackType::music, EditTrackType::audio,
                      EditTrackType::text}) {
        SCOPED_TRACE(toString(type).toStdString());
        ASSERT_TRUE(heads->icons().count(type));
        EXPECT_FALSE(heads->icons().at(type).isNull());
    }
}

} // namespace
} // namespace tressel::test
