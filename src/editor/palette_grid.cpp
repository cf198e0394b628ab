/*
 * Holds palettes as grids of cell codes and finds which button a point falls on. A button is not
 * stored as such: it is a block of neighbouring cells with equal codes, which kButtonOf measures
 * by walking outwards from one cell and cutting the run by the rule for that code. kPaletteHit
 * builds on this to give the code to send and the box of the button. The built-in grids are
 * expanded from constant tables at first use and shared from then on, while kNewPaletteGrid and
 * CopyPalette make separate grids.
 */
#include "editor/palette_grid.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/assert_log.h"

namespace qv {
namespace {

// The large metrics are twice the normal ones in height, gap and key points.
constexpr int32_t NORMAL_H = 8;
constexpr int32_t NORMAL_GAP = 1;
constexpr int32_t NORMAL_KEY_POINTS = 12;
constexpr int32_t LARGE_H = 16;
constexpr int32_t LARGE_GAP = 2;
constexpr int32_t LARGE_KEY_POINTS = 24;

// A code splits into a high byte, which can choose the block rule, and a low byte: 0x4904 is a
// digit pair with low byte 4.
constexpr int32_t HIGH_SHIFT = 8;
constexpr int32_t LOW_BYTE = 0xFF;
constexpr int32_t DIGIT_PAIR = 0x49;
constexpr int32_t KEY_E = 0x5330;
constexpr int32_t VARIABLE_KEY = 0x56;
constexpr int32_t STYLE_CELL = 0x6400;
constexpr int32_t LABEL = 0x69;
// The digit keys of a pair: the left half sends DIGIT_KEY + nn, the right one the next digit.
constexpr int32_t DIGIT_KEY = 0x0F30;
// The last pair: a sign key on the left and the point on the right.
constexpr int32_t SIGN_PAIR = 0x0A;
constexpr int32_t SIGN_KEY = 0x12A5;
constexpr int32_t POINT_KEY = 0x0F2E;
// A whole run of equal codes makes one button.
constexpr int32_t WHOLE_RUN = 0;
// Cell rows of one button row in the built-in sub-palettes.
constexpr int32_t BUTTON_ROWS = 3;

int32_t high(int32_t code) {
    return code >> HIGH_SHIFT;
}

// Columns c and rows d of the buttons of a code.
struct BlockRule {
    // Unless ruleOf says otherwise, a button is one cell wide and three cells high.
    int32_t columns = 1;
    int32_t rows = BUTTON_ROWS;
};

BlockRule ruleOf(int32_t code) {
    // KEY_E is compared as a full code, so other codes with the same high byte, such as 0x5325,
    // keep the default block.
    if (high(code) == DIGIT_PAIR || code == KEY_E) {
        return {1, 1};
    }
    if (high(code) == VARIABLE_KEY) {
        return {WHOLE_RUN, 2};
    }
    if (code == STYLE_CELL) {
        return {WHOLE_RUN, BUTTON_ROWS};
    }
    if (high(code) == LABEL) {
        return {WHOLE_RUN, 1};
    }
    return {};
}

// The block of `size` cells holding `at` within the run first..last counted from its start;
// a rule of WHOLE_RUN takes the whole run.
std::pair<int32_t, int32_t> blockIn(int32_t first, int32_t last, int32_t at, int32_t size) {
    const int32_t n = size == WHOLE_RUN ? last - first + 1 : size;
    // The run is cut into blocks of n counted from its start. In sub-palette 0x02 the code 0x12A5
    // fills rows 0..5 of the last column: row 4 gives 4 / 3 * 3 = 3, so it belongs to a second
    // button starting at row 3.
    const int32_t start = first + (at - first) / n * n;
    // The last block may be shorter than the rule: 0x6808 fills just rows 4 and 5 of the main
    // grid, so its button is two cells high and not three.
    return {start, std::min(n, last - start + 1)};
}

// The main grid, row 0 at the top.
constexpr int32_t MAIN_ROWS = 14;
constexpr int32_t MAIN_COLUMNS = 21;
using MainRow = std::array<uint16_t, MAIN_COLUMNS>;
// Labels take one cell row and run over as many columns as the code repeats, here 9, 7 and 5.
constexpr MainRow ROW_0 = {0x6900, 0x6900, 0x6900, 0x6900, 0x6900, 0x6900, 0x6900,
                           0x6900, 0x6900, 0x6901, 0x6901, 0x6901, 0x6901, 0x6901,
                           0x6901, 0x6901, 0x6902, 0x6902, 0x6902, 0x6902, 0x6902};
constexpr MainRow ROW_1 = {0x7400, 0x7402, 0x740B, 0x7408, 0x740A, 0x740D, 0x7410,
                           0x7403, 0x7449, 0x4202, 0x4203, 0x680F, 0x4001, 0x480C,
                           0x4004, 0x6804, 0x6806, 0x6800, 0x6801, 0x6803, 0x6802};
constexpr MainRow ROW_4 = {0x7401, 0x7407, 0x7406, 0x7409, 0x740E, 0x740F, 0x7447,
                           0x7448, 0x7461, 0x6810, 0x6811, 0x6812, 0x4608, 0x700C,
                           0x4801, 0x7520, 0x6808, 0x6809, 0x680A, 0x680B, 0x680C};
// Differs from ROW_4 in the last five cells alone: a label starts there while the buttons to the
// left still need their third row.
constexpr MainRow ROW_6 = {0x7401, 0x7407, 0x7406, 0x7409, 0x740E, 0x740F, 0x7447,
                           0x7448, 0x7461, 0x6810, 0x6811, 0x6812, 0x4608, 0x700C,
                           0x4801, 0x7520, 0x6904, 0x6904, 0x6904, 0x6904, 0x6904};
constexpr MainRow ROW_7 = {0x6903, 0x6903, 0x6903, 0x6903, 0x6903, 0x6903, 0x6903,
                           0x6903, 0x6903, 0x680D, 0x680E, 0x4806, 0x4805, 0x4808,
                           0x4810, 0x6807, 0x6303, 0x6300, 0x6301, 0x6304, 0x6306};
constexpr MainRow ROW_8 = {0x7004, 0x7001, 0x7002, 0x7006, 0x7007, 0x7009, 0x700D,
                           0x7003, 0x7005, 0x680D, 0x680E, 0x4806, 0x4805, 0x4808,
                           0x4810, 0x6807, 0x6303, 0x6300, 0x6301, 0x6304, 0x6306};
constexpr MainRow ROW_10 = {0x7004, 0x7001, 0x7002, 0x7006, 0x7007, 0x7009, 0x700D,
                            0x7003, 0x7005, 0x6643, 0x6645, 0x7505, 0x6644, 0x750E,
                            0x7507, 0x6805, 0x6905, 0x6905, 0x6905, 0x6905, 0x6905};
constexpr MainRow ROW_11 = {0x6208, 0x6209, 0x7502, 0x750D, 0x700E, 0x7010, 0x700A,
                            0x700B, 0x700F, 0x6643, 0x6645, 0x7505, 0x6644, 0x750E,
                            0x7507, 0x6805, 0x6111, 0x6113, 0x6114, 0x6115, 0x6116};
constexpr MainRow ROW_13 = {0x6208, 0x6209, 0x7502, 0x750D, 0x700E, 0x7010, 0x700A,
                            0x700B, 0x700F, 0x4900, 0x4902, 0x4904, 0x4906, 0x4908,
                            0x490A, 0x5330, 0x6111, 0x6113, 0x6114, 0x6115, 0x6116};
// A row used several times makes its buttons taller, and neighbouring row constants repeat codes
// for the same reason: 0x680D comes once from ROW_7 and twice from ROW_8, three cells in all. A
// code changed in one of them must be changed in the other, or the button falls apart.
constexpr std::array<const MainRow*, MAIN_ROWS> MAIN_GRID = {
    &ROW_0, &ROW_1, &ROW_1, &ROW_1,  &ROW_4,  &ROW_4,  &ROW_6,
    &ROW_7, &ROW_8, &ROW_8, &ROW_10, &ROW_11, &ROW_11, &ROW_13};

// A built-in sub-palette: its button rows, each three cell rows of the codes given (0 empty).
struct SubPaletteSpec {
    int32_t nn = 0;
    // Counted in cells, not buttons, so it must be three times the number of button rows: 24 codes
    // in 6 columns are 4 button rows and 12 cell rows.
    int32_t rows = 0;
    int32_t columns = 0;
    // The selected cell is also given in cell rows; row 9 in sub-palette 0x05 is the top of its
    // fourth button row.
    int32_t selectedRow = 0;
    int32_t selectedColumn = 0;
    std::span<const uint16_t> codes;
};

constexpr uint16_t SUB_00[] = {0x1261, 0x1262, 0x127A, 0x1263, 0x1264, 0x1265, 0x1266, 0x1267,
                               0x1268, 0x126A, 0x126B, 0x126C, 0x126D, 0x126E, 0x1270, 0x1271,
                               0x1272, 0x1273, 0x1274, 0x1275, 0x1277, 0x1278, 0x1279, 0x127A};
constexpr uint16_t SUB_01[] = {0x1247, 0x1257, 0x1244, 0x124C, 0x1250, 0x124A,
                               0x1251, 0x1253, 0x12A1, 0x1257, 0x1258, 0x1259};
// The zeros keep later codes in their columns; dropping one would shift everything after it.
constexpr uint16_t SUB_02[] = {0x5325, 0x5322, 0x12A6, 0x1225, 0x12E1, 0x12F1, 0x12D1, 0x12A5,
                               0,      0x5323, 0x12C3, 0x12D8, 0x5321, 0x12B0, 0x12A2, 0x12A5,
                               0,      0,      0x1223, 0,      0x12C0, 0x12C1, 0x12C2, 0x12D0};
constexpr uint16_t SUB_03[] = {0x5561, 0x5562, 0x5563, 0x5564, 0x5565, 0x5566, 0x5578,
                               0x5567, 0x5568, 0x5569, 0x556A, 0x556B, 0x556C, 0x556D,
                               0x556E, 0x556F, 0x5570, 0x5571, 0x5572, 0x5573, 0x5574,
                               0x5575, 0x5576, 0x5577, 0x5578, 0x5579, 0x557A, 0};
constexpr uint16_t SUB_04[] = {0x4721, 0x6A03, 0x473D, 0x4803, 0x472B, 0x480D,
                               0x472A, 0x472F, 0x473C, 0x473E, 0x4804, 0x4802};
constexpr uint16_t SUB_05[] = {0x5244, 0x5243, 0x5242, 0x5241, 0x5234, 0x5233, 0x5232, 0x5231,
                               0x5224, 0x5223, 0x5222, 0x5221, 0x5214, 0x5213, 0x5212, 0x6A02};
constexpr uint16_t SUB_06[] = {0,      0x0F61, 0x0F62, 0x0F63, 0x0F78, 0x0F64, 0x0F65,
                               0x0F66, 0x0F67, 0x0F68, 0x0F69, 0x0F6A, 0x0F6B, 0x0F6C,
                               0x0F6D, 0x0F6E, 0x0F6F, 0x0F70, 0x0F71, 0x0F72, 0x0F73,
                               0x0F74, 0x0F75, 0x0F76, 0x0F77, 0x0F78, 0x0F79, 0x0F7A};
// The six equal codes at the start form one button six columns wide, because STYLE_CELL takes its
// whole run.
constexpr uint16_t SUB_07[] = {0x6400, 0x6400, 0x6400, 0x6400, 0x6400, 0x6400, 0x67F5, 0x6764,
                               0x6783, 0x67E3, 0x6000, 0x600B, 0x6001, 0x6007, 0x6A01, 0x6203,
                               0x67FC, 0x671C, 0x671F, 0x6703, 0x6003, 0x6004, 0x6005, 0x6006,
                               0x67FF, 0x67B6, 0x6749, 0x6700, 0x67E0, 0x67EC};
constexpr uint16_t SUB_0D[] = {0x480B, 0x6A04, 0x480A};
constexpr uint16_t SUB_0E[] = {0x480E, 0x6A05, 0x4812, 0x4811};
constexpr uint16_t SUB_0F[] = {0x4304, 0x6A06, 0x4303};
constexpr uint16_t SUB_10[] = {0x4814, 0x6A07, 0x4809};
constexpr uint16_t SUB_11[] = {0x4600, 0x6A1C, 0x4816};
constexpr uint16_t SUB_12[] = {0x4800, 0x6A1D, 0x4815};

// The first value is the index under which buildSubs stores the grid, without a range check, so it
// must be below SUB_PALETTE_COUNT. Numbers left out, such as 0x08, keep an empty grid.
constexpr std::array<SubPaletteSpec, 14> SUB_PALETTES = {{
    {0x00, 12, 6, 0, 2, SUB_00},
    {0x01, 9, 4, 0, 1, SUB_01},
    {0x02, 9, 8, 0, 7, SUB_02},
    {0x03, 12, 7, 0, 6, SUB_03},
    {0x04, 9, 4, 0, 1, SUB_04},
    {0x05, 12, 4, 9, 3, SUB_05},
    {0x06, 12, 7, 0, 4, SUB_06},
    {0x07, 9, 10, 3, 4, SUB_07},
    {0x0D, 3, 3, 0, 1, SUB_0D},
    {0x0E, 3, 4, 0, 1, SUB_0E},
    {0x0F, 3, 3, 0, 1, SUB_0F},
    {0x10, 3, 3, 0, 1, SUB_10},
    {0x11, 3, 3, 0, 1, SUB_11},
    {0x12, 3, 3, 0, 1, SUB_12},
}};

PaletteGrid buildMain() {
    PaletteGrid grid = kNewPaletteGrid(MAIN_ROWS, MAIN_COLUMNS);
    for (int32_t r = 0; r < MAIN_ROWS; ++r) {
        const MainRow& row = *MAIN_GRID[static_cast<size_t>(r)];
        for (int32_t c = 0; c < MAIN_COLUMNS; ++c) {
            grid.set(r, c, {row[static_cast<size_t>(c)], 0});
        }
    }
    return grid;
}

PaletteGrid buildSub(const SubPaletteSpec& spec) {
    PaletteGrid grid = kNewPaletteGrid(spec.rows, spec.columns);
    grid.selectedRow = spec.selectedRow;
    grid.selectedColumn = spec.selectedColumn;
    for (size_t i = 0; i < spec.codes.size(); ++i) {
        const auto at = static_cast<int32_t>(i);
        // The division comes first and gives the button row: code 8 in 6 columns is in button row
        // 1, so it fills cell rows 3 to 5 of column 2.
        const int32_t top = at / spec.columns * BUTTON_ROWS;
        for (int32_t r = top; r < top + BUTTON_ROWS; ++r) {
            grid.set(r, at % spec.columns, {spec.codes[i], 0});
        }
    }
    return grid;
}

std::array<PaletteGrid, SUB_PALETTE_COUNT> buildSubs() {
    std::array<PaletteGrid, SUB_PALETTE_COUNT> subs;
    for (const SubPaletteSpec& spec : SUB_PALETTES) {
        subs[static_cast<size_t>(spec.nn)] = buildSub(spec);
    }
    return subs;
}

} // namespace

PaletteCell PaletteGrid::at(int32_t row, int32_t column) const {
    // An empty cell is returned outside the grid, so callers can look past an edge without testing
    // it first; the walks in kButtonOf depend on this to stop.
    if (!contains(row, column)) {
        return {};
    }
    return cells[static_cast<size_t>(row * columns + column)];
}

void PaletteGrid::set(int32_t row, int32_t column, PaletteCell cell) {
    // A cell outside the grid is dropped silently, which is why CopyPalette tests contains itself
    // to notice a loss.
    if (contains(row, column)) {
        cells[static_cast<size_t>(row * columns + column)] = cell;
    }
}

PaletteMetrics kPaletteMetrics(int32_t kind) {
    if (kind >= PALETTE_LARGE_FIRST) {
        return {LARGE_H, LARGE_GAP, LARGE_KEY_POINTS};
    }
    return {NORMAL_H, NORMAL_GAP, NORMAL_KEY_POINTS};
}

int32_t kNextPaletteKind(int32_t current, int32_t asked) {
    // A kind out of range changes nothing, and asking for the one already shown turns it off.
    if (asked < PALETTE_NONE || asked > PALETTE_KIND_LAST) {
        return current;
    }
    return asked == current ? PALETTE_NONE : asked;
}

PaletteGrid kNewPaletteGrid(int32_t rows, int32_t columns) {
    PaletteGrid grid;
    // Negative sizes become 0 before the conversion to size_t, where they would turn into huge
    // counts.
    grid.rows = std::max(rows, 0);
    grid.columns = std::max(columns, 0);
    grid.cells.assign(static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.columns), {});
    return grid;
}

// Copies cell by cell from the top left, so a larger grid gains empty cells to the right and
// below, and a smaller one loses what lies outside. The selected position is taken over as it is,
// even if it falls outside the new size.
PaletteGrid CopyPalette(const PaletteGrid& source, int32_t rows, int32_t columns) {
    PaletteGrid copy = kNewPaletteGrid(rows, columns);
    copy.selectedRow = source.selectedRow;
    copy.selectedColumn = source.selectedColumn;
    bool lost = false;
    for (int32_t r = 0; r < source.rows; ++r) {
        for (int32_t c = 0; c < source.columns; ++c) {
            const PaletteCell cell = source.at(r, c);
            if (copy.contains(r, c)) {
                copy.set(r, c, cell);
            } else if (cell.code != 0) {
                lost = true;
            }
        }
    }
    QV_CHECK(!lost, "CopyPalette Looses Button");
    return copy;
}

std::optional<CellBlock> kButtonOf(const PaletteGrid& grid, int32_t row, int32_t column) {
    const int32_t code = grid.at(row, column).code;
    if (code == 0) {
        return std::nullopt;
    }
    const BlockRule rule = ruleOf(code);
    int32_t first = column;
    int32_t last = column;
    // The run is followed along the hit row here and along the hit column below, so the block is
    // exact as long as equal codes form rectangles. Code 0 was ruled out above, so the empty cells
    // beyond the edge end each walk.
    while (grid.at(row, first - 1).code == code) {
        --first;
    }
    while (grid.at(row, last + 1).code == code) {
        ++last;
    }
    const auto [left, width] = blockIn(first, last, column, rule.columns);
    // The same two variables now serve for rows; the column result is already held in left and
    // width.
    first = row;
    last = row;
    while (grid.at(first - 1, column).code == code) {
        --first;
    }
    while (grid.at(last + 1, column).code == code) {
        ++last;
    }
    const auto [top, height] = blockIn(first, last, row, rule.rows);
    return CellBlock{top, left, height, width};
}

std::optional<PaletteHit> kPaletteHit(const PaletteGrid& grid, const PaletteMetrics& m, oPoint p,
                                      bool subPalette) {
    // Negative points need their own test because division truncates towards zero: -3 / 8 is 0 and
    // would hit the first row or column.
    if (p.x < 0 || p.y < 0 || m.h <= 0) {
        return std::nullopt;
    }
    const int32_t row = p.y / m.h;
    const int32_t column = p.x / m.cellWidth();
    const int32_t code = grid.at(row, column).code;
    // Labels fill cells like buttons do but cannot be pressed.
    if (code == 0 || high(code) == LABEL) {
        return std::nullopt;
    }
    const std::optional<CellBlock> block = kButtonOf(grid, row, column);
    if (!block) {
        return std::nullopt;
    }
    // Any cell of the selected button is the selected cell: a release there sends nothing.
    const bool selected = grid.selectedRow >= block->row &&
                          grid.selectedRow < block->row + block->rows &&
                          grid.selectedColumn >= block->column &&
                          grid.selectedColumn < block->column + block->columns;
    if (subPalette && selected) {
        return std::nullopt;
    }
    // The row and column are those of the cell under the point, while the box below covers the
    // whole block.
    PaletteHit hit{code, row, column, {}};
    hit.box.left = block->column * m.cellWidth();
    hit.box.top = block->row * m.h;
    hit.box.right = hit.box.left + block->columns * m.cellWidth();
    hit.box.bottom = hit.box.top + block->rows * m.h;
    if (high(code) == DIGIT_PAIR) {
        const int32_t half = m.cellWidth() / 2;
        // One cell carries two keys, and the half under the point decides. Code 0x4904 sends
        // 0x0F34 on the left and 0x0F35 on the right; with an odd width the extra unit belongs to
        // the right half.
        const bool left = p.x - column * m.cellWidth() < half;
        const int32_t nn = code & LOW_BYTE;
        // The last pair does not follow the digit sum, so both of its codes are given directly.
        if (nn == SIGN_PAIR) {
            hit.code = left ? SIGN_KEY : POINT_KEY;
        } else {
            hit.code = DIGIT_KEY + nn + (left ? 0 : 1);
        }
        (left ? hit.box.right : hit.box.left) = hit.box.left + half;
    }
    // Applied after a digit cell is halved, so each half gets its own margin: 2 units a side with
    // the normal gap, 4 with the large one.
    const int32_t inset = 2 * m.gap;
    hit.box.left += inset;
    hit.box.top += inset;
    hit.box.right -= inset;
    hit.box.bottom -= inset;
    return hit;
}

const PaletteGrid& kBuiltInMainGrid() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PaletteGrid grid = buildMain();
    return grid;
}

const PaletteGrid& kBuiltInSubPalette(int32_t nn) {
    static const std::array<PaletteGrid, SUB_PALETTE_COUNT> subs = buildSubs();
    static const PaletteGrid none;
    // A number out of range gives the shared empty grid, on which no point hits a button.
    if (nn < 0 || nn >= SUB_PALETTE_COUNT) {
        return none;
    }
    return subs[static_cast<size_t>(nn)];
}

} // namespace qv
