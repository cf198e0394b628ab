/*
 * Copies a rectangular block of cells out of a matrix, and tiles a source matrix over a block of
 * another. Cells are addressed row by row, as slot row * columns + column. Copying leaves its
 * matrix untouched, while pasting first widens an empty range by inserting columns or rows, then
 * overwrites cells in place and hands the grown range back.
 */
#include "math/matrix_block.h"

#include <algorithm>

#include "base/abort_poll.h"
#include "math/matrix.h"
#include "math/selection_record.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {
namespace {

MathObj CellOf(MathObj m, MatrixDims dims, int32_t row, int32_t column) {
    return GetSubObj(m, row * dims.columns + column);
}

// Opens `count` empty columns (rows) before column (row) `at`.
void InsertColumns(MathObj m, int32_t at, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        InsertMatrixColumn(m, at);
    }
}

void InsertRows(MathObj m, int32_t at, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        InsertMatrixRow(m, at);
    }
}

} // namespace

MathObj SubMatrix(MathObj m, int32_t position) {
    const SelBlock block = UnpackSelBlock(m, position);
    const MatrixDims dims = GetMatrixDims(m);
    // Each end is clamped from its own start, so a reversed block comes out empty instead of with
    // a negative size. In a matrix of 3 rows, rowStart 2 and rowEnd 9 give the single row 2.
    const int32_t top = std::clamp(block.rowStart, 0, dims.rows);
    const int32_t bottom = std::clamp(block.rowEnd, top, dims.rows);
    const int32_t left = std::clamp(block.colStart, 0, dims.columns);
    const int32_t right = std::clamp(block.colEnd, left, dims.columns);
    if (bottom == top || right == left) {
        return nullptr;
    }
    MathObj copy = NewMatrixObj(bottom - top, right - left);
    int32_t slot = 0;
    for (int32_t r = top; r < bottom; ++r) {
        for (int32_t c = left; c < right; ++c) {
            MathObj cell = CellOf(m, dims, r, c);
            SetSubObj(copy, slot++, cell != nullptr ? DupObj(cell) : nullptr);
        }
    }
    return copy;
}

void PasteIntoMatrix(MathObj m, MatrixRange& range, MathObj source) {
    if (ObjType(source) != OBJ_MATRIX) {
        MathObj wrapped = NewMatrixObj(1, 1);
        SetSubObj(wrapped, 0, source);
        source = wrapped;
    }
    // The source is consumed however the paste ends, an Escape between rows included.
    const OwnedObj owned(source);
    // Polled before anything is inserted, so an abort here leaves the target as it was.
    xCheckAbort();
    const MatrixDims from = GetMatrixDims(source);
    if (from.rows <= 0 || from.columns <= 0) {
        return;
    }
    if (range.left == range.right) {
        InsertColumns(m, range.left, from.columns);
        range.right += from.columns;
    } else if (range.top == range.bottom) {
        InsertRows(m, range.top, from.rows);
        range.bottom += from.rows;
    }
    // Read after the insertion, because new columns change the slot number of every cell below the
    // first row.
    const MatrixDims dims = GetMatrixDims(m);
    for (int32_t r = range.top; r < range.bottom && r < dims.rows; ++r) {
        for (int32_t c = range.left; c < range.right && c < dims.columns; ++c) {
            // The remainders repeat the source: with 2 source rows, the third row of the range
            // takes source row 2 % 2 = 0. Empty source cells are pasted as empty slots.
            MathObj cell =
                CellOf(source, from, (r - range.top) % from.rows, (c - range.left) % from.columns);
            SetSubObj(m, r * dims.columns + c, cell != nullptr ? DupObj(cell) : nullptr);
        }
        xCheckAbort();
    }
}

} // namespace qv
