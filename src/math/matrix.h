#pragma once

// Symbolic matrices: inserting and deleting rows and columns, products with scalars and
// matrices, determinants, inverses through the adjugate, the vector norm and row reduction.
// Matrix arguments are consumed unless said otherwise.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// An empty row (or column) opened before row `at` (0 .. rows); its slots are empty.
void InsertMatrixRow(MathObj m, int32_t at);
void InsertMatrixColumn(MathObj m, int32_t at);
// A new last row (or column) of placeholders.
void AddMatrixRow(MathObj m);
void AddMatrixColumn(MathObj m);
void DeleteMatrixRow(MathObj m, int32_t row);
void DeleteMatrixColumn(MathObj m, int32_t column);

[[nodiscard]] bool IsScalarLike(MathObj x);
// Every element e becomes s e (s on the left) or e s; s is consumed.
[[nodiscard]] MathObj ScaleMatrix(MathObj m, MathObj s, bool sOnLeft);
// a b with at least one matrix; an impossible product stays unevaluated; 1 x 1 -> element.
[[nodiscard]] MathObj MatrixProduct(MathObj a, MathObj b);

enum class DeterminantMethod : uint8_t {
    COFACTORS = 0,
    ROW_REDUCTION = 1,
};
// Throws 66228 for a matrix that is not square. The method is chosen once, when the user
// starts the command, so that a replay computes the same form.
[[nodiscard]] MathObj MatrixDeterminant(MathObj m,
                                        DeterminantMethod method = DeterminantMethod::COFACTORS);
// (1 / det m) times the adjugate; 66228 for anything but a square matrix.
[[nodiscard]] MathObj MatrixInverse(MathObj m);
[[nodiscard]] MathObj VectorNorm(MathObj v);
// A row echelon form of a copy of m (pivots not scaled, nothing above them cleared); m is
// not changed.
[[nodiscard]] MathObj RowReduce(MathObj m);

} // namespace qv
