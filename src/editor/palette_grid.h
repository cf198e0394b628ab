#pragma once

// Palette grids: cells of command codes that group into buttons, the built-in main grid and
// sub-palettes, the cell metrics of the two palette sizes, and which button a point hits.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/zone.h"

namespace qv {

struct PaletteCell {
    int32_t code = 0;    // 0: an empty cell
    int32_t picture = 0; // colour image rid, 0: none
    bool operator==(const PaletteCell&) const = default;
};

struct PaletteGrid {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t selectedRow = -1; // of a sub-palette: the button shown on the cell that opens it
    int32_t selectedColumn = -1;
    std::vector<PaletteCell> cells; // row by row

    [[nodiscard]] bool contains(int32_t row, int32_t column) const {
        return row >= 0 && row < rows && column >= 0 && column < columns;
    }
    // Empty for a cell outside the grid.
    [[nodiscard]] PaletteCell at(int32_t row, int32_t column) const;
    void set(int32_t row, int32_t column, PaletteCell cell);
};

// Palette kinds of the settings: 0 none, 1 and 2 normal, 3 and 4 large.
constexpr int32_t PALETTE_NONE = 0;
constexpr int32_t PALETTE_LARGE_FIRST = 3;
constexpr int32_t PALETTE_KIND_LAST = 4;

// Cell metrics of a size: cells h tall and 3h wide with a gap g; characters in the key font.
struct PaletteMetrics {
    int32_t h = 0;
    int32_t gap = 0;
    int32_t keyPoints = 0;
    [[nodiscard]] int32_t cellWidth() const { return 3 * h; }
};
[[nodiscard]] PaletteMetrics kPaletteMetrics(int32_t kind);
// Asking for the kind already set turns the palette off.
[[nodiscard]] int32_t kNextPaletteKind(int32_t current, int32_t asked);

// An empty grid: codes and pictures 0, nothing selected.
[[nodiscard]] PaletteGrid kNewPaletteGrid(int32_t rows, int32_t columns);
// A grid of the new size with the source's selected cell and the cells that fit; a non-empty
// cell that does not fit is lost with the assertion "CopyPalette Looses Button".
[[nodiscard]] PaletteGrid CopyPalette(const PaletteGrid& source, int32_t rows, int32_t columns);

// The cells of one button: a block of cells that hold the same code.
struct CellBlock {
    int32_t row = 0;
    int32_t column = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    bool operator==(const CellBlock&) const = default;
};
// The button the cell belongs to; none for an empty cell or one outside the grid.
[[nodiscard]] std::optional<CellBlock> kButtonOf(const PaletteGrid& grid, int32_t row,
                                                 int32_t column);

struct PaletteHit {
    int32_t code = 0;
    int32_t row = 0;
    int32_t column = 0;
    oZone box; // the button (or half cell), inset by twice the gap
};
// The button under `p` (pane units, relative to the grid's origin). No hit outside the grid,
// on an empty cell, on a label or, in a sub-palette, on its selected cell. The two halves of
// a digit-pair cell send their own digits.
[[nodiscard]] std::optional<PaletteHit>
kPaletteHit(const PaletteGrid& grid, const PaletteMetrics& m, oPoint p, bool subPalette);

// The built-in grids: the main grid and the sub-palettes by the low byte of their 0x68nn code
// (empty grids for the variables key sets, which the notebook fills).
[[nodiscard]] const PaletteGrid& kBuiltInMainGrid();
[[nodiscard]] const PaletteGrid& kBuiltInSubPalette(int32_t nn);
// Sub-palette numbers of the built-in table.
constexpr int32_t SUB_PALETTE_COUNT = 0x13;

} // namespace qv
