/*
 * Computes a function's value along three routes. RealFunc and ComplexFunc map a number to a
 * number by function code, CalcSpecialFunc takes a whole call, evaluates its argument on the
 * calculation stack and leaves the result on top, and GetCalcDims works out the size of a value
 * mostly from the structure of its expression. The factorial functions replace the top stack
 * entry, and Gamma at an integer goes through them, so both give the same signed infinities at the
 * poles. The state kept between calls is the random number, while errno is cleared before the
 * library calls whose failure is read from it.
 */
#include "numeric/calc_functions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/value_class.h"
#include "numeric/bessel.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_matrix.h"
#include "numeric/newton.h"
#include "numeric/non_finite.h"

namespace qv {

namespace {

constexpr double HALF = 0.5;
// None of the base values below uses either of these bits, so clearing them maps a variant onto
// its base without merging two bases: 22 (0x16) becomes 18, ARCTAN. A new base function must leave
// both bits free.
constexpr int32_t BASE_MASK = 0x104;
// Dropping the low four bits sorts codes into blocks of sixteen: BETA_CODE, 168 or 0xA8, gives
// 0xA0, which is NUMERIC_GROUP.
constexpr int32_t GROUP_MASK = 0xFF0;
constexpr int32_t COORDINATE_GROUP = 128;
constexpr int32_t MATRIX_GROUP = 144;
constexpr int32_t NUMERIC_GROUP = 160;
constexpr double LOG10_OF_E = 0.4342944819032518;
constexpr double RANDOM_SHIFT = 9.1;
// The largest finite double. As the running minimum it gives way to the first smaller element, and
// negated it does the same for the maximum.
constexpr double LIST_START = 1.7976931348623157e308;

// Base functions: the code with the reciprocal and the 0x100 bit cleared.
enum BaseFunction : int32_t {
    SIN = 0,
    COS = 1,
    TAN = 2,
    ARCSIN = 16,
    ARCCOS = 17,
    ARCTAN = 18,
    SINH = 32,
    COSH = 33,
    TANH = 34,
    EXP = 35,
    ARCSINH = 48,
    ARCCOSH = 49,
    ARCTANH = 50,
    LN = 51,
};

// The table ends at 12! because 13! = 6227020800 no longer fits in 32 bits. Up to there a
// factorial stays an integer entry, and beyond it becomes a real one.
constexpr std::array<int32_t, 13> FACTORIALS = {
    1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800, 479001600};
constexpr int32_t LAST_TABLE_FACTORIAL = 12;

// Complex Gamma works in extended precision: ln Gamma reaches about 700 near the top of the
// range, and its rounding there is what the result's relative error becomes.
using WideComplex = std::complex<long double>;
constexpr long double WIDE_PI = std::numbers::pi_v<long double>;
// The Stirling series for ln Gamma: B(2k) / (2k (2k - 1)), k = 1 .. 10. From |z| >= 15 on the
// first term left out is below 1e-24.
constexpr std::array<long double, 10> STIRLING_COEFFICIENTS = {
    1.0L / 12,        -1.0L / 360, 1.0L / 1260,       -1.0L / 1680,      1.0L / 1188,
    -691.0L / 360360, 1.0L / 156,  -3617.0L / 122400, 43867.0L / 244188, -174611.0L / 125400};
constexpr long double STIRLING_FROM = 15;
// Beyond this imaginary part Gamma left of 1/2 is below 1e-600: zero in a double.
constexpr double GAMMA_VANISHES = 1000;

// Shared by all random draws: NextRandom hands out this value and replaces it, so the same
// starting state gives the same sequence. After a draw it is a fractional part, at least 0 and
// below 1.
double calcRandomState = RANDOM_SEED;

bool IsReciprocal(int32_t code) {
    return (code & RECIPROCAL_FUNCTION_BIT) != 0;
}

bool IsInverse(int32_t code) {
    return (code & INVERSE_FUNCTION_BIT) != 0;
}

// errno-checked evaluation: a domain or range error is undefined.
double Checked(double value) {
    // The caller must clear errno before the library call, as RealFunc does; otherwise an error
    // left from earlier would turn a good value into NaN.
    return errno != 0 ? NOT_A_NUMBER : value;
}

double RealBase(int32_t code, double x) {
    switch (code & ~BASE_MASK) {
    case SIN:
        return std::sin(x);
    case COS:
        return std::cos(x);
    case TAN:
        return std::tan(x);
    case TANH:
        return std::tanh(x);
    case ARCSIN:
        return Checked(std::asin(x));
    case ARCCOS:
        return Checked(std::acos(x));
    // An overflow is the infinity the library returns, as for e^1000, not an undefined value.
    case SINH:
        return std::sinh(x);
    case COSH:
        return std::cosh(x);
    case EXP:
        return std::exp(x);
    case ARCTAN:
        // arccot lies between 0 and pi.
        return code == ARCCOT_CODE && x <= 0 ? std::atan(x) + std::numbers::pi : std::atan(x);
    // The library's inverse hyperbolic functions: the logarithm formulas lose digits for
    // large negative x and overflow for large |x|. Outside the domain they give NaN, and the
    // complex function is tried; artanh(+-1) is +-infinity.
    case ARCSINH:
        return std::asinh(x);
    case ARCCOSH:
        return std::acosh(x);
    case ARCTANH:
        return std::atanh(x);
    case LN:
        // Both special cases are settled before std::log is called: a negative x has no real
        // logarithm, and 0 gives the limit.
        return x < 0 ? NOT_A_NUMBER : x == 0 ? -INF : std::log(x);
    default:
        xThrowError(CantUsePredefinedError);
    }
}

double RoundHalfEven(double x) {
    const double c = std::floor(x + HALF);
    if (c == x + HALF && std::fmod(c, 2) != 0) {
        return c - 1;
    }
    return c;
}

// Gamma at an integer as (x - 1)!, worked out on the calculation stack: x = 5 pushes 4,
// IntFactorialTop replaces it by 24, and that is popped as a real. The stack is left at its former
// height.
double IntegerGamma(double x) {
    const double n = x - 1;
    // The range has to be tested before the cast, since converting a double outside the 32-bit
    // range to int32_t is undefined. Below the range the parity of n alone decides the sign of the
    // infinity.
    if (n > INT32_MAX) {
        // Beyond every 32-bit integer the factorial is infinite anyway.
        return INF;
    }
    if (n < INT32_MIN) {
        return std::fmod(n, 2) != 0 ? INF : -INF;
    }
    PushInt(static_cast<int32_t>(n));
    IntFactorialTop();
    return PopReal();
}

double RealSmallCode(int32_t code, double x) {
    switch (code) {
    case LOG10_CODE:
        return x < 0 ? NOT_A_NUMBER : x == 0 ? -INF : std::log10(x);
    case REAL_PART_CODE:
    case CONJUGATE_CODE:
        return x;
    case IMAG_PART_CODE:
        return std::isnan(x) ? NOT_A_NUMBER : 0;
    case GAMMA_CODE:
        // NaN and fractions go straight to Gamma; the integer route would cut a fraction off in
        // its cast.
        return std::isnan(x) || x != std::floor(x) ? Gamma(x) : IntegerGamma(x);
    case FLOOR_CODE:
        return std::floor(x);
    case CEILING_CODE:
        return std::ceil(x);
    case ROUND_CODE:
        return RoundHalfEven(x);
    case STEP_CODE:
        return x < 0 ? 0 : 1;
    case DELTA_CODE:
        return x == 0 ? INF : 0;
    // Without a subscript a Bessel function has order 0.
    case BESSEL_J_CODE:
        return BesselJ(0, x);
    case BESSEL_Y_CODE:
        return BesselY(0, x);
    case BESSEL_I_CODE:
        return BesselI(0, x);
    case BESSEL_K_CODE:
        return BesselK(0, x);
    case AIRY_AI_CODE:
        return AiryAi(x);
    case AIRY_BI_CODE:
        return AiryBi(x);
    default:
        xThrowError(CantUsePredefinedError);
    }
}

ComplexValue Scale(ComplexValue z, double s) {
    return {z.re * s, z.im * s};
}

ComplexValue TimesI(ComplexValue z) {
    return {-z.im, z.re};
}

std::complex<double> ToStd(ComplexValue z) {
    return {z.re, z.im};
}

ComplexValue FromStd(std::complex<double> z) {
    return {z.real(), z.imag()};
}

// Uses arctan z = -(i/2) ln((1 + iz) / (1 - iz)). For arccot, z is already the reciprocal of the
// argument.
ComplexValue ComplexArctan(int32_t code, ComplexValue z) {
    const ComplexValue iz = TimesI(z);
    ComplexValue log = ComplexLog(ComplexDiv(ComplexAdd({1, 0}, iz), ComplexSub({1, 0}, iz)));
    // Adding 2 pi i to the logarithm adds pi to the result, the same shift the real function
    // makes. For z = -1 the logarithm is -i pi/2, becomes 3 i pi/2, and the result is 3 pi/4.
    if (code == ARCCOT_CODE && z.re < 0) {
        log.im += 2 * std::numbers::pi;
    }
    // -(i/2) log
    return Scale(TimesI(log), -HALF);
}

// A real argument off the real domain of arcsin, arccos (|x| > 1) or arcosh (x < -1) takes
// the branch of the logarithm formulas with the principal square root and logarithm:
// arcsin 2 = pi/2 - i arcosh 2, arccos 2 = i arcosh 2, arcosh(-2) = i pi - arcosh 2. Their
// slopes along the real line are then 1/sqrt(1 - x^2), -1/sqrt(1 - x^2) and 1/sqrt(x^2 - 1),
// as the derivative rules say (and those of arccsc and arcsec, through 1/x); the
// lower root of 1 - x^2 would turn the sign of the first two.
std::optional<ComplexValue> RealArgumentBranch(int32_t code, ComplexValue z) {
    const double x = z.re;
    // An empty answer means that no special branch applies and ComplexBase goes on to its general
    // formulas.
    if (z.im != 0 || !std::isfinite(x)) {
        return std::nullopt;
    }
    switch (code & ~BASE_MASK) {
    case ARCSIN:
        if (std::fabs(x) > 1) {
            const double s = x > 0 ? 1 : -1;
            return ComplexValue{s * std::numbers::pi / 2, -s * std::acosh(std::fabs(x))};
        }
        return std::nullopt;
    case ARCCOS:
        if (x > 1) {
            return ComplexValue{0, std::acosh(x)};
        }
        if (x < -1) {
            return ComplexValue{std::numbers::pi, -std::acosh(-x)};
        }
        return std::nullopt;
    case ARCCOSH:
        // arsech keeps the library's branch: the slope of its values is its rule's there.
        if (x < -1 && !IsReciprocal(code)) {
            return ComplexValue{-std::acosh(-x), std::numbers::pi};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Expects the reciprocal of an inverse function to be taken already by ComplexFunc. The branch for
// real arguments must come first, because the general formulas below may land on the other side of
// the cut.
ComplexValue ComplexBase(int32_t code, ComplexValue z) {
    const double x = z.re;
    const double y = z.im;
    if (const std::optional<ComplexValue> w = RealArgumentBranch(code, z)) {
        return *w;
    }
    switch (code & ~BASE_MASK) {
    case SIN:
        return {ScaledPart(std::cosh(y), std::sin(x)), ScaledPart(std::sinh(y), std::cos(x))};
    case COS:
        return {ScaledPart(std::cosh(y), std::cos(x)), -ScaledPart(std::sinh(y), std::sin(x))};
    case TAN: {
        // One real denominator serves both parts: tan(x + iy) = (sin 2x + i sinh 2y) / (cos 2x +
        // cosh 2y). For z = i this is i 3.627 / (1 + 3.762) = 0.762 i, which is i tanh 1.
        const double d = std::cos(2 * x) + std::cosh(2 * y);
        return {std::sin(2 * x) / d, std::sinh(2 * y) / d};
    }
    case ARCSIN: // -i ln(iz + sqrt(1 - z^2))
        return Scale(TimesI(ComplexLog(ComplexAdd(TimesI(z), ComplexSqrtQuad(z, 1)))), -1);
    case ARCCOS: // -i ln(z + i sqrt(1 - z^2))
        return Scale(TimesI(ComplexLog(ComplexAdd(z, TimesI(ComplexSqrtQuad(z, 1))))), -1);
    case ARCTAN:
        return ComplexArctan(code, z);
    case SINH:
        return {ScaledPart(std::sinh(x), std::cos(y)), ScaledPart(std::cosh(x), std::sin(y))};
    case COSH:
        return {ScaledPart(std::cosh(x), std::cos(y)), ScaledPart(std::sinh(x), std::sin(y))};
    case TANH:
        return ComplexDiv(ComplexBase(SINH, z), ComplexBase(COSH, z));
    case EXP:
        return ComplexExp(z);
    case LN:
        return ComplexLog(z);
    // Principal values from the library: arcosh(0.5) = i pi/3 and artanh(2) = 0.5493 + i pi/2.
    case ARCSINH:
        return FromStd(std::asinh(ToStd(z)));
    case ARCCOSH:
        return FromStd(std::acosh(ToStd(z)));
    case ARCTANH:
        return FromStd(std::atanh(ToStd(z)));
    default:
        xThrowError(CantUsePredefinedError);
    }
}

ComplexValue ComplexSmallCode(int32_t code, ComplexValue z) {
    switch (code) {
    case LOG10_CODE:
        return Scale(ComplexLog(z), LOG10_OF_E);
    case REAL_PART_CODE:
        // The part that is dropped still counts: a value whose other part is NaN is undefined as a
        // whole, so (2, NaN) gives NaN and not 2.
        return std::isnan(z.im) ? ComplexValue{NOT_A_NUMBER, NOT_A_NUMBER} : ComplexValue{z.re, 0};
    case IMAG_PART_CODE:
        return std::isnan(z.re) ? ComplexValue{NOT_A_NUMBER, NOT_A_NUMBER} : ComplexValue{z.im, 0};
    case GAMMA_CODE:
        return ComplexGamma(z);
    case CONJUGATE_CODE:
        return {z.re, -z.im};
    case FLOOR_CODE:
    case CEILING_CODE:
    case ROUND_CODE:
    // Bessel and Airy functions are real functions of a real argument only.
    case BESSEL_J_CODE:
    case BESSEL_Y_CODE:
    case BESSEL_I_CODE:
    case BESSEL_K_CODE:
    case AIRY_AI_CODE:
    case AIRY_BI_CODE:
        return {NOT_A_NUMBER, NOT_A_NUMBER};
    default:
        xThrowError(CantUsePredefinedError);
    }
}

// Gamma at a non-positive integer x, as (x - 1)! gives it: +infinity when x - 1 is odd,
// -infinity when it is even.
double GammaPole(double x) {
    // At x = 0 the remainder of -1 is not zero, so +infinity; at x = -1 that of -2 is zero, so
    // -infinity. IntFactorialTop makes the same choice for n = x - 1.
    return std::fmod(x - 1, 2) != 0 ? INF : -INF;
}

// ln Gamma(z) for Re z >= 1/2: the recurrence carries z up to |z| >= 15, where the Stirling
// series converges fast.
WideComplex WideLnGamma(WideComplex z) {
    // Collects the factors passed on the way up, since Gamma(z) = Gamma(z + k) / (z (z + 1) ... (z
    // + k - 1)). From z = 1 the loop stops at 15 with shifted = 14!. A real part of at least 1/2
    // keeps this to 15 steps at most.
    WideComplex shifted = 1;
    while (std::abs(z) < STIRLING_FROM) {
        shifted *= z;
        z += 1.0L;
    }
    const WideComplex inverse = 1.0L / z;
    const WideComplex inverseSquared = inverse * inverse;
    WideComplex series = 0;
    WideComplex power = inverse;
    for (const long double c : STIRLING_COEFFICIENTS) {
        series += c * power;
        power *= inverseSquared;
    }
    // The logarithm of the product may differ from the sum of its factors' logarithms by a
    // multiple of 2 pi i. ComplexGamma takes the exponential of this result, where that makes no
    // difference; a caller that needs the logarithm itself could not rely on its imaginary part.
    return (z - 0.5L) * std::log(z) - z + 0.5L * std::log(2 * WIDE_PI) + series - std::log(shifted);
}

// sin(pi z) with the integer part of Re z taken out first, so that near a pole the sine keeps
// its relative accuracy.
WideComplex WideSinPi(WideComplex z) {
    // sin(pi (n + d)) is sin(pi d) with its sign turned for odd n. A real part of -2.999 splits
    // into n = -3 and d = 0.001, giving -sin(0.001 pi).
    const long double n = std::nearbyint(z.real());
    const WideComplex sine = std::sin(WIDE_PI * WideComplex(z.real() - n, z.imag()));
    return std::fmod(n, 2.0L) != 0 ? -sine : sine;
}

// The argument of a numeric-group call as a 1 x 2 vector (a, b), else 66175.
struct Pair {
    char type = CALC_INT;
    ComplexValue a;
    ComplexValue b;
};

// Accepts a row or a column of two elements. Both values are copied out before the entry is
// dropped, and the type kept is that of the whole entry, which later selects integer, real or
// complex arithmetic.
Pair EvaluatePair(MathObj call, MathObj argument) {
    Calc(argument);
    if (!TopIs2Vector()) {
        ThrowErrorObj(CantUsePredefinedError, call);
    }
    const StackMatrix m = SetStackMatrix(0);
    Pair pair{m.type, m.at(0, 0), m.rows == 1 ? m.at(0, 1) : m.at(1, 0)};
    DropStackEntries(0, 1);
    return pair;
}

void PushMod(const Pair& p) {
    if (p.type == CALC_INT) {
        const auto a = static_cast<int64_t>(p.a.re);
        const auto b = static_cast<int64_t>(p.b.re);
        if (b == 0) {
            PushReal(NOT_A_NUMBER);
            return;
        }
        // 64-bit: -2147483648 mod -1 is 0 instead of a trap.
        int64_t r = a % b;
        // C++ gives the remainder the sign of a, while the result here takes that of b: -7 mod 3
        // leaves -1 and becomes 2, and 7 mod -3 leaves 1 and becomes -2.
        if (r != 0 && (a < 0) != (b < 0)) {
            r += b;
        }
        PushInt(static_cast<int32_t>(r));
        return;
    }
    if (p.type == CALC_COMPLEX) {
        PushReal(NOT_A_NUMBER);
        return;
    }
    // A zero divisor makes std::fmod report a domain error through errno, so an older error must
    // not be left standing. The sign is then adjusted as for integers: -0.5 mod 2 gives 1.5.
    errno = 0;
    double r = std::fmod(p.a.re, p.b.re);
    if (errno != 0) {
        PushReal(NOT_A_NUMBER);
        return;
    }
    if (r != 0 && (p.a.re < 0) != (p.b.re < 0)) {
        r += p.b.re;
    }
    PushReal(r);
}

void PushBeta(const Pair& p) {
    if (p.type == CALC_REAL) {
        PushReal(Gamma(p.a.re) * Gamma(p.b.re) / Gamma(p.a.re + p.b.re));
        return;
    }
    if (p.type == CALC_COMPLEX) {
        PushComplex(ComplexDiv(ComplexMul(ComplexGamma(p.a), ComplexGamma(p.b)),
                               ComplexGamma(ComplexAdd(p.a, p.b))));
        return;
    }
    // Integers use B(a, b) = (a - 1)! (b - 1)! / (a + b - 1)! on the stack: for 3 and 4 that is 2
    // * 6 / 720. The sum is formed in 64 bits, as it may leave the 32-bit range; such a number is
    // pushed as a real.
    const auto a = static_cast<int64_t>(p.a.re);
    const auto b = static_cast<int64_t>(p.b.re);
    auto pushFactorialOf = [](int64_t n) {
        if (n >= INT32_MIN && n <= INT32_MAX) {
            PushInt(static_cast<int32_t>(n));
        } else {
            PushReal(static_cast<double>(n));
        }
        FactorialTop();
    };
    pushFactorialOf(a - 1);
    pushFactorialOf(b - 1);
    MultiplyTop();
    pushFactorialOf(a + b - 1);
    DivideTop();
}

void PushRandom(const Pair& p) {
    if (p.type == CALC_COMPLEX) {
        // Drawn in a statement of its own so that the real part takes the first number of the
        // sequence and the imaginary part the second.
        const double re = NextRandom(p.a.re, p.b.re);
        PushComplex(re, NextRandom(p.a.im, p.b.im));
        return;
    }
    errno = 0;
    const double r = NextRandom(p.a.re, p.b.re);
    PushReal(errno != 0 ? NOT_A_NUMBER : r);
}

void PushCoordinates(MathObj call, int32_t code, MathObj argument) {
    Calc(argument);
    switch (code) {
    case FROM_POLAR_CODE: {
        const Vec2 v = Pop2Vector();
        Push2Vector(v.x * std::cos(v.y), v.x * std::sin(v.y));
        return;
    }
    case TO_POLAR_CODE: {
        // std::atan2 looks at the signs of both coordinates, so the angle falls in the right
        // quadrant: (-1, 0) gives radius 1 and angle pi.
        const Vec2 v = Pop2Vector();
        Push2Vector(std::hypot(v.x, v.y), std::atan2(v.y, v.x));
        return;
    }
    case FROM_CYLINDRICAL_CODE: {
        const Vec3 v = Pop3Vector();
        Push3Vector(v.x * std::cos(v.y), v.x * std::sin(v.y), v.z);
        return;
    }
    case TO_CYLINDRICAL_CODE: {
        const Vec3 v = Pop3Vector();
        Push3Vector(std::hypot(v.x, v.y), std::atan2(v.y, v.x), v.z);
        return;
    }
    case FROM_SPHERICAL_CODE: {
        const Vec3 v = Pop3Vector();
        Push3Vector(v.x * std::sin(v.y) * std::cos(v.z), v.x * std::sin(v.y) * std::sin(v.z),
                    v.x * std::cos(v.y));
        return;
    }
    case TO_SPHERICAL_CODE: {
        // The order is radius, angle from the z axis, angle around it. The first angle compares
        // the distance from the axis with z and so lies between 0 and pi: (1, 0, 0) gives (1,
        // pi/2, 0).
        const Vec3 v = Pop3Vector();
        Push3Vector(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z),
                    std::atan2(std::hypot(v.x, v.y), v.z), std::atan2(v.y, v.x));
        return;
    }
    default:
        // The argument is already evaluated here, so its entry is taken off before the error is
        // thrown.
        DropStackEntries(0, 1);
        ThrowErrorObj(CantUsePredefinedError, call);
    }
}

// Asks for the argument's size and not its value. A missing argument is allowed and, like an
// undeterminable size, gives NaN.
void PushElementCount(MathObj call, int32_t code, MathObj argument) {
    if (code != ROWS_OF_CODE && code != COUNT_OF_CODE && code != COLUMNS_OF_CODE) {
        ThrowErrorObj(CantUsePredefinedError, call);
    }
    MathObj target = argument;
    if (target != nullptr && ObjType(target) == OBJ_VAR && _calcUseDefinitions) {
        target = GetVarDefinition(target, true, true);
    }
    const CalcDims dims = target != nullptr ? GetCalcDims(target) : CalcDims{};
    if (dims.rows < 0 || dims.columns < 0) {
        PushReal(NOT_A_NUMBER);
        return;
    }
    const int32_t value = code == ROWS_OF_CODE      ? dims.rows
                          : code == COLUMNS_OF_CODE ? dims.columns
                                                    : dims.rows * dims.columns;
    PushInt(value);
}

CalcDims ScalarDims() {
    return {1, 1};
}

// Rows come from the first factor whose row count is not 1 and columns from the last whose column
// count is not 1, so scalars between matrices have no effect: 2 x 3 times a scalar times 3 x 4
// gives 2 x 4. One factor of unknown size makes the whole unknown.
CalcDims ProductDims(MathObj obj) {
    CalcDims result{1, 1};
    bool rowsFound = false;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        const CalcDims d = GetCalcDims(GetSubObj(obj, i));
        if (d.rows < 0 || d.columns < 0) {
            return {};
        }
        if (!rowsFound && d.rows != 1) {
            result.rows = d.rows;
            rowsFound = true;
        }
        if (d.columns != 1) {
            result.columns = d.columns;
        }
    }
    return result;
}

// Taking the larger count lets a scalar term adopt the size of a matrix beside it: 1 x 1 plus 2 x
// 2 gives 2 x 2. Differing matrix sizes are not reported here.
CalcDims SumDims(MathObj obj) {
    CalcDims result{1, 1};
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        const CalcDims d = GetCalcDims(GetSubObj(obj, i));
        if (d.rows < 0 || d.columns < 0) {
            return {};
        }
        result.rows = std::max(result.rows, d.rows);
        result.columns = std::max(result.columns, d.columns);
    }
    return result;
}

// The order of the tests matters: a bound value is a scalar and takes precedence over the
// variable's definition. With definitions switched off, a variable of a higher class has no known
// size.
CalcDims VariableDims(MathObj obj) {
    if (SymbolCodeOf(obj) != 0 || GetClass(obj) <= CLASS_VARIABLE) {
        return ScalarDims();
    }
    if (!_calcUseDefinitions) {
        return {};
    }
    if (HasBoundValue(obj)) {
        return ScalarDims();
    }
    MathObj def = GetVarDefinition(obj, true, true);
    return def != nullptr ? GetCalcDims(def) : CalcDims{};
}

// Evaluates obj above the current entries, which it leaves as they were.
CalcDims TrialDims(MathObj obj) {
    // Putting the old top back on leaving discards the trial value, and also whatever a failed
    // evaluation had pushed before it threw.
    const ScopedValue<uint8_t*> top(_calcStackTop);
    try {
        const ErrorFrame frame;
        Calc(obj);
        const EntryShape shape = EntryShapeOf(_calcStackTop);
        return shape.levels == 0   ? ScalarDims()
               : shape.levels == 1 ? CalcDims{shape.first, 0}
                                   : CalcDims{shape.first, shape.second};
    } catch (const QvError& e) {
        // Other errors only mean that the size is unknown, but an interrupt by the user has to
        // reach the caller or the calculation would carry on.
        if (e.code == oUserInterruptError) {
            throw;
        }
    }
    return {};
}

} // namespace

// The reciprocal is taken on the side the function needs: arcsec 2 is arccos(1/2), so the argument
// is inverted before, while sec x is 1 / cos x, inverted after. Codes below FIRST_PERIODIC_CODE
// are handed on before their bits are read as flags.
double RealFunc(int32_t code, double x) {
    if (code < FIRST_PERIODIC_CODE) {
        return RealSmallCode(code, x);
    }
    if (IsReciprocal(code) && IsInverse(code)) {
        x = 1 / x;
    }
    errno = 0;
    double y = RealBase(code, x);
    if (IsReciprocal(code) && !IsInverse(code)) {
        y = 1 / y;
    }
    return y;
}

ComplexValue ComplexFunc(int32_t code, ComplexValue z) {
    if (code < FIRST_PERIODIC_CODE) {
        return ComplexSmallCode(code, z);
    }
    if (IsReciprocal(code) && IsInverse(code)) {
        z = ComplexRecip(z);
    }
    ComplexValue w = ComplexBase(code, z);
    if (IsReciprocal(code) && !IsInverse(code)) {
        w = ComplexRecip(w);
    }
    return w;
}

void CalcSpecialFunc(MathObj call, int32_t code) {
    MathObj argument = SubObjCount(call) > 1 ? GetSubObj(call, 1) : nullptr;
    const int32_t group = code & GROUP_MASK;
    // Element counts alone can do without an argument; the other groups would evaluate it.
    if (argument == nullptr && group != MATRIX_GROUP) {
        ThrowErrorObj(CantUsePredefinedError, call);
    }
    switch (group) {
    case COORDINATE_GROUP:
        PushCoordinates(call, code, argument);
        return;
    case MATRIX_GROUP:
        PushElementCount(call, code, argument);
        return;
    case NUMERIC_GROUP:
        break;
    default:
        ThrowErrorObj(CantUsePredefinedError, call);
    }
    switch (code) {
    case MOD_CODE:
        PushMod(EvaluatePair(call, argument));
        return;
    case MIN_CODE:
        PushReal(MinMaxOfList(argument, code, LIST_START));
        return;
    case MAX_CODE:
        PushReal(MinMaxOfList(argument, code, -LIST_START));
        return;
    case BETA_CODE:
        PushBeta(EvaluatePair(call, argument));
        return;
    case RANDOM_CODE:
        PushRandom(EvaluatePair(call, argument));
        return;
    case NEWTON_ROOT_CODE:
        CalcNewtonRoot(call);
        return;
    default:
        ThrowErrorObj(CantUsePredefinedError, call);
    }
}

// Replaces the top entry by its factorial. An integer keeps to exact arithmetic where it can; real
// and complex values use Gamma(z + 1), so a real 5 gives Gamma(6) = 120.
void FactorialTop() {
    if (TopIsScalar() && TopType() == CALC_INT) {
        IntFactorialTop();
        return;
    }
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        const ComplexValue z = PopComplex();
        PushComplex(ComplexGamma({z.re + 1, z.im}));
        return;
    }
    PushReal(Gamma(PopReal() + 1));
}

void IntFactorialTop() {
    const int32_t n = PopInt();
    if (n < 0) {
        PushReal(n % 2 != 0 ? INF : -INF);
        return;
    }
    if (n <= LAST_TABLE_FACTORIAL) {
        PushInt(FACTORIALS[static_cast<size_t>(n)]);
        return;
    }
    if (n > MAX_FACTORIAL_PRODUCT) {
        PushReal(INF);
        return;
    }
    // In extended precision the product stays exact to about 1e-17 up to 170!, and it does not
    // overflow before 1754!: the one rounding is to the double pushed.
    long double p = FACTORIALS[LAST_TABLE_FACTORIAL];
    for (int32_t k = LAST_TABLE_FACTORIAL + 1; k <= n; ++k) {
        p *= k;
    }
    PushReal(static_cast<double>(p));
}

double Gamma(double x) {
    // The C library's Gamma is within a few units in the last place over the whole range.
    if (x <= 0 && x == std::floor(x)) {
        // The poles are caught first because std::tgamma gives no signed infinity at the negative
        // integers.
        return GammaPole(x);
    }
    return std::tgamma(x);
}

ComplexValue ComplexGamma(ComplexValue z) {
    if (std::isnan(z.re) || std::isnan(z.im)) {
        return {NOT_A_NUMBER, NOT_A_NUMBER};
    }
    if (z.im == 0 && z.re <= 0 && z.re == std::floor(z.re)) {
        return {GammaPole(z.re), 0};
    }
    const WideComplex w(z.re, z.im);
    WideComplex g;
    // WideLnGamma needs a real part of at least 1/2, and left of that 1 - z has one. For z = -0.5
    // the reflection gives pi / (-1 * Gamma(1.5)) = -3.545.
    if (z.re < HALF) {
        if (std::fabs(z.im) > GAMMA_VANISHES) {
            return {0, 0};
        }
        // The reflection Gamma(z) Gamma(1 - z) = pi / sin(pi z).
        g = WIDE_PI / (WideSinPi(w) * std::exp(WideLnGamma(1.0L - w)));
    } else {
        g = std::exp(WideLnGamma(w));
    }
    return {static_cast<double>(g.real()), static_cast<double>(g.imag())};
}

// Walks nested lists with the best value so far handed down as start. An expression that is not a
// list is evaluated, and if its value turns out to be one, that is searched in turn.
double MinMaxOfList(MathObj obj, int32_t code, double start) {
    if (obj != nullptr && ObjType(obj) == OBJ_VAR && _calcUseDefinitions) {
        MathObj def = GetVarDefinition(obj, true, true);
        if (def != nullptr) {
            obj = def;
        }
    }
    if (obj == nullptr) {
        return NOT_A_NUMBER;
    }
    if (ObjType(obj) == OBJ_MATRIX) {
        double running = start;
        const int32_t n = SubObjCount(obj);
        for (int32_t i = 0; i < n; ++i) {
            MathObj child = GetSubObj(obj, i);
            double c = NOT_A_NUMBER;
            if (child != nullptr && ObjType(child) == OBJ_MATRIX) {
                c = MinMaxOfList(child, code, running);
            } else if (child != nullptr) {
                Calc(child);
                c = PopReal();
            }
            // A single element is the answer as it stands, NaN included, while longer lists skip
            // NaN. Inside another list the caller still compares it: for the minimum of (3, (5))
            // the inner list answers 5 and the outer one keeps 3.
            if (n == 1) {
                running = c;
            } else if (!std::isnan(c)) {
                running = code == MIN_CODE ? std::min(c, running) : std::max(c, running);
            }
        }
        return running;
    }
    Calc(obj);
    if (!TopIsScalar()) {
        // The popped object belongs to this function, so the result is taken from it before it is
        // disposed of.
        MathObj value = PopObject();
        const double result = MinMaxOfList(value, code, start);
        DisposeObj(value);
        return result;
    }
    return PopReal();
}

// Returns the present state scaled to the range from a to b and then moves on to the fractional
// part of an exponential of it. At RANDOM_SEED the range 10 to 20 gives about 14.599.
double NextRandom(double a, double b) {
    const double r = calcRandomState;
    const double next = std::exp(r + RANDOM_SHIFT);
    calcRandomState = next - std::floor(next);
    return a + (b - a) * r;
}

void SetRandomState(double state) {
    calcRandomState = state;
}

// Descends through the expression and reads sizes from its structure; kinds without a rule are
// evaluated by TrialDims, at the full cost of computing them.
CalcDims GetCalcDims(MathObj obj) {
    if (obj == nullptr) {
        return {};
    }
    switch (ObjType(obj)) {
    case OBJ_FACTORIAL:
    case OBJ_LESS:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_GREATER_EQUAL:
    case OBJ_EQUAL:
    case OBJ_NOT_EQUAL:
    case OBJ_DOT:
    case OBJ_INT:
    case OBJ_NUM_TEXT:
    case OBJ_REAL:
    case OBJ_ABS:
        return ScalarDims();
    case OBJ_NTH_ROOT:
    case OBJ_SQRT:
    case OBJ_PAREN:
    case OBJ_EVAL_BAR:
    case OBJ_NEG:
    case OBJ_POWER:
    case OBJ_INTEGRAL:
        // These kinds take the size of their first part, such as the base of a power; without one
        // the size is unknown.
        return GetCalcDims(SubObjCount(obj) > 0 ? GetSubObj(obj, 0) : nullptr);
    case OBJ_PRODUCT:
        return ProductDims(obj);
    case OBJ_SUM:
        return SumDims(obj);
    case OBJ_CONJUGATE: {
        const CalcDims d = GetCalcDims(SubObjCount(obj) > 0 ? GetSubObj(obj, 0) : nullptr);
        // Rows and columns change places, so a 2 x 3 operand gives 3 x 2, and an unknown size
        // stays unknown.
        return {d.columns, d.rows};
    }
    case OBJ_MATRIX: {
        const MatrixDims d = GetMatrixDims(obj);
        return {d.rows, d.columns};
    }
    case OBJ_VAR:
        return VariableDims(obj);
    default:
        return TrialDims(obj);
    }
}

} // namespace qv
