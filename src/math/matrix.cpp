#include "math/matrix.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

namespace {

MathObj Element(MathObj m, MatrixDims dims, int32_t i, int32_t j) {
    return GetSubObj(m, i * dims.columns + j);
}

MathObj CopyElement(MathObj m, MatrixDims dims, int32_t i, int32_t j) {
    MathObj e = Element(m, dims, i, j);
    return e != nullptr ? DupObj(e) : NewPlaceholderObj();
}

// Rebuilds m in place as rows x columns; `source(i, j)` names the old slot of each new
// element, or -1 for an empty slot. Elements not named are disposed.
template <class Source>
void Relayout(MathObj m, int32_t rows, int32_t columns, Source source) {
    const int32_t oldCount = SubObjCount(m);
    std::vector<MathObj> old(static_cast<size_t>(oldCount));
    for (int32_t k = 0; k < oldCount; ++k) {
        old[k] = DetachSubObj(m, k);
    }
    const int32_t count = rows * columns;
    (void)ResizeObjHandle(m, ObjBlockSize(static_cast<size_t>(count), sizeof(int32_t)), 0);
    Blk(m).count = count;
    for (int32_t k = 0; k < count; ++k) {
        SubObjSlots(m)[k] = nullptr;
    }
    SetMatrixDims(m, {rows, columns});
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t from = source(i, j);
            if (from >= 0) {
                SetSubObj(m, i * columns + j, old[from]);
                old[from] = nullptr;
            }
        }
    }
    for (MathObj leftover : old) {
        DisposeObj(leftover);
    }
}

// A matrix grows key by key as it is typed: it may not pass the dimensions and the count of
// elements an object can hold.
void CheckMatrixGrowth(int32_t rows, int32_t columns) {
    if (rows > MAX_MATRIX_DIM || columns > MAX_MATRIX_DIM ||
        int64_t{rows} * columns > MAX_NARY_CHILDREN) {
        xThrowError(SummationTooLargeError);
    }
}

// Grows m to `dims` by placeholders after its last element. The elements are stored row by
// row, so a new last row (or a new last column of a one-row matrix) moves none of them, and
// the block grows with slack: typing a matrix row by row costs the new cells only.
void AppendCells(MathObj m, MatrixDims dims) {
    const int32_t oldCount = SubObjCount(m);
    const int32_t count = dims.rows * dims.columns;
    (void)ResizeObjHandle(m, ObjBlockSize(static_cast<size_t>(count), sizeof(int32_t)),
                          static_cast<size_t>(count / 8) * sizeof(MathObj));
    Blk(m).count = count;
    for (int32_t k = oldCount; k < count; ++k) {
        SubObjSlots(m)[k] = nullptr;
    }
    SetMatrixDims(m, dims);
    for (int32_t k = oldCount; k < count; ++k) {
        SetSubObj(m, k, NewPlaceholderObj());
    }
}

void FillEmpty(MathObj m) {
    for (int32_t k = 0; k < SubObjCount(m); ++k) {
        if (GetSubObj(m, k) == nullptr) {
            SetSubObj(m, k, NewPlaceholderObj());
        }
    }
}

// m without row `row` and column `column`, as copies.
MathObj Minor(MathObj m, MatrixDims dims, int32_t row, int32_t column) {
    OwnedObj minor(NewMatrixObj(dims.rows - 1, dims.columns - 1));
    int32_t k = 0;
    for (int32_t i = 0; i < dims.rows; ++i) {
        for (int32_t j = 0; j < dims.columns; ++j) {
            if (i != row && j != column) {
                SetSubObj(minor.get(), k++, CopyElement(m, dims, i, j));
            }
        }
    }
    return minor.release();
}

// a b, both owned until the product holds them.
MathObj OwnedProduct(OwnedObj a, OwnedObj b) {
    MathObj left = a.release();
    return NewProductObj(left, b.release());
}

MathObj CofactorDeterminant(MathObj m, MatrixDims dims) {
    OwnedObj sum(NewNaryObj(OBJ_SUM, dims.rows));
    for (int32_t i = 0; i < dims.rows; ++i) {
        OwnedObj element(CopyElement(m, dims, i, 0));
        OwnedObj minor(MatrixDeterminant(Minor(m, dims, i, 0)));
        MathObj term = OwnedProduct(std::move(element), std::move(minor));
        SetSubObj(sum.get(), i, i % 2 != 0 ? NewNegObj(term) : term);
    }
    return sum.release();
}

// The numerator and denominator of q (null for a plain q), each owned.
struct OwnedFraction {
    OwnedObj above;
    OwnedObj below;
};

OwnedFraction SplitFraction(OwnedObj q) {
    if (ObjType(q.get()) != OBJ_QUOTIENT) {
        return {std::move(q), nullptr};
    }
    OwnedObj below(DetachSecondSubObj(q.get()));
    return {OwnedObj(DetachFirstSubObj(q.get())), std::move(below)};
}

// x y keeping fractions together: (a/b)(c/d) = (a c)/(b d), each part simplified. Both are
// consumed.
MathObj FractionTimes(MathObj x, MathObj y) {
    OwnedObj ownX(x);
    OwnedObj ownY(y);
    if (ObjType(x) != OBJ_QUOTIENT && ObjType(y) != OBJ_QUOTIENT) {
        return Simplify(OwnedProduct(std::move(ownX), std::move(ownY)));
    }
    OwnedFraction left = SplitFraction(std::move(ownX));
    OwnedFraction right = SplitFraction(std::move(ownY));
    OwnedObj above(Simplify(OwnedProduct(std::move(left.above), std::move(right.above))));
    OwnedObj below = !left.below ? std::move(right.below)
                     : !right.below
                         ? std::move(left.below)
                         : OwnedObj(OwnedProduct(std::move(left.below), std::move(right.below)));
    OwnedObj simpleBelow(Simplify(below.release()));
    MathObj numerator = above.release();
    return NewQuotientObj(numerator, simpleBelow.release());
}

bool SimplifiesToZero(MathObj e) {
    MathObj s = Simplify(e != nullptr ? DupObj(e) : NewPlaceholderObj());
    const bool zero = IsZeroObj(s);
    DisposeObj(s);
    return zero;
}

int32_t PivotRow(MathObj m, MatrixDims dims, int32_t column) {
    for (int32_t k = column; k < dims.rows; ++k) {
        if (!SimplifiesToZero(Element(m, dims, k, column))) {
            return k;
        }
    }
    return -1;
}

void ExchangeRows(MathObj m, MatrixDims dims, int32_t a, int32_t b) {
    for (int32_t j = 0; j < dims.columns; ++j) {
        MathObj x = DetachSubObj(m, a * dims.columns + j);
        MathObj y = DetachSubObj(m, b * dims.columns + j);
        SetSubObj(m, a * dims.columns + j, y);
        SetSubObj(m, b * dims.columns + j, x);
    }
}

// Clears column `a` below the pivot (a, a).
void EliminateBelow(MathObj m, MatrixDims dims, int32_t a) {
    const OwnedObj q(Simplify(NewReciprocalObj(CopyElement(m, dims, a, a))));
    for (int32_t i = a + 1; i < dims.rows; ++i) {
        const OwnedObj s(Simplify(CopyElement(m, dims, i, a)));
        SetSubObj(m, i * dims.columns + a, NewZeroObj());
        for (int32_t j = a + 1; j < dims.columns; ++j) {
            OwnedObj pivotRow(CopyElement(m, dims, a, j));
            OwnedObj qCopy(DupObj(q.get()));
            OwnedObj scaled(FractionTimes(pivotRow.release(), qCopy.release()));
            OwnedObj sCopy(DupObj(s.get()));
            OwnedObj d(FractionTimes(scaled.release(), sCopy.release()));
            OwnedObj e(Simplify(CopyElement(m, dims, i, j)));
            MathObj difference = NewSumObj(e.release(), NewNegObj(d.release()));
            SetSubObj(m, i * dims.columns + j, Simplify(difference));
        }
    }
}

// How bringing a matrix to row echelon form went.
struct Echelon {
    bool oddExchanges = false; // the rows were exchanged an odd number of times
    bool complete = true;      // false when a column had no pivot and the caller stopped there
};

// Brings work to row echelon form in place (pivots not scaled, nothing above them cleared).
Echelon EchelonForm(MathObj work, MatrixDims dims, bool stopAtMissingPivot) {
    Echelon result;
    for (int32_t i = 0; i < dims.rows && i < dims.columns; ++i) {
        const int32_t k = PivotRow(work, dims, i);
        if (k < 0) {
            if (stopAtMissingPivot) {
                result.complete = false;
                return result;
            }
            continue;
        }
        if (k != i) {
            ExchangeRows(work, dims, k, i);
            result.oddExchanges = !result.oddExchanges;
        }
        EliminateBelow(work, dims, i);
    }
    return result;
}

MathObj RowReductionDeterminant(MathObj m, MatrixDims dims) {
    const OwnedObj work(DupObj(m));
    const Echelon echelon = EchelonForm(work.get(), dims, /*stopAtMissingPivot=*/true);
    if (!echelon.complete) {
        return NewZeroObj();
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, dims.rows));
    for (int32_t i = 0; i < dims.rows; ++i) {
        SetSubObj(product.get(), i, CopyElement(work.get(), dims, i, i));
    }
    return echelon.oddExchanges ? NewNegObj(product.release()) : product.release();
}

} // namespace

void InsertMatrixRow(MathObj m, int32_t at) {
    const MatrixDims dims = GetMatrixDims(m);
    // A place beyond an edge opens the row at that edge.
    at = std::clamp(at, 0, dims.rows);
    Relayout(m, dims.rows + 1, dims.columns, [&](int32_t i, int32_t j) {
        if (i == at) {
            return -1;
        }
        return (i < at ? i : i - 1) * dims.columns + j;
    });
}

void InsertMatrixColumn(MathObj m, int32_t at) {
    const MatrixDims dims = GetMatrixDims(m);
    at = std::clamp(at, 0, dims.columns);
    Relayout(m, dims.rows, dims.columns + 1, [&](int32_t i, int32_t j) {
        if (j == at) {
            return -1;
        }
        return i * dims.columns + (j < at ? j : j - 1);
    });
}

void AddMatrixRow(MathObj m) {
    const MatrixDims dims = GetMatrixDims(m);
    CheckMatrixGrowth(dims.rows + 1, dims.columns);
    AppendCells(m, {dims.rows + 1, dims.columns});
}

void AddMatrixColumn(MathObj m) {
    const MatrixDims dims = GetMatrixDims(m);
    CheckMatrixGrowth(dims.rows, dims.columns + 1);
    if (dims.rows == 1) {
        AppendCells(m, {1, dims.columns + 1});
        return;
    }
    InsertMatrixColumn(m, dims.columns);
    FillEmpty(m);
}

void DeleteMatrixRow(MathObj m, int32_t row) {
    const MatrixDims dims = GetMatrixDims(m);
    // A row the matrix does not have is not deleted (nor another one in its place).
    if (row < 0 || row >= dims.rows) {
        return;
    }
    Relayout(m, dims.rows - 1, dims.columns,
             [&](int32_t i, int32_t j) { return (i < row ? i : i + 1) * dims.columns + j; });
}

void DeleteMatrixColumn(MathObj m, int32_t column) {
    const MatrixDims dims = GetMatrixDims(m);
    if (column < 0 || column >= dims.columns) {
        return;
    }
    Relayout(m, dims.rows, dims.columns - 1,
             [&](int32_t i, int32_t j) { return i * dims.columns + (j < column ? j : j + 1); });
}

bool IsScalarLike(MathObj x) {
    return GetClass(x) < CLASS_MATRIX || IsDerivOperator(x) || ObjType(x) == OBJ_SUMMATION;
}

MathObj ScaleMatrix(MathObj m, MathObj s, bool sOnLeft) {
    OwnedObj matrix(m);
    const OwnedObj scalar(s);
    for (int32_t k = 0; k < SubObjCount(m); ++k) {
        OwnedObj e(DetachSubObj(m, k));
        if (!e) {
            e.reset(NewPlaceholderObj());
        }
        OwnedObj copy(DupObj(s));
        SetSubObj(m, k,
                  sOnLeft ? OwnedProduct(std::move(copy), std::move(e))
                          : OwnedProduct(std::move(e), std::move(copy)));
    }
    return matrix.release();
}

namespace {

// Both matrices: element (i, j) is the sum of a(i, k) b(k, j); null when shapes differ.
MathObj ProductOfMatrices(MathObj a, MathObj b) {
    const MatrixDims da = GetMatrixDims(a);
    const MatrixDims db = GetMatrixDims(b);
    if (da.columns != db.rows) {
        return nullptr;
    }
    OwnedObj result(NewMatrixObj(da.rows, db.columns));
    for (int32_t i = 0; i < da.rows; ++i) {
        for (int32_t j = 0; j < db.columns; ++j) {
            OwnedObj sum(NewNaryObj(OBJ_SUM, da.columns));
            for (int32_t k = 0; k < da.columns; ++k) {
                OwnedObj left(CopyElement(a, da, i, k));
                OwnedObj right(CopyElement(b, db, k, j));
                SetSubObj(sum.get(), k, OwnedProduct(std::move(left), std::move(right)));
            }
            SetSubObj(result.get(), i * db.columns + j, UnwrapTrivial(sum.release()));
        }
    }
    return result.release();
}

// A determinant that simplifies to 0 (a copy is simplified).
bool IsZeroDeterminant(MathObj det) {
    if (det == nullptr) {
        return false;
    }
    const OwnedObj simplified(Simplify(DupObj(det)));
    return IsZeroObj(simplified.get()) ||
           (ObjType(simplified.get()) == OBJ_REAL && RealObjValue(simplified.get()) == 0.0);
}

} // namespace

MathObj MatrixProduct(MathObj a, MathObj b) {
    MathObj result = nullptr;
    if (ObjType(a) != OBJ_MATRIX) {
        result = IsScalarLike(a) ? ScaleMatrix(b, a, /*sOnLeft=*/true) : NewProductObj(a, b);
    } else if (ObjType(b) != OBJ_MATRIX) {
        result = IsScalarLike(b) ? ScaleMatrix(a, b, /*sOnLeft=*/false) : NewProductObj(a, b);
    } else {
        OwnedObj left(a);
        OwnedObj right(b);
        result = ProductOfMatrices(a, b);
        if (result == nullptr) {
            return OwnedProduct(std::move(left), std::move(right));
        }
    }
    // A 1 x 1 result is its element.
    if (ObjType(result) == OBJ_MATRIX && SubObjCount(result) == 1) {
        MathObj single = DetachSubObj(result, 0);
        DisposeObj(result);
        return single;
    }
    return result;
}

MathObj MatrixDeterminant(MathObj m, DeterminantMethod method) {
    const OwnedObj matrix(m);
    const MatrixDims dims = GetMatrixDims(m);
    if (ObjType(m) != OBJ_MATRIX || dims.rows != dims.columns) {
        xThrowError(MatMustBeSquareError);
    }
    MathObj det = nullptr;
    if (dims.rows == 1) {
        det = DetachSubObj(m, 0);
    } else if (dims.rows == 2) {
        det = NewDiffObj(NewProductObj(DetachSubObj(m, 0), DetachSubObj(m, 3)),
                         NewProductObj(DetachSubObj(m, 2), DetachSubObj(m, 1)));
    } else if (method == DeterminantMethod::ROW_REDUCTION) {
        det = RowReductionDeterminant(m, dims);
    } else {
        det = CofactorDeterminant(m, dims);
    }
    return _autoReSimplify ? Simplify(det) : det;
}

MathObj MatrixInverse(MathObj m) {
    OwnedObj matrix(m);
    const MatrixDims dims = GetMatrixDims(m);
    if (ObjType(m) != OBJ_MATRIX || dims.rows != dims.columns) {
        // The matrix is consumed, so the error names no object.
        xThrowError(MatMustBeSquareError);
    }
    const int32_t n = dims.rows;
    OwnedObj adjugate(NewMatrixObj(n, n));
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            MathObj cofactor = n == 1 ? NewOneObj() : MatrixDeterminant(Minor(m, dims, j, i));
            SetSubObj(adjugate.get(), i * n + j, (i + j) % 2 != 0 ? NewNegObj(cofactor) : cofactor);
        }
    }
    OwnedObj determinant(MatrixDeterminant(matrix.release()));
    if (IsZeroDeterminant(determinant.get())) {
        // 1/0 times the adjugate would read as an infinite matrix.
        xThrowError(MatrixNoInverseError);
    }
    OwnedObj reciprocal(NewReciprocalObj(determinant.release()));
    return OwnedProduct(std::move(reciprocal), std::move(adjugate));
}

MathObj VectorNorm(MathObj v) {
    const OwnedObj vector(v);
    const MatrixDims dims = GetMatrixDims(v);
    QV_CHECK(dims.rows == 1 || dims.columns == 1, "VectorNorm");
    OwnedObj sum(NewNaryObj(OBJ_SUM, SubObjCount(v)));
    for (int32_t k = 0; k < SubObjCount(v); ++k) {
        MathObj e = DetachSubObj(v, k);
        SetSubObj(sum.get(), k, NewSquareObj(e != nullptr ? e : NewPlaceholderObj()));
    }
    return NewSqrtObj(UnwrapTrivial(sum.release()));
}

MathObj RowReduce(MathObj m) {
    OwnedObj work(DupObj(m));
    const MatrixDims dims = GetMatrixDims(work.get());
    (void)EchelonForm(work.get(), dims, /*stopAtMissingPivot=*/false);
    return work.release();
}

} // namespace qv
