/*
 * Each operation reads its operands from the top of the shared calculation stack, drops them and
 * pushes the result, so operands must be read out before the drop. Public functions ending in Top
 * choose a path by entry type and shape: integers first, then reals, then complex numbers, with
 * matrices handled apart. Larger operations are built from smaller ones: division uses reciprocal
 * and product, integer powers use repeated products, and a vector's length uses products, sums and
 * a square root. The plain complex helpers work on values and leave the stack alone.
 */
#include "numeric/calc_arith.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "numeric/calc_matrix.h"
#include "numeric/non_finite.h"

namespace qv {

namespace {

// Negative bases: exponents beyond this size are undefined.
constexpr double MAX_NEGATIVE_BASE_EXPONENT = 1e9;
// Negative bases: an exponent this close (relative) to a multiple of 1/5040 is taken as
// that fraction; 5040 = 7! has every small denominator as a divisor.
constexpr double EXPONENT_FRACTION_TOLERANCE = 1e-11;
constexpr double EXPONENT_DENOMINATOR = 5040;

// Relies on the type codes rising in the order integer, real, complex, so the larger code is the
// type that can hold both operands.
char LargerType(char a, char b) {
    return a > b ? a : b;
}

// The result of replacing the two top scalars by one value.
void ReplaceTwoByInt(int32_t v) {
    DropStackEntries(0, 2);
    PushInt(v);
}

void ReplaceTwoByReal(double v) {
    DropStackEntries(0, 2);
    PushReal(v);
}

void ReplaceTwoByComplex(ComplexValue v) {
    DropStackEntries(0, 2);
    PushComplex(v);
}

// Counts n down from the top, 0 being the top entry itself. The entry stays on the stack, and an
// integer or real is read as a complex number, so callers can mix types.
ComplexValue TopScalarValue(int32_t n) {
    uint8_t* entry = StackEntryAt(n);
    return ReadElemAsComplex(static_cast<char>(entry[0]), StackEntryData(entry), 0);
}

// Reads the data as an integer without looking at the type byte, so the caller must have
// established that the entry is CALC_INT.
int32_t TopScalarInt(int32_t n) {
    uint8_t* entry = StackEntryAt(n);
    return ReadIntElem(StackEntryData(entry), 0);
}

void AddScalars() {
    const char ts = static_cast<char>(StackEntryAt(1)[0]);
    const char tt = TopType();
    const char type = LargerType(ts, tt);
    if (type == CALC_INT) {
        int32_t sum = 0;
        // The stack still holds both operands if this overflows, so the real sum can read them
        // again: 2147483647 + 1 becomes the real 2147483648.
        if (!__builtin_add_overflow(TopScalarInt(1), TopScalarInt(0), &sum)) {
            ReplaceTwoByInt(sum);
            return;
        }
        ReplaceTwoByReal(static_cast<double>(TopScalarInt(1)) + TopScalarInt(0));
        return;
    }
    const ComplexValue s = TopScalarValue(1);
    const ComplexValue t = TopScalarValue(0);
    if (type == CALC_REAL) {
        ReplaceTwoByReal(s.re + t.re);
        return;
    }
    // A complex sum keeps its type even when the imaginary part cancels.
    DropStackEntries(0, 2);
    WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, ComplexAdd(s, t));
}

void AddMatrices() {
    StackMatrix t = SetStackMatrix(0);
    StackMatrix s = SetStackMatrix(1);
    // A single value is widened by the other operand's row count, so a scalar can be added to a
    // matrix. The shape test below still decides whether the two fit.
    if (t.rows == 1 && t.columns == 1) {
        t = WidenStackMatrix(t, s.rows);
    }
    if (s.rows == 1 && s.columns == 1) {
        s = WidenStackMatrix(s, t.rows);
    }
    if (s.rows != t.rows || s.columns != t.columns) {
        xThrowError(CantAddMatricesError);
    }
    // Matrix sums are never integer.
    const char type = LargerType(LargerType(s.type, t.type), CALC_REAL);
    // The sums are collected outside the stack because the operands must be dropped before the
    // result is pushed, and the new entry may take over their space.
    std::vector<ComplexValue> values(static_cast<size_t>(s.rows) * s.columns);
    for (int32_t i = 0; i < s.rows; ++i) {
        for (int32_t j = 0; j < s.columns; ++j) {
            values[i * s.columns + j] = ComplexAdd(s.at(i, j), t.at(i, j));
        }
    }
    DropStackEntries(0, 2);
    const EntryShape shape{type, 2, s.rows, s.columns};
    uint8_t* data = PushEntry(shape);
    for (int32_t k = 0; k < shape.count(); ++k) {
        if (type == CALC_REAL) {
            WriteRealElem(data, k, values[k].re);
        } else {
            WriteComplexElem(data, k, values[k]);
        }
    }
}

void MultiplyInts() {
    // Computed in 64 bits, which holds every product of two 32-bit integers.
    const int64_t p = int64_t{TopScalarInt(0)} * TopScalarInt(1);
    // 65536 times 65536 is 4294967296, which does not fit and is pushed as a real.
    if (p >= INT32_MIN && p <= INT32_MAX) {
        ReplaceTwoByInt(static_cast<int32_t>(p));
        return;
    }
    ReplaceTwoByReal(static_cast<double>(p));
}

void DivideInts() {
    const int64_t s = TopScalarInt(1);
    const int64_t t = TopScalarInt(0);
    // Zero divisors are settled here because an integer remainder by 0 is undefined in C++. The
    // sign of the dividend picks the infinity, and 0 / 0 gives NaN.
    if (t == 0) {
        ReplaceTwoByReal(s > 0 ? INF : s < 0 ? -INF : NOT_A_NUMBER);
        return;
    }
    // In 64 bits -2147483648 / -1 is an ordinary quotient (a real, since it does not fit)
    // instead of a trap.
    if (s % t == 0) {
        const int64_t q = s / t;
        if (q >= INT32_MIN && q <= INT32_MAX) {
            ReplaceTwoByInt(static_cast<int32_t>(q));
        } else {
            ReplaceTwoByReal(static_cast<double>(q));
        }
        return;
    }
    ReplaceTwoByReal(static_cast<double>(s) / static_cast<double>(t));
}

// Serves scalars too, as entries with one element. An integer entry must not contain -2147483648,
// whose negation overflows; NegateTop tests for that with HasIntMin first.
void NegateMatrixInPlace(const EntryShape& shape, uint8_t* data) {
    for (int32_t k = 0; k < shape.count(); ++k) {
        switch (shape.type) {
        case CALC_INT:
            WriteIntElem(data, k, -ReadIntElem(data, k));
            break;
        case CALC_REAL:
            WriteRealElem(data, k, -ReadRealElem(data, k));
            break;
        default: {
            const ComplexValue z = ReadComplexElem(data, k);
            WriteComplexElem(data, k, {-z.re, -z.im});
        }
        }
    }
}

bool HasIntMin(const EntryShape& shape, const uint8_t* data) {
    if (shape.type != CALC_INT) {
        return false;
    }
    for (int32_t k = 0; k < shape.count(); ++k) {
        if (ReadIntElem(data, k) == INT32_MIN) {
            return true;
        }
    }
    return false;
}

// An integer matrix holding -2147483648 is negated as reals, since its negation does not
// fit in 32 bits.
void NegateIntMinMatrix(const EntryShape& shape) {
    // The negated values are copied out first, since data points into the entry that is about to
    // be dropped. One such element turns the whole matrix real.
    std::vector<ComplexValue> values(static_cast<size_t>(shape.count()));
    const uint8_t* data = StackEntryData(_calcStackTop);
    for (int32_t k = 0; k < shape.count(); ++k) {
        values[k] = {-static_cast<double>(ReadIntElem(data, k)), 0};
    }
    DropStackEntries(0, 1);
    EntryShape real = shape;
    real.type = CALC_REAL;
    uint8_t* out = PushEntry(real);
    for (int32_t k = 0; k < shape.count(); ++k) {
        WriteRealElem(out, k, values[k].re);
    }
}

struct NegativeBasePower {
    bool undefined = false;
    bool one = false;
    int sign = 1; // 1, -1, or 0 for a complex result
};

// (-b)^x with x k or p/q: the sign of the result, or complex when q is even.
NegativeBasePower ClassifyNegativeBase(double x) {
    const std::optional<ExponentFraction> f = NegativeBaseExponent(x);
    if (!f) {
        return {.undefined = true};
    }
    // Only an exponent of exactly 0 has numerator 0 here, because the tolerances are relative to
    // the exponent.
    if (f->num == 0) {
        return {.one = true};
    }
    // The fraction is in lowest terms, so an even numerator implies an odd denominator and a
    // positive result: (-8)^(2/3) is 4. With an odd numerator, 1/3 gives sign -1 and 1/2 gives 0,
    // meaning complex.
    if (f->num % 2 == 0) {
        return {.sign = 1};
    }
    return {.sign = f->den % 2 != 0 ? -1 : 0};
}

void RealPower() {
    const double x = PopReal();
    double b = PopReal();
    int sign = 1;
    // Written as a negated comparison so that a NaN base takes this branch as well as a negative
    // one.
    if (!(b >= 0)) {
        const NegativeBasePower kind = ClassifyNegativeBase(x);
        if (kind.undefined) {
            PushReal(NOT_A_NUMBER);
            return;
        }
        if (kind.one) {
            PushInt(1);
            return;
        }
        b = -b;
        sign = kind.sign;
    }
    // The power function sets errno on failure but does not clear it on success, so an older error
    // would otherwise be mistaken for one of this call.
    errno = 0;
    const double r = std::pow(b, x);
    if (errno == 0) {
        // The result is r times e^(i pi x), the principal value: (-4)^0.5 has r = 2 and angle
        // pi/2, which is 2i up to rounding.
        if (sign == 0) {
            PushComplex(r * std::cos(std::numbers::pi * x), r * std::sin(std::numbers::pi * x));
        } else {
            PushReal(sign * r);
        }
        return;
    }
    if (errno == ERANGE && !std::isnan(b) && !std::isnan(x)) {
        // Tells underflow from overflow. 10^-400 has a base above 1 and a negative exponent, so it
        // vanishes to 0; 10^400 and 0.1^-400 grow without limit and give infinity.
        if ((b > 1) != (x > 0)) {
            PushInt(0);
        } else {
            PushReal(INF);
        }
        return;
    }
    PushReal(NOT_A_NUMBER);
}

// A real scalar base: the same products as on the stack, in the same order, in doubles.
void RealIntegerPower(int64_t n) {
    PushReal(MultipliedPower(PopReal(), n));
}

void IntegerPower() {
    // Held in 64 bits so that negating an exponent of -2147483648 below does not overflow.
    int64_t n = PopInt();
    // Any base to the integer power 0 gives the integer 1, a matrix or a zero included.
    if (n == 0) {
        DropStackEntries(0, 1);
        PushInt(1);
        return;
    }
    // A negative power is the positive power of the reciprocal. The reciprocal of an integer
    // scalar is a real, so such a base continues on the real path below.
    if (n < 0) {
        RecipTop();
        n = -n;
    }
    if (TopIsScalar() && TopType() == CALC_REAL) {
        RealIntegerPower(n);
        return;
    }
    // From here the accumulator is on top and the current square of the base lies beneath it; each
    // pass restores that order. For n = 5 the accumulator becomes b, the base goes to b^2 and then
    // b^4, and the last pass gives b^5.
    PushInt(1);
    while (n != 0) {
        if (n % 2 != 0) {
            PushSecond();
            MultiplyTop();
        }
        // The last pass skips the squaring, whose result would go unused and could needlessly
        // overflow or cost a matrix product.
        if (n >= 2) {
            SwapTop();
            DupTop();
            MultiplyTop();
            SwapTop();
        }
        n /= 2;
    }
    // Removes the leftover base from under the accumulator, leaving only the result.
    DropStackEntries(1, 1);
}

} // namespace

std::optional<ExponentFraction> NegativeBaseExponent(double x) noexcept {
    if (std::isnan(x) || std::fabs(x) > MAX_NEGATIVE_BASE_EXPONENT) {
        return std::nullopt;
    }
    const double k = std::nearbyint(x);
    // A near-integer is taken as that integer with denominator 1, so its parity alone decides the
    // sign.
    if (x == 0 || std::fabs(x - k) <= EXPONENT_FRACTION_TOLERANCE * std::fabs(x)) {
        return ExponentFraction{static_cast<int64_t>(k), 1};
    }
    const double scaled = EXPONENT_DENOMINATOR * x;
    const double u = std::nearbyint(scaled);
    // 1/3 scales to 1680 and passes, then reduces to 1/3 by the common divisor 1680. 1/11 scales
    // to about 458.18, which is no whole number, so the power is undefined.
    if (std::fabs(scaled - u) > EXPONENT_FRACTION_TOLERANCE * std::fabs(scaled)) {
        return std::nullopt;
    }
    const auto whole = static_cast<int64_t>(EXPONENT_DENOMINATOR);
    // The common divisor is positive even for a negative numerator, so the denominator stays
    // positive and the numerator carries the sign.
    const int64_t g = std::gcd(static_cast<int64_t>(u), whole);
    return ExponentFraction{static_cast<int64_t>(u) / g, whole / g};
}

// Follows the same steps as the stack loop in IntegerPower. The operand order and the skipped
// final squaring must stay matched to it for the results to agree.
double MultipliedPower(double base, int64_t n) noexcept {
    double accumulator = 1;
    while (n != 0) {
        if (n % 2 != 0) {
            accumulator = base * accumulator;
        }
        if (n >= 2) {
            base = base * base;
        }
        n /= 2;
    }
    return accumulator;
}

ComplexValue ComplexReal(double x) noexcept {
    return {x, 0};
}

ComplexValue ComplexAdd(ComplexValue a, ComplexValue b) noexcept {
    return {a.re + b.re, a.im + b.im};
}

ComplexValue ComplexSub(ComplexValue a, ComplexValue b) noexcept {
    return {a.re - b.re, a.im - b.im};
}

ComplexValue ComplexMul(ComplexValue a, ComplexValue b) noexcept {
    return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

// Multiplies by the conjugate of b and divides by its squared modulus. Dividing a finite number by
// 0 gives NaN in both parts.
ComplexValue ComplexDiv(ComplexValue a, ComplexValue b) noexcept {
    const double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

ComplexValue ComplexRecip(ComplexValue a) noexcept {
    const double d = a.re * a.re + a.im * a.im;
    return {a.re / d, -a.im / d};
}

double ComplexAbs(ComplexValue a) noexcept {
    return std::sqrt(a.re * a.re + a.im * a.im);
}

ComplexValue ComplexSqrt(ComplexValue a) noexcept {
    // Zero is returned early because the ratio below would be 0 / 0.
    if (a.re == 0 && a.im == 0) {
        return a;
    }
    const double e = std::fabs(a.re);
    const double f = std::fabs(a.im);
    double w = 0;
    // w is the square root of (|a| + |re|) / 2, computed from the ratio of the smaller part to the
    // larger, so neither part is squared directly and large values do not overflow. For 3 + 4i the
    // ratio is 0.75, w is 2 and the root is 2 + i.
    if (e >= f) {
        const double r = f / e;
        w = std::sqrt(e) * std::sqrt((1 + std::sqrt(1 + r * r)) / 2);
    } else {
        const double r = e / f;
        w = std::sqrt(f) * std::sqrt((r + std::sqrt(1 + r * r)) / 2);
    }
    if (a.re >= 0) {
        return {w, a.im / (2 * w)};
    }
    // With a negative real part, w is the size of the imaginary part instead, which avoids
    // subtracting nearly equal numbers. It takes the sign of a.im, so -3 + 4i gives 1 + 2i and -3
    // - 4i gives 1 - 2i.
    const double v = a.im > 0 ? w : -w;
    return {a.im / (2 * v), v};
}

ComplexValue ComplexSqrtQuad(ComplexValue z, int32_t flags) noexcept {
    ComplexValue w = ComplexMul(z, z);
    if ((flags & SQRT_QUAD_NEGATE) != 0) {
        w = {-w.re, -w.im};
    }
    w.re += (flags & SQRT_QUAD_MINUS_ONE) != 0 ? -1 : 1;
    return ComplexSqrt(w);
}

double ScaledPart(double m, double f) noexcept {
    // An infinite modulus along an axis leaves the other part 0, not infinity times 0.
    return f == 0 ? 0 : m * f;
}

ComplexValue ComplexExp(ComplexValue a) {
    // An overflow is the infinity exp gives (as e^1000 is); an underflow is its 0.
    const double m = std::exp(a.re);
    return {ScaledPart(m, std::cos(a.im)), ScaledPart(m, std::sin(a.im))};
}

ComplexValue ComplexLog(ComplexValue a) {
    // ln|a| from the squared modulus.
    constexpr double HALF = 0.5;
    return {HALF * std::log(a.re * a.re + a.im * a.im), std::atan2(a.im, a.re)};
}

void NegateTop() {
    if (CalcStackEmpty()) {
        PushReal(NOT_A_NUMBER);
        return;
    }
    const EntryShape shape = EntryShapeOf(_calcStackTop);
    uint8_t* data = StackEntryData(_calcStackTop);
    if (HasIntMin(shape, data)) {
        // -(-2147483648) does not fit in 32 bits: it becomes the real 2147483648.
        if (shape.levels == 0) {
            DropStackEntries(0, 1);
            PushReal(-static_cast<double>(INT32_MIN));
        } else {
            NegateIntMinMatrix(shape);
        }
        return;
    }
    NegateMatrixInPlace(shape, data);
}

void AddTop() {
    // Byte 1 of an entry is its level count, 0 for a scalar. A scalar paired with a matrix goes to
    // AddMatrices, which widens it.
    if (TopIsScalar() && StackEntryAt(1)[1] == 0) {
        AddScalars();
        return;
    }
    AddMatrices();
}

void MultiplyTop() {
    if (!TopIsScalar() || StackEntryAt(1)[1] != 0) {
        MatrixProductTop();
        return;
    }
    if (TopTwoInts()) {
        MultiplyInts();
        return;
    }
    if (TopTwoReals()) {
        ReplaceTwoByReal(TopScalarValue(0).re * TopScalarValue(1).re);
        return;
    }
    ReplaceTwoByComplex(ComplexMul(TopScalarValue(0), TopScalarValue(1)));
}

void DivideTop() {
    if (TopTwoInts()) {
        DivideInts();
        return;
    }
    if (TopTwoReals()) {
        ReplaceTwoByReal(TopScalarValue(1).re / TopScalarValue(0).re);
        return;
    }
    // Leaves the inverse of T on top, so that the product, whose left factor is the top entry,
    // gives the inverse of T times S.
    RecipTop();
    MultiplyTop();
}

void RecipTop() {
    if (!TopIsScalar()) {
        const EntryShape shape = EntryShapeOf(_calcStackTop);
        if (CalcStackEmpty() || shape.rows() != shape.columns()) {
            xThrowError(MatMustBeSquareError);
        }
        InverseTop();
        return;
    }
    if (TopType() == CALC_COMPLEX) {
        const ComplexValue z = PopComplex();
        PushComplex(ComplexRecip(z));
        return;
    }
    // An integer also becomes a real here, so the reciprocal of 2 is 0.5 and that of 0 is
    // infinite.
    PushReal(1 / PopReal());
}

void SqrtTop() {
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        PushComplex(ComplexSqrt(PopComplex()));
        return;
    }
    const double x = PopReal();
    // NaN must be caught first: it fails the comparison with 0 and would otherwise reach the
    // imaginary branch.
    if (std::isnan(x)) {
        PushReal(NOT_A_NUMBER);
    } else if (x >= 0) {
        PushReal(std::sqrt(x));
    } else {
        PushComplex(0, std::sqrt(-x));
    }
}

void AbsTop() {
    if (!TopIsScalar() && !CalcStackEmpty()) {
        const EntryShape shape = EntryShapeOf(_calcStackTop);
        // A 1 by 1 matrix counts as a vector here, so it yields the size of its element and not
        // its determinant.
        if (shape.rows() == 1 || shape.columns() == 1) {
            const uint8_t* vector = _calcStackTop;
            // Sums each element times its conjugate above the vector, which must stay in place
            // while its elements are read. For (3, 4) the sum goes 0, 9, 25 and the root gives 5.
            PushInt(0);
            for (int32_t k = 0; k < shape.count(); ++k) {
                PushElement(vector, k);
                DupTop();
                ConjTransposeTop();
                MultiplyTop();
                AddTop();
            }
            DropStackEntries(1, 1);
            SqrtTop();
            return;
        }
        if (shape.rows() != shape.columns()) {
            xThrowError(MatMustBeSquareError);
        }
        DeterminantTop();
        return;
    }
    if (TopType() == CALC_COMPLEX) {
        PushReal(ComplexAbs(PopComplex()));
        return;
    }
    PushReal(std::fabs(PopReal()));
}

void PowerTop() {
    // Integer exponents go first because IntegerPower also accepts matrix bases and keeps integer
    // results exact while they fit.
    if (TopIsScalar() && TopType() == CALC_INT) {
        IntegerPower();
        return;
    }
    if (TopTwoReals()) {
        RealPower();
        return;
    }
    // The exponent lies on top and is popped first. The power is e^(t ln s), with the logarithm's
    // principal branch fixing which value is returned.
    const ComplexValue t = PopComplex();
    const ComplexValue s = PopComplex();
    PushComplex(ComplexExp(ComplexMul(ComplexLog(s), t)));
}

} // namespace qv
