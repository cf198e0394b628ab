#include "math/matrix.h"

#include <algorithm>
#include <vector>

#include "app/assert_log.h"
#include "app/error_codes.h"
#include "app/error_stack.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"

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

void FillEmpty(MathObj m) {
    for (int32_t k = 0; k < SubObjCount(m); ++k) {
        if (GetSubObj(m, k) == nullptr) {
            SetSubObj(m, k, NewPlaceholderObj());
        }
    }
}

// m without row `row` and column `column`, as copies.
MathObj Minor(MathObj m, MatrixDims dims, int32_t row, int32_t column) {
    MathObj minor = NewMatrixObj(dims.rows - 1, dims.columns - 1);
    int32_t k = 0;
    for (int32_t i = 0; i < dims.rows; ++i) {
        for (int32_t j = 0; j < dims.columns; ++j) {
            if (i != row && j != column) {
                SetSubObj(minor, k++, CopyElement(m, dims, i, j));
            }
        }
    }
    return minor;
}

MathObj NewNary(char type, std::vector<MathObj>& children) {
    MathObj node = NewNaryObj(type, static_cast<int32_t>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) {
        SetSubObj(node, static_cast<int32_t>(i), children[i]);
    }
    return node;
}

MathObj CofactorDeterminant(MathObj m, MatrixDims dims) {
    std::vector<MathObj> terms;
    terms.reserve(static_cast<size_t>(dims.rows));
    for (int32_t i = 0; i < dims.rows; ++i) {
        MathObj term =
            NewProductObj(CopyElement(m, dims, i, 0), MatrixDeterminant(Minor(m, dims, i, 0)));
        terms.push_back(i % 2 != 0 ? NewNegObj(term) : term);
    }
    return NewNary(OBJ_SUM, terms);
}

// x y keeping fractions together: (a/b)(c/d) = (a c)/(b d), each part simplified.
MathObj FractionTimes(MathObj x, MathObj y) {
    if (ObjType(x) != OBJ_QUOTIENT && ObjType(y) != OBJ_QUOTIENT) {
        return Simplify(NewProductObj(x, y));
    }
    auto split = [](MathObj q, MathObj& above, MathObj& below) {
        if (ObjType(q) == OBJ_QUOTIENT) {
            below = DetachSecondSubObj(q);
            above = DetachFirstSubObj(q);
            DisposeObj(q);
        } else {
            above = q;
            below = nullptr;
        }
    };
    MathObj a = nullptr;
    MathObj b = nullptr;
    MathObj c = nullptr;
    MathObj d = nullptr;
    split(x, a, b);
    split(y, c, d);
    MathObj above = Simplify(NewProductObj(a, c));
    MathObj below = b == nullptr ? d : d == nullptr ? b : NewProductObj(b, d);
    return NewQuotientObj(above, Simplify(below));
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
    MathObj q = Simplify(NewReciprocalObj(CopyElement(m, dims, a, a)));
    for (int32_t i = a + 1; i < dims.rows; ++i) {
        MathObj s = Simplify(CopyElement(m, dims, i, a));
        SetSubObj(m, i * dims.columns + a, NewZeroObj());
        for (int32_t j = a + 1; j < dims.columns; ++j) {
            MathObj d =
                FractionTimes(FractionTimes(CopyElement(m, dims, a, j), DupObj(q)), DupObj(s));
            MathObj e = Simplify(CopyElement(m, dims, i, j));
            SetSubObj(m, i * dims.columns + j, Simplify(NewSumObj(e, NewNegObj(d))));
        }
        DisposeObj(s);
    }
    DisposeObj(q);
}

MathObj RowReductionDeterminant(MathObj m, MatrixDims dims) {
    MathObj work = DupObj(m);
    bool odd = false;
    for (int32_t i = 0; i < dims.rows; ++i) {
        const int32_t k = PivotRow(work, dims, i);
        if (k < 0) {
            DisposeObj(work);
            return NewZeroObj();
        }
        if (k != i) {
            ExchangeRows(work, dims, k, i);
            odd = !odd;
        }
        EliminateBelow(work, dims, i);
    }
    std::vector<MathObj> diagonal;
    diagonal.reserve(static_cast<size_t>(dims.rows));
    for (int32_t i = 0; i < dims.rows; ++i) {
        diagonal.push_back(CopyElement(work, dims, i, i));
    }
    DisposeObj(work);
    MathObj product = NewNary(OBJ_PRODUCT, diagonal);
    return odd ? NewNegObj(product) : product;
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
    InsertMatrixRow(m, GetMatrixDims(m).rows);
    FillEmpty(m);
}

void AddMatrixColumn(MathObj m) {
    InsertMatrixColumn(m, GetMatrixDims(m).columns);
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
    for (int32_t k = 0; k < SubObjCount(m); ++k) {
        MathObj e = DetachSubObj(m, k);
        if (e == nullptr) {
            e = NewPlaceholderObj();
        }
        SetSubObj(m, k, sOnLeft ? NewProductObj(DupObj(s), e) : NewProductObj(e, DupObj(s)));
    }
    DisposeObj(s);
    return m;
}

namespace {

// Both matrices: element (i, j) is the sum of a(i, k) b(k, j); null when shapes differ.
MathObj ProductOfMatrices(MathObj a, MathObj b) {
    const MatrixDims da = GetMatrixDims(a);
    const MatrixDims db = GetMatrixDims(b);
    if (da.columns != db.rows) {
        return nullptr;
    }
    MathObj result = NewMatrixObj(da.rows, db.columns);
    for (int32_t i = 0; i < da.rows; ++i) {
        for (int32_t j = 0; j < db.columns; ++j) {
            std::vector<MathObj> terms;
            terms.reserve(static_cast<size_t>(da.columns));
            for (int32_t k = 0; k < da.columns; ++k) {
                terms.push_back(NewProductObj(CopyElement(a, da, i, k), CopyElement(b, db, k, j)));
            }
            SetSubObj(result, i * db.columns + j, UnwrapTrivial(NewNary(OBJ_SUM, terms)));
        }
    }
    DisposeObj(a);
    DisposeObj(b);
    return result;
}

} // namespace

MathObj MatrixProduct(MathObj a, MathObj b) {
    MathObj result = nullptr;
    if (ObjType(a) != OBJ_MATRIX) {
        result = IsScalarLike(a) ? ScaleMatrix(b, a, /*sOnLeft=*/true) : NewProductObj(a, b);
    } else if (ObjType(b) != OBJ_MATRIX) {
        result = IsScalarLike(b) ? ScaleMatrix(a, b, /*sOnLeft=*/false) : NewProductObj(a, b);
    } else {
        result = ProductOfMatrices(a, b);
        if (result == nullptr) {
            return NewProductObj(a, b);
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
    DisposeObj(m);
    return _autoReSimplify ? Simplify(det) : det;
}

MathObj MatrixInverse(MathObj m) {
    const MatrixDims dims = GetMatrixDims(m);
    if (ObjType(m) != OBJ_MATRIX || dims.rows != dims.columns) {
        ThrowErrorObj(MatMustBeSquareError, m);
    }
    const int32_t n = dims.rows;
    MathObj adjugate = NewMatrixObj(n, n);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            MathObj cofactor = n == 1 ? NewOneObj() : MatrixDeterminant(Minor(m, dims, j, i));
            SetSubObj(adjugate, i * n + j, (i + j) % 2 != 0 ? NewNegObj(cofactor) : cofactor);
        }
    }
    return NewProductObj(NewReciprocalObj(MatrixDeterminant(m)), adjugate);
}

MathObj VectorNorm(MathObj v) {
    const MatrixDims dims = GetMatrixDims(v);
    QV_CHECK(dims.rows == 1 || dims.columns == 1, "VectorNorm");
    std::vector<MathObj> squares;
    squares.reserve(static_cast<size_t>(SubObjCount(v)));
    for (int32_t k = 0; k < SubObjCount(v); ++k) {
        MathObj e = DetachSubObj(v, k);
        squares.push_back(NewSquareObj(e != nullptr ? e : NewPlaceholderObj()));
    }
    DisposeObj(v);
    return NewSqrtObj(UnwrapTrivial(NewNary(OBJ_SUM, squares)));
}

MathObj RowReduce(MathObj m) {
    MathObj work = DupObj(m);
    const MatrixDims dims = GetMatrixDims(work);
    for (int32_t i = 0; i < dims.rows && i < dims.columns; ++i) {
        const int32_t k = PivotRow(work, dims, i);
        if (k < 0) {
            continue;
        }
        if (k != i) {
            ExchangeRows(work, dims, k, i);
        }
        EliminateBelow(work, dims, i);
    }
    return work;
}

} // namespace qv
