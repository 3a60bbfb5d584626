// Layer moves among overlapping items, and the outline tests they rest on.
#include <QtMath>
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/view_model/layer_geometry.h"
#include "tressel/undo/timing_changes.h"

namespace tressel::test {
namespace {

// Checks when two item outlines count as overlapping, then uses that rule in layer moves.
// Unrotated outlines that share an edge are apart, while rotated ones that touch overlap. The move
// tests place shown slices at chosen positions and layers, ask the project for a list of layer
// records and run it through the history; the layers change only then. A move passes the nearest
// overlapping item, and the slices in between shift by one place, so the same set of z values is
// dealt out anew.
TEST(LayerGeometry, TouchingUnrotatedOutlinesDoNotOverlap) {
    // The position is the centre, so this spans x -50 to 50 and y -25 to 25. An outline at 99, 49
    // begins at x 49 and y 24 and overlaps by one unit each way.
    const Outline a = outlineOf(0, 0, 100, 50, 0);
    EXPECT_FALSE(isIntersecting(a, outlineOf(100, 0, 100, 50, 0)));  // shares the right edge
    EXPECT_FALSE(isIntersecting(a, outlineOf(0, 50, 100, 50, 0)));   // shares the bottom edge
    EXPECT_TRUE(isIntersecting(a, outlineOf(99, 49, 100, 50, 0)));
    EXPECT_TRUE(isIntersecting(a, outlineOf(0, 0, 10, 10, 0)));      // inside
}

TEST(LayerGeometry, TouchingRotatedOutlinesOverlap) {
    const Outline diamond = outlineOf(0, 0, 2, 2, M_PI / 4);
    // The corner is read from the outline itself, so the touching case starts from the same
    // rounded value.
    double right = diamond[0].x;
    for (const auto& p : diamond) right = std::max(right, p.x);
    // A square whose left edge runs through the diamond's right corner.
    EXPECT_TRUE(isIntersecting(diamond, outlineOf(right + 1, 0, 2, 2, 0)));
    EXPECT_FALSE(isIntersecting(diamond, outlineOf(right + 1.001, 0, 2, 2, 0)));
    // Only the square's x axis shows the gap of 0.001. Along the diamond's own axes the square
    // begins at about 0.29, within the diamond's reach of 1, so the axes of both outlines have to
    // be tried.
    EXPECT_TRUE(hasSeparatingAxis(outlineOf(right + 1.001, 0, 2, 2, 0), diamond));
}

TEST(LayerGeometry, RotationsBelowOneDegreeAreIgnored) {
    const Outline flat = outlineOf(10, 20, 100, 50, 0);
    const Outline slight = outlineOf(10, 20, 100, 50, qDegreesToRadians(0.5));
    const Outline turned = outlineOf(10, 20, 100, 50, qDegreesToRadians(2.0));
    // Compared exactly and not within a tolerance: half a degree is dropped altogether, not merely
    // made small.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slight[i].x, flat[i].x);
        EXPECT_EQ(slight[i].y, flat[i].y);
    }
    EXPECT_NE(turned[0].x, flat[0].x);
    // The first corner lies at -50, -25 from the centre. Turned by two degrees, its x becomes 10 -
    // 49.97 + 0.87, about -39.1, against -40 when flat.
    EXPECT_NEAR(turned[0].x, 10 + (-50 * std::cos(qDegreesToRadians(2.0)) + 25 * std::sin(qDegreesToRadians(2.0))), 1e-9);
    EXPECT_EQ(flat[0].x, -40);
    EXPECT_EQ(flat[2].y, 45);
    // Projecting on the x axis gives the outline's extent there: 10 - 50 to 10 + 50.
    const auto [lo, hi] = projectOutline(flat, 1, 0);
    EXPECT_EQ(lo, -40);
    EXPECT_EQ(hi, 60);
}

class LayerMoves : public ModelTest {
protected:
    // A shown, selectable video slice at canvas position x with the given z.
    std::shared_ptr<ProbeSlice> at(double x, std::int64_t z, EditSliceType type = EditSliceType::video) {
        auto slice = probe(type, 0, 1000);
        slice->gsItem()->setPos(x, 0);
        // Hidden items are passed over by layer moves, so the item has to be shown for the slice
        // to take part.
        slice->gsItem()->setVisible(true);
        slice->setZ(z);
        track(trackTypeOf(type))->addEditSlice(slice);
        return slice;
    }

    // The values come in the order of the slices given, not in layer order, so each place in the
    // result belongs to one slice.
    std::vector<std::int64_t> zs(const std::vector<std::shared_ptr<ProbeSlice>>& slices) {
        std::vector<std::int64_t> values;
        for (const auto& s : slices) values.push_back(s->z());
        return values;
    }
};

TEST_F(LayerMoves, DownPassesTheNearestOverlappingItemBelow) {
    auto slice = at(0, 10);
    auto high = at(500, 8); // no overlap, but inside the band
    auto low = at(600, 6);
    auto below = at(20, 5); // overlaps the slice
    auto bottom = at(10, 1); // overlaps, below the band
    const auto before = zs({slice, high, low, below, bottom});

    ChangeList moves = project->moveToNext(slice);
    // One record for the moved slice and one for each of the three it passes; the slice at z 1
    // lies below the band and gets none.
    ASSERT_EQ(moves.size(), 4u);
    auto first = std::dynamic_pointer_cast<SliceZChange>(moves.front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->slice(), high);
    stack.addGroup(std::move(moves));
    // The slice takes 5 from the nearest overlapping one, and those passed move up a place each: 8
    // to 10, 6 to 8, 5 to 6.
    EXPECT_EQ(zs({slice, high, low, below, bottom}), (std::vector<std::int64_t>{5, 10, 8, 6, 1}));
    EXPECT_CONSISTENT(project);
    stack.undo();
    EXPECT_EQ(zs({slice, high, low, below, bottom}), before);
}

TEST_F(LayerMoves, UpPassesTheNearestOverlappingItemAbove) {
    auto slice = at(0, 5);
    auto low = at(500, 6);
    auto high = at(600, 8);
    auto above = at(-20, 10);
    auto top = at(0, 20);
    stack.addGroup(project->moveToPrevious(slice));
    // The mirror case: the slice takes 10, those passed move down a place each (10 to 8, 8 to 6, 6
    // to 5), and the one at 20 is not reached.
    EXPECT_EQ(zs({slice, low, high, above, top}), (std::vector<std::int64_t>{10, 5, 6, 8, 20}));
}

TEST_F(LayerMoves, NothingToPass) {
    auto slice = at(0, 10);
    at(500, 5); // below but apart
    EXPECT_TRUE(project->moveToNext(slice).empty());
    auto hidden = at(0, 4);
    hidden->gsItem()->setVisible(false); // the play position is outside it
    EXPECT_TRUE(project->moveToNext(slice).empty());
    EXPECT_TRUE(project->moveToPrevious(slice).empty());
    // A plain slice, on no track of the project: the answer is an empty list.
    auto sound = std::make_shared<EditSlice>(0, 1000);
    EXPECT_TRUE(project->moveToNext(sound).empty());
}

TEST_F(LayerMoves, TextStaysAbovePicturesWhileVideoAndImagesTrade) {
    auto video = at(0, 100);
    auto image = at(0, EditSlice::kImageZBand + 100, EditSliceType::image);
    auto text = at(0, EditSlice::kTextZBand + 100, EditSliceType::text);
    // Pictures lie below the text, but a text slice trades layers only with other text, so it has
    // nothing to pass.
    EXPECT_TRUE(project->moveToNext(text).empty());
    EXPECT_TRUE(project->moveToPrevious(image).size() == 0); // nothing above among pictures
    // Video and image do trade across their bands: each takes the other's z value, and the text
    // above them keeps its own.
    stack.addGroup(project->moveToPrevious(video));
    EXPECT_EQ(video->z(), EditSlice::kImageZBand + 100);
    EXPECT_EQ(image->z(), 100);
    EXPECT_EQ(text->z(), EditSlice::kTextZBand + 100);
}

TEST_F(LayerMoves, DownThenUpRestoresEveryLayer) {
    auto slice = at(0, 30);
    auto other = at(10, 20);
    const auto before = zs({slice, other});
    stack.addGroup(project->moveToNext(slice));
    EXPECT_EQ(zs({slice, other}), (std::vector<std::int64_t>{20, 30}));
    // The second move finds the other slice above it now and swaps the same two values back,
    // without using undo.
    stack.addGroup(project->moveToPrevious(slice));
    EXPECT_EQ(zs({slice, other}), before);
}

} // namespace
} // namespace tressel::test
