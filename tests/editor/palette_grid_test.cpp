// Palette grids: buttons grouped from runs of equal codes, the built-in grids, the metrics of
// both sizes, the kind toggle, copying to another size, and what a point on a grid sends.

#include "editor/palette_grid.h"

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"

namespace qv {
namespace {

// Checks palette grids as plain data, without drawing anything. kPaletteMetrics turns a kind into
// cell sizes, kButtonOf finds the block of cells a button covers, and kPaletteHit combines the two
// to turn a point into a code and a box. Tables of cases drive the button and hit tests, and
// cellPoint computes each point from the same metrics that are passed to the hit, so a case reads
// in rows and columns at either size.
constexpr int32_t NORMAL = 1;
constexpr int32_t LARGE = 3;

// The centre of cell (row, column), or of its left or right quarter.
oPoint cellPoint(const PaletteMetrics& m, int32_t row, int32_t column, int32_t quarter = 2) {
    // Quarters 1 and 3 are the middles of the left and right halves. In the normal size, row 13,
    // column 11, quarter 3 gives x = 11 * 24 + 18 = 282 and y = 13 * 8 + 4 = 108.
    return {column * m.cellWidth() + quarter * m.cellWidth() / 4, row * m.h + m.h / 2};
}

TEST(PaletteGrid, MetricsOfTheTwoSizes) {
    const PaletteMetrics normal = kPaletteMetrics(NORMAL);
    EXPECT_EQ(normal.h, 8);
    // A cell is three times as wide as it is high, in both sizes.
    EXPECT_EQ(normal.cellWidth(), 24);
    EXPECT_EQ(normal.gap, 1);
    EXPECT_EQ(normal.keyPoints, 12);
    const PaletteMetrics large = kPaletteMetrics(LARGE);
    EXPECT_EQ(large.h, 16);
    EXPECT_EQ(large.cellWidth(), 48);
    EXPECT_EQ(large.gap, 2);
    EXPECT_EQ(large.keyPoints, 24);
    // Kinds 3 and 4 share the large height, and kinds 1 and 2 the normal one.
    EXPECT_EQ(kPaletteMetrics(4).h, 16);
    EXPECT_EQ(kPaletteMetrics(2).h, 8);
}

TEST(PaletteGrid, TheSameKindAgainTurnsThePaletteOff) {
    EXPECT_EQ(kNextPaletteKind(1, 1), PALETTE_NONE);
    EXPECT_EQ(kNextPaletteKind(1, 3), 3);
    EXPECT_EQ(kNextPaletteKind(PALETTE_NONE, 2), 2);
    // 9 is not a kind, so the current kind 2 stays.
    EXPECT_EQ(kNextPaletteKind(2, 9), 2);
}

struct ButtonCase {
    const char* name = nullptr;
    int32_t palette = -1; // -1: the main grid
    int32_t row = 0;
    int32_t column = 0;
    // First row, first column, number of rows, number of columns.
    CellBlock block;
};

// The row and column of a case may be any cell of the button, not just its first: cell (1, 3) must
// give the block that starts at (0, 0). In the case of two equal buttons the block must start at
// row 3, so the other button's equal code may not stretch it.
constexpr ButtonCase BUTTON_CASES[] = {
    {"six style cells make one button", 0x07, 1, 3, {0, 0, 3, 6}},
    {"a colour swatch is one cell wide", 0x07, 2, 7, {0, 7, 3, 1}},
    {"a label runs its whole row", -1, 0, 4, {0, 0, 1, 9}},
    {"a command button is three rows tall", -1, 2, 0, {1, 0, 3, 1}},
    {"a button under another", -1, 10, 9, {10, 9, 3, 1}},
    {"the lower of two equal buttons", 0x02, 4, 7, {3, 7, 3, 1}},
    {"a digit pair is one cell", -1, 13, 11, {13, 11, 1, 1}},
    {"a run of three rows under a label", -1, 8, 0, {8, 0, 3, 1}},
};

TEST(PaletteGrid, ButtonsAreBlocksOfEqualCodes) {
    for (const ButtonCase& c : BUTTON_CASES) {
        SCOPED_TRACE(c.name);
        const PaletteGrid& grid =
            c.palette < 0 ? kBuiltInMainGrid() : kBuiltInSubPalette(c.palette);
        const std::optional<CellBlock> block = kButtonOf(grid, c.row, c.column);
        // The block is dereferenced next, so a missing one has to end the test here.
        ASSERT_TRUE(block.has_value());
        EXPECT_EQ(*block, c.block);
    }
    EXPECT_FALSE(kButtonOf(kBuiltInSubPalette(0x02), 3, 0).has_value()) << "an empty cell";
    // The main grid has 14 rows, so row 14 is the first one outside.
    EXPECT_FALSE(kButtonOf(kBuiltInMainGrid(), 14, 0).has_value()) << "outside the grid";
}

TEST(PaletteGrid, BuiltInGridsHaveTheirShapes) {
    const PaletteGrid& main = kBuiltInMainGrid();
    EXPECT_EQ(main.rows, 14);
    EXPECT_EQ(main.columns, 21);
    EXPECT_EQ(main.at(13, 15).code, 0x5330);
    EXPECT_EQ(main.at(7, 15).code, 0x6807);
    const PaletteGrid& styles = kBuiltInSubPalette(0x07);
    EXPECT_EQ(styles.rows, 9);
    EXPECT_EQ(styles.columns, 10);
    EXPECT_EQ(styles.at(styles.selectedRow, styles.selectedColumn).code, 0x6A01);
    EXPECT_EQ(kBuiltInSubPalette(0x05).at(9, 3).code, 0x6A02);
    EXPECT_EQ(kBuiltInSubPalette(0x08).rows, 0) << "variables key sets come from the notebook";
}

struct HitCase {
    const char* name = nullptr;
    int32_t kind = NORMAL;
    int32_t row = 0;
    int32_t column = 0;
    int32_t quarter = 2;
    int32_t code = 0;
};

// A digit pair is one cell with two codes, so these cases aim at quarter 1 or 3. The other buttons
// send one code wherever they are hit, and the default middle point will do.
constexpr HitCase HIT_CASES[] = {
    {"left half of 4 5", NORMAL, 13, 11, 1, 0x0F34},
    {"right half of 4 5", NORMAL, 13, 11, 3, 0x0F35},
    {"left half of the sign and point", NORMAL, 13, 14, 1, 0x12A5},
    {"right half of the sign and point", NORMAL, 13, 14, 3, 0x0F2E},
    {"a command button", NORMAL, 2, 0, 2, 0x7400},
    {"the same in the large size", LARGE, 2, 0, 2, 0x7400},
    {"left half in the large size", LARGE, 13, 11, 1, 0x0F34},
    {"a sub-palette cell", NORMAL, 2, 17, 2, 0x6800},
};

TEST(PaletteGrid, APointSendsTheCodeOfItsButton) {
    for (const HitCase& c : HIT_CASES) {
        SCOPED_TRACE(c.name);
        const PaletteMetrics m = kPaletteMetrics(c.kind);
        const std::optional<PaletteHit> hit =
            kPaletteHit(kBuiltInMainGrid(), m, cellPoint(m, c.row, c.column, c.quarter), false);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->code, c.code);
    }
}

TEST(PaletteGrid, NoHitOnLabelsOutsideOrOnTheSelectedCell) {
    const PaletteMetrics m = kPaletteMetrics(NORMAL);
    const PaletteGrid& main = kBuiltInMainGrid();
    EXPECT_FALSE(kPaletteHit(main, m, cellPoint(m, 0, 3), false)) << "a label";
    EXPECT_FALSE(kPaletteHit(main, m, cellPoint(m, 14, 3), false)) << "below the grid";
    // Integer division gives -1 / 24 = 0, so dividing alone would place this point in column 0.
    EXPECT_FALSE(kPaletteHit(main, m, {-1, 4}, false)) << "left of the grid";
    const PaletteGrid& sub = kBuiltInSubPalette(0x07);
    // The last argument is true for the sub-palettes here, and their selected button then gives no
    // hit.
    EXPECT_FALSE(kPaletteHit(sub, m, cellPoint(m, 3, 4), true)) << "the selected cell";
    // The selected button's lower cells belong to it too.
    EXPECT_FALSE(kPaletteHit(sub, m, cellPoint(m, 4, 4), true)) << "the selected button's middle";
    EXPECT_FALSE(kPaletteHit(sub, m, cellPoint(m, 5, 4), true)) << "the selected button's bottom";
    EXPECT_FALSE(kPaletteHit(kBuiltInSubPalette(0x0F), m, cellPoint(m, 1, 1), true));
    EXPECT_EQ(kPaletteHit(sub, m, cellPoint(m, 3, 5), true)->code, 0x6203);
}

// The button's box is inset by twice the gap; a digit-pair half is half a cell.
TEST(PaletteGrid, TheHitBoxIsTheInsetButton) {
    const PaletteMetrics m = kPaletteMetrics(LARGE);
    const std::optional<PaletteHit> styleCell =
        kPaletteHit(kBuiltInSubPalette(0x07), m, cellPoint(m, 1, 2), true);
    ASSERT_TRUE(styleCell.has_value());
    // The point is in cell (1, 2), but the box spans the whole button of 6 by 3 cells. With a gap
    // of 2 the inset is 4, which gives 4, 4, 284, 44.
    EXPECT_EQ(styleCell->box, (oZone{4, 4, 6 * 48 - 4, 3 * 16 - 4}));
    const std::optional<PaletteHit> right =
        kPaletteHit(kBuiltInMainGrid(), m, cellPoint(m, 13, 11, 3), false);
    ASSERT_TRUE(right.has_value());
    // The right half starts at 11 * 48 + 24 = 552, and the inset applies at that middle edge too,
    // so the box is 556, 212, 572, 220.
    EXPECT_EQ(right->box, (oZone{11 * 48 + 24 + 4, 13 * 16 + 4, 12 * 48 - 4, 14 * 16 - 4}));
}

TEST(PaletteGrid, CopyingKeepsWhatFitsAndReportsALostButton) {
    const PaletteGrid& sub = kBuiltInSubPalette(0x0E);
    const PaletteGrid bigger = CopyPalette(sub, 6, 5);
    EXPECT_EQ(bigger.at(2, 3).code, 0x4811);
    // Cells beyond the copied grid hold code 0.
    EXPECT_EQ(bigger.at(5, 4).code, 0);
    EXPECT_EQ(bigger.selectedColumn, 1);
    // The expectation has to be set before the copy that raises the assertion. Three columns leave
    // out column 3, and with it the code 0x4811 seen at (2, 3) above.
    test::expectAssertion("CopyPalette Looses Button");
    const PaletteGrid smaller = CopyPalette(sub, 3, 3);
    EXPECT_EQ(smaller.columns, 3);
    EXPECT_EQ(smaller.at(0, 2).code, 0x4812);
}

} // namespace
} // namespace qv
