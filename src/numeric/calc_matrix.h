#pragma once

// Vector and matrix values on the calculation stack: building them from evaluated
// elements, subscripts, transposition, dot and cross products, matrix products and scaling,
// and the LU decomposition behind determinants and inverses. Subscripts count from 1.

#include <cstdint>

#include "numeric/calc_stack.h"

namespace qv {

constexpr int32_t INDEX_BASE = 1;
// The interpreter refuses matrices with more rows or columns than this.
constexpr int32_t MAX_CALC_MATRIX_DIM = 4096;

// An entry viewed as a matrix (a scalar as 1 x 1). A widened view is a 1 x 1 value times
// the n x n identity: its off-diagonal elements read as 0.
struct StackMatrix {
    int32_t rows = 1;
    int32_t columns = 1;
    char type = CALC_INT;
    const uint8_t* data = nullptr;
    bool widened = false;
    [[nodiscard]] ComplexValue at(int32_t row, int32_t column) const noexcept;
    [[nodiscard]] bool isVector() const noexcept { return rows == 1 || columns == 1; }
};
[[nodiscard]] StackMatrix SetStackMatrix(int32_t n);
[[nodiscard]] StackMatrix WidenStackMatrix(StackMatrix view, int32_t n) noexcept;

// Pops rows x columns scalars (the last element on top) and pushes one matrix of the
// largest type among them.
void BuildMatrix(int32_t rows, int32_t columns);
// Pushes element `index` (row order) of an entry lying below the top.
void PushElement(const uint8_t* entry, int32_t index);
struct CalcIndices {
    int32_t row = 0;
    int32_t column = 0;
    bool single = false;
};
// Pops a subscript: a 2-vector gives a row and a column, a scalar one index (base removed).
[[nodiscard]] CalcIndices PopIndices();
void SubscriptTop();
void Transpose(bool conjugate);
void ConjTransposeTop();
void DotTop();
void CrossTop();
void MatrixProductTop();
// Pushes `count` values of `type` as a rows x columns matrix (a scalar when 1 x 1).
void PushMatrixValues(char type, int32_t rows, int32_t columns, const ComplexValue* values);
// The determinant of the square matrix on top replaces it.
void DeterminantTop();
// The inverse of the square matrix on top replaces it; a singular matrix gives NaNs.
void InverseTop();

} // namespace qv
