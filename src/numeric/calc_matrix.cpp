/*
 * Does vector and matrix arithmetic on the topmost entries of the calculation stack and leaves the
 * result in their place. SetStackMatrix returns a view that points straight into stack memory, so
 * a routine either copies the elements out before it drops the operands, or pushes its result
 * first and then removes the operands from beneath it. Determinants and inverses share
 * LUDecompose, which runs on doubles for integer and real matrices and on std::complex for complex
 * ones. Unsuitable shapes throw, while an out-of-range subscript or a singular inverse yields NaN.
 */
#include "numeric/calc_matrix.h"

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "numeric/calc_arith.h"
#include "numeric/non_finite.h"

namespace qv {

namespace {

// A zero pivot is replaced by the smallest normal double so that elimination can go on.
constexpr double TINY_PIVOT = 2.2250738585072014e-308;

// An element read as PopInt reads a scalar.
int32_t ElemToInt(char type, const uint8_t* data, int32_t index) {
    if (type == CALC_INT) {
        return ReadIntElem(data, index);
    }
    const ComplexValue z = ReadElemAsComplex(type, data, index);
    // Halves round up, so 2.5 gives 3 and -2.5 gives -2. The range test is negated so that a NaN,
    // which fails both comparisons, throws instead of reaching the cast. For a complex element
    // just the real part counts.
    const double rounded = std::floor(z.re + 0.5);
    if (!(rounded >= -CALC_INT_LIMIT && rounded < CALC_INT_LIMIT)) {
        xThrowError(type == CALC_REAL ? RealToIntError : TooAbstractError);
    }
    return static_cast<int32_t>(rounded);
}

// The integer and real cases drop the imaginary part, so the caller must pick a type wide enough
// for its values.
void WriteElem(char type, uint8_t* data, int32_t index, ComplexValue value) {
    switch (type) {
    case CALC_INT:
        WriteIntElem(data, index, static_cast<int32_t>(value.re));
        break;
    case CALC_REAL:
        WriteRealElem(data, index, value.re);
        break;
    default:
        WriteComplexElem(data, index, value);
    }
}

std::vector<ComplexValue> ReadAll(const StackMatrix& m) {
    std::vector<ComplexValue> values(static_cast<size_t>(m.rows) * m.columns);
    for (int32_t i = 0; i < m.rows; ++i) {
        for (int32_t j = 0; j < m.columns; ++j) {
            values[i * m.columns + j] = m.at(i, j);
        }
    }
    return values;
}

template <class T>
double Magnitude(T v) {
    return std::abs(v);
}

// Element and ToComplex let one LU template serve both number types; the double version ignores
// the imaginary part, so it suits integer and real matrices.
template <class T>
T Element(const ComplexValue& c);
template <>
double Element<double>(const ComplexValue& c) {
    return c.re;
}
template <>
std::complex<double> Element<std::complex<double>>(const ComplexValue& c) {
    return {c.re, c.im};
}

template <class T>
ComplexValue ToComplex(T v) {
    if constexpr (std::is_same_v<T, double>) {
        return {v, 0};
    } else {
        return {v.real(), v.imag()};
    }
}

// Crout's decomposition with implicit partial pivoting, in place on a row-major n x n
// array. The arrays grow with the matrix, so any size the stack holds can be decomposed.
template <class T>
struct LUResult {
    // Holds both factors: the multipliers of L below the diagonal, whose own diagonal of ones is
    // not stored, and U on and above it.
    std::vector<T> a;
    // Element j is the row exchanged with row j at step j, so this is a list of swaps to replay in
    // order, not a final row order.
    std::vector<int32_t> permutation;
    int parity = 1;
    bool singular = false;
};

// Finishes column j on and below the diagonal, then brings the row with the largest scaled
// magnitude to row j. The entries above the diagonal in this column must be final already, because
// the sums read them.
template <class T>
void ChoosePivot(LUResult<T>& lu, std::vector<double>& scale, int32_t n, int32_t j) {
    std::vector<T>& a = lu.a;
    // Starting below 0 lets a row of zeros, whose merit is 0, still be chosen.
    double best = -1;
    int32_t pivot = j;
    for (int32_t i = j; i < n; ++i) {
        T sum = a[i * n + j];
        for (int32_t k = 0; k < j; ++k) {
            sum -= a[i * n + k] * a[k * n + j];
        }
        a[i * n + j] = sum;
        const double merit = scale[i] * Magnitude(sum);
        // A later row wins ties.
        if (merit >= best) {
            best = merit;
            pivot = i;
        }
    }
    if (pivot != j) {
        for (int32_t k = 0; k < n; ++k) {
            std::swap(a[pivot * n + k], a[j * n + k]);
        }
        lu.parity = -lu.parity;
        // The scales follow their rows, since later columns weigh the displaced row again.
        std::swap(scale[pivot], scale[j]);
    }
    lu.permutation[j] = pivot;
}

// Handles each column in three steps: the U part above the diagonal, the pivot choice, the
// division by the pivot. For rows (1, 2) and (3, 4) the scales are 1/2 and 1/4 and the first
// merits 0.5 and 0.75, so the rows swap and parity becomes -1. The multiplier is then 1/3 and the
// last pivot 2 - 4/3 = 2/3.
template <class T>
LUResult<T> LUDecompose(const std::vector<ComplexValue>& values, int32_t n) {
    LUResult<T> lu;
    lu.a.resize(static_cast<size_t>(n) * n);
    lu.permutation.resize(n);
    for (size_t k = 0; k < lu.a.size(); ++k) {
        lu.a[k] = Element<T>(values[k]);
    }
    std::vector<double> scale(n);
    for (int32_t i = 0; i < n; ++i) {
        double big = 0;
        for (int32_t j = 0; j < n; ++j) {
            big = std::max(big, Magnitude(lu.a[i * n + j]));
        }
        // Dividing by the row's largest magnitude keeps a row from winning merely because its
        // numbers are large. A zero row gets 0, which avoids a division by zero.
        scale[i] = big == 0 ? 0 : 1 / big;
    }
    std::vector<T>& a = lu.a;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < j; ++i) {
            T sum = a[i * n + j];
            for (int32_t k = 0; k < i; ++k) {
                sum -= a[i * n + k] * a[k * n + j];
            }
            a[i * n + j] = sum;
        }
        ChoosePivot(lu, scale, n, j);
        if (Magnitude(a[j * n + j]) == 0) {
            a[j * n + j] = TINY_PIVOT;
            lu.singular = true;
        }
        const T factor = T(1) / a[j * n + j];
        for (int32_t i = j + 1; i < n; ++i) {
            a[i * n + j] *= factor;
        }
    }
    return lu;
}

// Solves for one column of the inverse at a time, passing the matching column of the identity
// through L and then through U.
template <class T>
std::vector<ComplexValue> LUInverse(const LUResult<T>& lu, int32_t n) {
    std::vector<ComplexValue> inverse(static_cast<size_t>(n) * n);
    std::vector<T> column(n);
    for (int32_t c = 0; c < n; ++c) {
        for (int32_t i = 0; i < n; ++i) {
            column[i] = i == c ? T(1) : T(0);
        }
        for (int32_t i = 0; i < n; ++i) {
            // Forward substitution replays the row swaps as it goes. L has ones on its diagonal,
            // so no division is needed.
            const int32_t p = lu.permutation[i];
            T sum = column[p];
            column[p] = column[i];
            for (int32_t k = 0; k < i; ++k) {
                sum -= lu.a[i * n + k] * column[k];
            }
            column[i] = sum;
        }
        // Back substitution runs upward because row i needs the unknowns after it.
        for (int32_t i = n - 1; i >= 0; --i) {
            T sum = column[i];
            for (int32_t k = i + 1; k < n; ++k) {
                sum -= lu.a[i * n + k] * column[k];
            }
            column[i] = sum / lu.a[i * n + i];
        }
        for (int32_t i = 0; i < n; ++i) {
            // A singular matrix has no inverse: every element is undefined.
            inverse[i * n + c] = lu.singular ? ComplexValue{NOT_A_NUMBER, 0} : ToComplex(column[i]);
        }
    }
    return inverse;
}

// Multiplies the pivots and the swap sign: rows (1, 2) and (3, 4) give -1 * 3 * 2/3 = -2. The
// singular flag is tested first, as the product would otherwise include the substituted
// TINY_PIVOT.
template <class T>
ComplexValue Determinant(const std::vector<ComplexValue>& values, int32_t n) {
    const LUResult<T> lu = LUDecompose<T>(values, n);
    if (lu.singular) {
        return {0, 0};
    }
    T d = T(lu.parity);
    for (int32_t j = 0; j < n; ++j) {
        d *= lu.a[j * n + j];
    }
    return ToComplex(d);
}

StackMatrix SquareTop() {
    const StackMatrix m = SetStackMatrix(0);
    if (m.rows != m.columns) {
        xThrowError(MatMustBeSquareError);
    }
    return m;
}

// Scales every element of `matrix` by the 1 x 1 `scalar`; both operands are replaced.
void ScaleMatrix(const StackMatrix& scalar, const StackMatrix& matrix) {
    const char type =
        scalar.type == CALC_COMPLEX || matrix.type == CALC_COMPLEX ? CALC_COMPLEX : CALC_REAL;
    const ComplexValue s = scalar.at(0, 0);
    // The elements are copied before the drop because the push that follows reuses the operands'
    // memory.
    std::vector<ComplexValue> values = ReadAll(matrix);
    for (ComplexValue& v : values) {
        v = type == CALC_REAL ? ComplexValue{s.re * v.re, 0} : ComplexMul(s, v);
    }
    DropStackEntries(0, 2);
    PushMatrixValues(type, matrix.rows, matrix.columns, values.data());
}

// Orientation does not matter: a row may be paired with a column if both hold the same number of
// elements.
void CheckVectorPair(const StackMatrix& s, const StackMatrix& t, int32_t error) {
    if (!t.isVector() || !s.isVector() || s.rows * s.columns != t.rows * t.columns) {
        xThrowError(error);
    }
}

} // namespace

// A widened view has one stored element, so each diagonal position reads element 0. In an ordinary
// view a position outside the bounds gives a default value instead of reading beyond the entry.
ComplexValue StackMatrix::at(int32_t row, int32_t column) const noexcept {
    if (widened) {
        return row == column ? ReadElemAsComplex(type, data, 0) : ComplexValue{};
    }
    if (row < 0 || row >= rows || column < 0 || column >= columns) {
        return {};
    }
    return ReadElemAsComplex(type, data, row * columns + column);
}

// Views the entry n places below the top without popping it. The view must not be read once its
// entry has been dropped and something else pushed. StackEntryAt returns the stack end when there
// are too few entries, which throws here.
StackMatrix SetStackMatrix(int32_t n) {
    uint8_t* entry = StackEntryAt(n);
    if (entry >= _calcStackEnd) {
        xThrowError(MustBeScalarError);
    }
    const EntryShape shape = EntryShapeOf(entry);
    if (shape.levels > 2) {
        xThrowError(MatrixTooBigError);
    }
    return {shape.rows(), shape.columns(), shape.type, StackEntryData(entry), false};
}

StackMatrix WidenStackMatrix(StackMatrix view, int32_t n) noexcept {
    view.rows = n;
    view.columns = n;
    view.widened = true;
    return view;
}

void PushMatrixValues(char type, int32_t rows, int32_t columns, const ComplexValue* values) {
    // A 1 x 1 result, such as a 1 x 3 matrix times a 3 x 1 one, gets no levels so that TopIsScalar
    // and the scalar pops accept it.
    const bool scalar = rows == 1 && columns == 1;
    uint8_t* data = PushEntry({type, static_cast<uint8_t>(scalar ? 0 : 2), rows, columns});
    for (int32_t k = 0; k < rows * columns; ++k) {
        WriteElem(type, data, k, values[k]);
    }
}

// The first pass only walks the entries, checking them and finding the common type before anything
// is popped, so a missing or non-scalar element throws with the operands still in place.
void BuildMatrix(int32_t rows, int32_t columns) {
    const int32_t count = rows * columns;
    char type = CALC_INT;
    uint8_t* entry = _calcStackTop;
    for (int32_t k = 0; k < count; ++k) {
        if (entry >= _calcStackEnd) {
            xThrowError(MustBeScalarError);
        }
        CheckTopScalar(entry);
        // Relies on the type codes rising from integer through real to complex: one real among
        // integers makes the whole matrix real.
        type = std::max(type, static_cast<char>(entry[0]));
        entry += StackEntrySize(entry);
    }
    // Reused between calls, so building a matrix allocates only when it is the largest yet.
    static std::vector<ComplexValue> gathered;
    gathered.resize(static_cast<size_t>(count));
    for (int32_t k = count - 1; k >= 0; --k) {
        if (type == CALC_INT) {
            gathered[k] = {static_cast<double>(PopInt()), 0};
        } else if (type == CALC_REAL) {
            gathered[k] = {PopReal(), 0};
        } else {
            gathered[k] = PopComplex();
        }
    }
    uint8_t* data = PushEntry({type, 2, rows, columns});
    for (int32_t k = 0; k < count; ++k) {
        WriteElem(type, data, k, gathered[k]);
    }
}

// Keeps the element's type, so a complex element whose imaginary part is 0 stays complex, whereas
// PushComplex would make it a real.
void PushElement(const uint8_t* entry, int32_t index) {
    const char type = static_cast<char>(entry[0]);
    const uint8_t* data = entry + StackHeaderSize(entry);
    const ComplexValue value = ReadElemAsComplex(type, data, index);
    switch (type) {
    case CALC_INT:
        PushInt(ReadIntElem(data, index));
        break;
    case CALC_REAL:
        PushReal(value.re);
        break;
    default:
        WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, value);
    }
}

// Values are rounded before the base comes off: the scalar 3 becomes row 2, and the vector (2, 3)
// becomes row 1, column 2.
CalcIndices PopIndices() {
    if (TopIsScalar()) {
        return {PopInt() - INDEX_BASE, 0, true};
    }
    const StackMatrix m = SetStackMatrix(0);
    if (!m.isVector() || m.rows * m.columns != 2) {
        xThrowError(BadMatSubscriptError);
    }
    const int32_t row = ElemToInt(m.type, m.data, 0) - INDEX_BASE;
    const int32_t column = ElemToInt(m.type, m.data, 1) - INDEX_BASE;
    DropStackEntries(0, 1);
    return {row, column, false};
}

void SubscriptTop() {
    const CalcIndices index = PopIndices();
    // Pushes move the top toward lower addresses, so this pointer stays good until the final
    // DropStackEntries removes the entry from under the result.
    const uint8_t* base = _calcStackTop;
    const EntryShape shape = EntryShapeOf(base);
    const int32_t r = shape.rows();
    const int32_t c = shape.columns();
    // A scalar acts as a multiple of an identity matrix of no fixed size: equal row and column
    // give the value, unequal ones 0. A single index gives NaN, as does an off-diagonal pair when
    // the scalar is NaN.
    if (shape.levels == 0) {
        const ComplexValue x = ReadElemAsComplex(shape.type, StackEntryData(_calcStackTop), 0);
        const bool undefined = std::isnan(x.re) || std::isnan(x.im);
        if (!index.single && index.row == index.column) {
            DupTop();
        } else if (index.single || undefined) {
            PushReal(NOT_A_NUMBER);
        } else {
            PushInt(0);
        }
    } else if (!index.single) {
        // In a 2 x 3 matrix the subscript (2, 3) has become row 1, column 2, hence element 1 * 3 +
        // 2 = 5, the last one.
        const bool inside =
            index.row >= 0 && index.row < r && index.column >= 0 && index.column < c;
        inside ? PushElement(base, index.row * c + index.column) : PushReal(NOT_A_NUMBER);
    } else if (r == 1 || c == 1) {
        const bool inside = index.row >= 0 && index.row < r * c;
        inside ? PushElement(base, index.row) : PushReal(NOT_A_NUMBER);
    } else if (index.row >= 0 && index.row < r) {
        // A single index into a matrix selects a whole row, pushed in order so that BuildMatrix
        // finds the last element on top.
        for (int32_t j = 0; j < c; ++j) {
            PushElement(base, index.row * c + j);
        }
        BuildMatrix(1, c);
    } else {
        PushReal(NOT_A_NUMBER);
    }
    DropStackEntries(1, 1);
}

void Transpose(bool conjugate) {
    const StackMatrix m = SetStackMatrix(0);
    std::vector<ComplexValue> values(static_cast<size_t>(m.rows) * m.columns);
    for (int32_t i = 0; i < m.rows; ++i) {
        for (int32_t j = 0; j < m.columns; ++j) {
            ComplexValue v = m.at(i, j);
            if (conjugate) {
                v.im = -v.im;
            }
            // Element (0, 2) of a 2 x 3 matrix goes to place 2 * 2 + 0 = 4 of the 3 x 2 result.
            values[j * m.rows + i] = v;
        }
    }
    const char type = m.type;
    DropStackEntries(0, 1);
    uint8_t* data = PushEntry({type, 2, m.columns, m.rows});
    for (size_t k = 0; k < values.size(); ++k) {
        WriteElem(type, data, static_cast<int32_t>(k), values[k]);
    }
}

void ConjTransposeTop() {
    if (!TopIsScalar()) {
        Transpose(/*conjugate=*/true);
        return;
    }
    if (TopType() == CALC_COMPLEX) {
        uint8_t* data = StackEntryData(_calcStackTop);
        const ComplexValue z = ReadComplexElem(data, 0);
        WriteComplexElem(data, 0, {z.re, -z.im});
    }
}

// Accumulates on the stack so that MultiplyTop and AddTop deal with the element types. The
// operands stay below the running sum until the end, which keeps both pointers usable.
void DotTop() {
    const StackMatrix t = SetStackMatrix(0);
    const StackMatrix s = SetStackMatrix(1);
    CheckVectorPair(s, t, BadDotProdError);
    const uint8_t* right = _calcStackTop;
    const uint8_t* left = StackEntryAt(1);
    PushInt(0);
    for (int32_t i = 0; i < t.rows * t.columns; ++i) {
        PushElement(right, i);
        PushElement(left, i);
        MultiplyTop();
        AddTop();
    }
    DropStackEntries(1, 2);
}

// Two-element vectors give a single number, three-element ones a vector. With a = (1, 2) below and
// b = (3, 4) on top the result is 4 * 1 - 3 * 2 = -2.
void CrossTop() {
    const StackMatrix b = SetStackMatrix(0);
    const StackMatrix a = SetStackMatrix(1);
    CheckVectorPair(a, b, BadCrossProductError);
    const int32_t n = b.rows * b.columns;
    if (n != 2 && n != 3) {
        xThrowError(BadCrossProductError);
    }
    const uint8_t* right = _calcStackTop;
    const uint8_t* left = StackEntryAt(1);
    // Component k is b[j] a[i] - b[i] a[j] with (i, j) the two indices after k.
    auto component = [&](int32_t i, int32_t j) {
        PushElement(right, j);
        PushElement(left, i);
        MultiplyTop();
        PushElement(right, i);
        PushElement(left, j);
        MultiplyTop();
        NegateTop();
        AddTop();
    };
    if (n == 2) {
        component(0, 1);
    } else {
        component(1, 2);
        component(2, 0);
        component(0, 1);
        // The result takes the orientation of the top operand.
        b.columns == 1 ? BuildMatrix(3, 1) : BuildMatrix(1, 3);
    }
    DropStackEntries(1, 2);
}

// The top entry is the left factor, so a 2 x 3 matrix on top of a 3 x 4 one gives a 2 x 4 product.
// Operands of size 1 x 1 branch off first, since the inner-size test could refuse them.
void MatrixProductTop() {
    const StackMatrix t = SetStackMatrix(0);
    const StackMatrix s = SetStackMatrix(1);
    if (t.rows == 1 && t.columns == 1) {
        ScaleMatrix(t, s);
        return;
    }
    if (s.rows == 1 && s.columns == 1) {
        ScaleMatrix(s, t);
        return;
    }
    if (s.rows != t.columns) {
        xThrowError(BadMatMultError);
    }
    const char type = s.type == CALC_COMPLEX || t.type == CALC_COMPLEX ? CALC_COMPLEX : CALC_REAL;
    std::vector<ComplexValue> values(static_cast<size_t>(t.rows) * s.columns);
    for (int32_t i = 0; i < t.rows; ++i) {
        for (int32_t j = 0; j < s.columns; ++j) {
            ComplexValue sum;
            for (int32_t k = 0; k < t.columns; ++k) {
                sum = ComplexAdd(sum, ComplexMul(t.at(i, k), s.at(k, j)));
            }
            values[i * s.columns + j] = sum;
        }
    }
    DropStackEntries(0, 2);
    PushMatrixValues(type, t.rows, s.columns, values.data());
}

void DeterminantTop() {
    const StackMatrix m = SquareTop();
    const std::vector<ComplexValue> values = ReadAll(m);
    const bool complex = m.type == CALC_COMPLEX;
    const ComplexValue d = complex ? Determinant<std::complex<double>>(values, m.rows)
                                   : Determinant<double>(values, m.rows);
    DropStackEntries(0, 1);
    // PushComplex stores a real when the imaginary part is 0, so a complex matrix can leave a real
    // determinant.
    complex ? PushComplex(d) : PushReal(d.re);
}

void InverseTop() {
    const StackMatrix m = SquareTop();
    const std::vector<ComplexValue> values = ReadAll(m);
    const bool complex = m.type == CALC_COMPLEX;
    const std::vector<ComplexValue> inverse =
        complex ? LUInverse(LUDecompose<std::complex<double>>(values, m.rows), m.rows)
                : LUInverse(LUDecompose<double>(values, m.rows), m.rows);
    const int32_t n = m.rows;
    DropStackEntries(0, 1);
    PushMatrixValues(complex ? CALC_COMPLEX : CALC_REAL, n, n, inverse.data());
}

} // namespace qv
