#pragma once

// Blocks of matrices: copying one out and pasting into one.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// A block of cells: rows [top, bottom), columns [left, right).
struct MatrixRange {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A new matrix of copies of the cells the selection position covers (clamped to the
// matrix); null when the block has no row or no column.
[[nodiscard]] MathObj SubMatrix(MathObj m, int32_t position);
// Pastes `source` (owned; a non-matrix counts as 1 x 1) into the range, repeating a smaller
// source across it. An empty column range first gets the source's columns inserted, else an
// empty row range its rows; the range comes back with its grown ends.
void PasteIntoMatrix(MathObj m, MatrixRange& range, MathObj source);

} // namespace qv
