// Where the pages' cells lie: rows of fixed cells (materials) and rows of cells sharing the width
// (stickers, transitions), the cell under a point with its gaps, and the cells in view.
#include <gtest/gtest.h>

#include "tressel/ui/widget/resource/resource_grid.h"

namespace tressel {
namespace {

TEST(ResourceGridGeometry, FixedCellsWrapAndSharedCellsStayWithinTheirWidth) {
    struct Case {
        const char* what;
        GridGeometry grid;
        int columns;
        QSizeF cell;
        double height;
    };
    const Case cases[] = {
        // 580 usable: (580 + 8) / (95 + 8) = 5.7
        {"materials at scale 1", wrapGrid(600, {95, 75}, 8, 12, QMarginsF(10, 0, 10, 0), 12), 5, {95, 75},
         3 * 75 + 2 * 12},
        {"too narrow for one cell", wrapGrid(60, {95, 75}, 8, 12, QMarginsF(10, 0, 10, 0), 2), 1, {95, 75}, 162},
        // 584 usable: 10 columns of at most 50 with 10 between
        {"stickers", maxExtentGrid(600, 50, 1, 10, QMarginsF(8, 18, 8, 15), 25), 10, {49.4, 49.4},
         18 + 3 * 49.4 + 2 * 10 + 15},
        {"transitions", maxExtentGrid(400, 94, 94.0 / 74, 10, QMarginsF(0, 10, 0, 20), 14), 4, {92.5, 92.5 * 74 / 94},
         10 + 4 * (92.5 * 74 / 94) + 3 * 10 + 20},
        // Widths just below a whole number of widest cells take one column more, never wider cells.
        {"stickers, 300 usable", maxExtentGrid(316, 50, 1, 10, QMarginsF(8, 18, 8, 15), 6), 6, {250.0 / 6, 250.0 / 6},
         18 + 250.0 / 6 + 15},
        {"stickers, 295 usable", maxExtentGrid(311, 50, 1, 10, QMarginsF(8, 18, 8, 15), 6), 6, {245.0 / 6, 245.0 / 6},
         18 + 245.0 / 6 + 15},
        {"stickers, 290 usable: five of 50", maxExtentGrid(306, 50, 1, 10, QMarginsF(8, 18, 8, 15), 5), 5, {50, 50},
         18 + 50 + 15},
        {"transitions, 416 usable", maxExtentGrid(416, 94, 94.0 / 74, 10, QMarginsF(0, 10, 0, 20), 5), 5,
         {75.2, 75.2 * 74 / 94}, 10 + 75.2 * 74 / 94 + 20},
        {"transitions, 410 usable", maxExtentGrid(410, 94, 94.0 / 74, 10, QMarginsF(0, 10, 0, 20), 5), 5,
         {74, 74 * 74.0 / 94}, 10 + 74 * 74.0 / 94 + 20},
        {"transitions, 406 usable: four of 94", maxExtentGrid(406, 94, 94.0 / 74, 10, QMarginsF(0, 10, 0, 20), 4), 4,
         {94, 74}, 10 + 74 + 20},
        {"no cells", wrapGrid(600, {95, 75}, 8, 12, QMarginsF(10, 0, 10, 0), 0), 5, {95, 75}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.grid.columns, c.columns) << c.what;
        EXPECT_NEAR(c.grid.cell.width(), c.cell.width(), 1e-9) << c.what;
        EXPECT_NEAR(c.grid.cell.height(), c.cell.height(), 1e-9) << c.what;
        EXPECT_NEAR(c.grid.contentHeight(), c.height, 1e-9) << c.what;
    }
}

TEST(ResourceGridGeometry, PointsFindTheirCellButNotTheGapsAndOnlyCellsInViewArePainted) {
    const GridGeometry grid = wrapGrid(600, {95, 75}, 8, 12, QMarginsF(10, 0, 10, 0), 12);
    struct Case {
        QPointF point;
        int index;
    };
    const Case cases[] = {
        {{10, 0}, 0},    {{104.9, 74.9}, 0}, {{105.5, 10}, -1}, // the gap after the first cell
        {{113, 10}, 1},  {{20, 80}, -1},     {{20, 87}, 5},     // below the first row, then the second
        {{430, 100}, 9}, {{230, 100}, 7},    {{330, 100}, 8},
        {{535, 100}, -1}, // beyond the fifth column
        {{120, 190}, 11}, {{230, 190}, -1},  {{5, 10}, -1},     // after the last cell; in the margin
    };
    for (const Case& c : cases) EXPECT_EQ(grid.indexAt(c.point), c.index) << c.point.x() << ", " << c.point.y();
    EXPECT_EQ(grid.visibleRange(0, 80), std::make_pair(0, 5));
    EXPECT_EQ(grid.visibleRange(90, 100), std::make_pair(5, 10));
    EXPECT_EQ(grid.visibleRange(0, 10000), std::make_pair(0, 12));
    EXPECT_EQ(grid.cellRect(7), QRectF(10 + 2 * 103, 87, 95, 75));
}

} // namespace
} // namespace tressel
