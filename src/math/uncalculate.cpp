/*
 * Turns floating-point numbers back into exact expressions such as 3/8, a multiple of pi or a
 * square root. UnCalcReal walks an expression and hands each number to UnCalcNumber, which tries x
 * divided by pi, x itself, x divided by e, and then powers of x, taking the first that
 * RecogniseReal accepts. RecogniseReal expands its argument as a continued fraction: an expansion
 * that ends gives a fraction, and one that repeats gives a quadratic irrational. Null means that
 * no exact form was found. Functions that take a node consume it and return either the same node
 * or its replacement.
 */
#include "math/uncalculate.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"

namespace qv {

namespace {

// The expansion ends when a remainder is below this many times the tolerance.
constexpr double REMAINDER_TOLERANCE_FACTOR = 20;
// This many matching comparisons in a row establish a period.
constexpr int32_t PERIOD_MATCHES = 6;
// A periodic tail's value must agree with the number to this relative distance.
constexpr double PERIODIC_VALUE_TOLERANCE = 1e-10;
// A complex part this small against the other is dropped.
constexpr double COMPLEX_PART_TOLERANCE = 1e-8;

// A quadratic irrational A + s sqrt(D) with rational A and D.
struct Quadratic {
    // The rational part A.
    Rational a;
    // The number D under the root, kept as a fraction so that the steps on it stay exact.
    Rational d;
    // The s in the formula, 1 or -1.
    int32_t sign = 1;
};

std::optional<Rational> Add(Rational x, Rational y) {
    return RatAdd(x.num, x.den, y.num, y.den);
}

std::optional<Rational> Sub(Rational x, Rational y) {
    return RatSub(x.num, x.den, y.num, y.den);
}

std::optional<Rational> Mul(Rational x, Rational y) {
    return RatMul(x.num, x.den, y.num, y.den);
}

// Refuses a zero divisor here, so callers treat it like an overflow: no result.
std::optional<Rational> Div(Rational x, Rational y) {
    if (y.num == 0) {
        return std::nullopt;
    }
    return RatDiv(x.num, x.den, y.num, y.den);
}

double Value(Rational r) {
    return static_cast<double>(r.num) / r.den;
}

// When neither flag is set, the expansion stopped because it reached MAX_CF_TERMS.
struct Expansion {
    std::vector<int32_t> terms;
    bool ended = false; // the remainder vanished
    bool refused = false;
};

// Expands 1/x rather than x, so that x = 1/(t0 + 1/(t1 + ...)). For 0.375 the quotients are
// 1/0.375, 0.375/0.25 and 0.25/0.125, which give the terms 2, 1, 2. A number above 1 therefore
// begins with the term 0. x must not be zero.
Expansion ContinuedFraction(double x) {
    Expansion e;
    double a = 1;
    double b = x;
    while (static_cast<int32_t>(e.terms.size()) < MAX_CF_TERMS) {
        // The tolerance lifts a quotient that rounding left just below a whole number, such as
        // 2.9999999999999996, which floor would otherwise take down to 2.
        const double t = std::floor(a / b + RealTolerance);
        // Written as a negated range test so that NaN is refused as well. It also keeps the
        // conversion to int32_t below within range.
        if (!(t >= -MAX_PARTIAL_QUOTIENT && t <= MAX_PARTIAL_QUOTIENT)) {
            e.refused = true;
            return e;
        }
        e.terms.push_back(static_cast<int32_t>(t));
        const double rest = a - t * b;
        if (std::fabs(rest) < REMAINDER_TOLERANCE_FACTOR * RealTolerance) {
            e.ended = true;
            return e;
        }
        // The old divisor over the remainder is the next quotient. The remainder cannot be near
        // zero here, because the test above has already ended the expansion in that case.
        a = b;
        b = rest;
    }
    return e;
}

// The value of a terminating expansion, when it is a small enough fraction.
MathObj TerminatingValue(const std::vector<int32_t>& terms) {
    // For the terms 2, 1, 2 the value goes from 0 to 1/2, then 2/3, then 3/8.
    Rational v{0, 1};
    // A continued fraction is summed from its last term outwards. (An index loop: clang 14
    // cannot read the reverse views of this standard library.)
    for (size_t i = terms.size(); i > 0; --i) {
        const std::optional<Rational> sum = Add({terms[i - 1], 1}, v);
        // A sum of zero has no reciprocal, and a missing one means that the fraction overflowed.
        if (!sum || sum->num == 0) {
            return nullptr;
        }
        v = RatReciprocal(sum->num, sum->den);
    }
    if (std::abs(v.num) > MAX_RECOGNISED_TERM || v.den > MAX_RECOGNISED_TERM) {
        return nullptr;
    }
    return IntOrFraction(v.num, v.den);
}

struct Period {
    int32_t start = 0;
    int32_t length = 0;
};

// Tries the shortest length first, so 2, 2, 2, ... is found with length 1 and not 2. For the
// square root of 2, with terms 0, 1, 2, 2, 2, ..., it gives start 2 and length 1. The last term is
// never compared.
std::optional<Period> FindPeriod(const std::vector<int32_t>& t) {
    const auto n = static_cast<int32_t>(t.size());
    for (int32_t length = 1; length <= MAX_CF_PERIOD; ++length) {
        int32_t m = 0;
        for (int32_t j = 0; j <= n - 2 - length; ++j) {
            if (t[j] != t[j + length]) {
                // A mismatch restarts the run, so m is the first index from which the terms
                // repeat.
                m = j + 1;
            } else if (j > m + PERIOD_MATCHES) {
                // Reached at j = m + 7, which is the eighth match in a row.
                return Period{m, length};
            }
        }
    }
    return std::nullopt;
}

// Computes t * p + q, or nothing when either step overflows.
std::optional<int32_t> CheckedStep(int32_t t, int32_t p, int32_t q) {
    const std::optional<int32_t> product = CheckedMul(t, p);
    return product ? CheckedAdd(*product, q) : std::nullopt;
}

// The reciprocal v of the periodic tail: P v^2 + (Q - P') v - Q' = 0.
std::optional<Quadratic> TailValue(const std::vector<int32_t>& t, Period period) {
    int32_t p = 0;
    int32_t p1 = 1;
    int32_t q = 1;
    int32_t q1 = 0;
    // Goes from the last term of the period to the first, since the innermost fraction has to be
    // folded in first. For the period {2} it ends with p = 1, p1 = 0, q = 2 and q1 = 1.
    for (int32_t k = period.start + period.length - 1; k >= period.start; --k) {
        const std::optional<int32_t> np = CheckedStep(t[k], p, p1);
        const std::optional<int32_t> nq = CheckedStep(t[k], q, q1);
        if (!np || !nq) {
            return std::nullopt;
        }
        p1 = p;
        p = *np;
        q1 = q;
        q = *nq;
    }
    // From here on it is the quadratic formula, with A = (p1 - q) / 2p and D = ((p1 - q)^2 + 4 p
    // q1) / (2p)^2. The period {2} gives A = -2/2 = -1 and D = 8/4 = 2, so v = -1 + sqrt(2). Any
    // overflow gives up the whole form.
    const std::optional<int32_t> diff = CheckedAdd(p1, -q);
    const std::optional<int32_t> twoP = CheckedMul(2, p);
    if (!diff || !twoP || *twoP == 0) {
        return std::nullopt;
    }
    const std::optional<int32_t> diff2 = CheckedMul(*diff, *diff);
    const std::optional<int32_t> pq = CheckedMul(p, q1);
    const std::optional<int32_t> fourPq = pq ? CheckedMul(4, *pq) : std::nullopt;
    const std::optional<int32_t> top = diff2 && fourPq ? CheckedAdd(*diff2, *fourPq) : std::nullopt;
    const std::optional<int32_t> bottom = CheckedMul(*twoP, *twoP);
    if (!top || !bottom) {
        return std::nullopt;
    }
    return Quadratic{RatNormalize({*diff, *twoP}), RatNormalize({*top, *bottom}), 1};
}

// v <- 1 / (t + v) for every term of the pre-period, last first.
std::optional<Quadratic> UndoPrePeriod(Quadratic v, const std::vector<int32_t>& t, int32_t m) {
    for (int32_t k = m - 1; k >= 0; --k) {
        // With u = a + t and w = u^2 - d, the reciprocal of u + s sqrt(d) is (u - s sqrt(d)) / w.
        // A zero w is refused by Div.
        const std::optional<Rational> u = Add(v.a, {t[k], 1});
        const std::optional<Rational> u2 = u ? Mul(*u, *u) : std::nullopt;
        const std::optional<Rational> w = u2 ? Sub(*u2, v.d) : std::nullopt;
        const std::optional<Rational> w2 = w ? Mul(*w, *w) : std::nullopt;
        const std::optional<Rational> a = w ? Div(*u, *w) : std::nullopt;
        const std::optional<Rational> d = w2 ? Div(v.d, *w2) : std::nullopt;
        if (!a || !d) {
            return std::nullopt;
        }
        // The sign is provisional: the root of d / w^2 is positive even when w is negative, so the
        // true sign may be the other one. PeriodicValue settles it by comparing both roots with x.
        // The parts a and d do not depend on it.
        v = {*a, *d, -v.sign};
    }
    return v;
}

MathObj QuadraticObj(const Quadratic& v) {
    if (v.d.num == 0) {
        return IntOrFraction(v.a.num, v.a.den);
    }
    MathObj root = nullptr;
    // Writes sqrt(n/d) as sqrt(n d) / d, so 1/2 under the root becomes sqrt(2) / 2. The root is
    // not reduced further: 5/4 gives sqrt(20) / 4. If n d overflows, the fraction stays under the
    // root.
    const std::optional<int32_t> nd = CheckedMul(v.d.num, v.d.den);
    if (nd) {
        root = NewSqrtObj(NewIntObj(*nd));
        if (v.d.den != 1) {
            root = NewQuotientObj(root, NewIntObj(v.d.den));
        }
    } else {
        root = NewSqrtObj(IntOrFraction(v.d.num, v.d.den));
    }
    if (v.sign < 0) {
        root = NewNegObj(root);
    }
    if (v.a.num == 0) {
        return root;
    }
    return NewSumObj(IntOrFraction(v.a.num, v.a.den), root);
}

// Finds the period, solves for its tail, works back through the terms before it, and then checks
// the result against x. Each stage may give up, and the answer is then null.
MathObj PeriodicValue(double x, const std::vector<int32_t>& terms) {
    const std::optional<Period> period = FindPeriod(terms);
    if (!period) {
        return nullptr;
    }
    const std::optional<Quadratic> tail = TailValue(terms, *period);
    const std::optional<Quadratic> v =
        tail ? UndoPrePeriod(*tail, terms, period->start) : std::nullopt;
    if (!v) {
        return nullptr;
    }
    const double root = std::sqrt(Value(v->d));
    const double e = Value(v->a) + v->sign * root;
    const double f = Value(v->a) - v->sign * root;
    Quadratic chosen = *v;
    constexpr double CLOSER_TO_SECOND = 0.5;
    // The ratio is 0 when x equals e and 1 when x equals f, so above one half x is closer to f,
    // the root with the opposite sign.
    const bool second = (x - e) / (f - e) > CLOSER_TO_SECOND;
    if (second) {
        chosen.sign = -chosen.sign;
    }
    // Eight terms in a row can repeat by chance in a number that is no quadratic irrational
    // (the square root of 5/2 - 2/823543 would become the square root of 10, over 2): the
    // form must give x back.
    if (!(std::fabs((second ? f : e) - x) <= PERIODIC_VALUE_TOLERANCE * std::fabs(x))) {
        return nullptr;
    }
    return QuadraticObj(chosen);
}

MathObj PiSquared() {
    return BuildNode(NewPowerObj, OwnNew(SpecialSymbolObj(PI_CODE)), OwnNew(NewTwoObj()));
}

// The root of the square q (consumed), from the exact square of x.
MathObj SquareRootForm(MathObj q) {
    // A fraction of integers gets one root above a whole denominator: 2/3 becomes sqrt(6) / 3. If
    // a * b overflows, the quotient case below takes the roots separately.
    if (ObjType(q) == OBJ_QUOTIENT && ObjType(GetSubObj(q, 0)) == OBJ_INT &&
        ObjType(GetSubObj(q, 1)) == OBJ_INT) {
        const int32_t a = IntObjValue(GetSubObj(q, 0));
        const int32_t b = IntObjValue(GetSubObj(q, 1));
        if (const std::optional<int32_t> ab = CheckedMul(a, b)) {
            DisposeObj(q);
            return NewQuotientObj(NewSqrtObj(NewIntObj(*ab)), NewIntObj(b));
        }
    }
    if (ObjType(q) == OBJ_QUOTIENT) {
        // Both parts are detached before the quotient is disposed of, so that they live on in the
        // new node.
        MathObj below = DetachSecondSubObj(q);
        MathObj above = DetachFirstSubObj(q);
        DisposeObj(q);
        return NewQuotientObj(RootOrSqrt(above), RootOrSqrt(below));
    }
    return RootOrSqrt(q);
}

MathObj CubeRootForm(MathObj q) {
    if (ObjType(q) == OBJ_QUOTIENT) {
        MathObj below = DetachSecondSubObj(q);
        MathObj above = DetachFirstSubObj(q);
        DisposeObj(q);
        return NewQuotientObj(NewCubeRootObj(above), NewCubeRootObj(below));
    }
    return NewCubeRootObj(q);
}

// Tries a multiple of pi squared, then a power of e, then a cube root; the first match wins. The
// logarithm needs a positive x, while the cube keeps the sign of x and so serves both signs.
MathObj TranscendentalForms(double x) {
    if (OwnedObj r(RecogniseReal(x / (std::numbers::pi * std::numbers::pi))); r) {
        return BuildNode(NewProductObj, std::move(r), OwnNew(PiSquared()));
    }
    if (x > 0) {
        if (OwnedObj r(RecogniseReal(std::log(x))); r) {
            return BuildNode(NewPowerObj, OwnNew(SpecialSymbolObj(E_CODE)), std::move(r));
        }
    }
    if (MathObj q = RecogniseReal(x * x * x)) {
        return CubeRootForm(q);
    }
    return nullptr;
}

// Changes the object in place, so UnCalcReal can return the node it was given.
void MakeZero(MathObj obj) {
    if (ObjType(obj) == OBJ_REAL) {
        *ObjPayload<double>(obj) = 0;
    } else {
        ObjPayload<char>(obj)[0] = '\0';
    }
}

} // namespace

void ManipUnCalculate() {
    ApplyToSelections(UnCalculateObj, STEP_UNCALCULATE);
}

MathObj UnCalculateObj(MathObj obj) {
    return UnCalcReal(obj);
}

// Takes over obj and returns what belongs in its place, so the caller must use the result and no
// longer obj. In 0.375 + y only the number is replaced, which gives 3/8 + y. A number without an
// exact form comes back unchanged.
MathObj UnCalcReal(MathObj obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    if (ObjType(obj) == OBJ_REAL || ObjType(obj) == OBJ_NUM_TEXT) {
        const double x = ObjType(obj) == OBJ_REAL ? RealObjValue(obj) : ParseNumText(ObjText(obj));
        // Must precede UnCalcNumber, which tests for exact zero only.
        if (std::fabs(x) < RealTolerance) {
            MakeZero(obj);
            return obj;
        }
        if (MathObj exact = UnCalcNumber(x, /*allowTranscendental=*/true)) {
            DisposeObj(obj);
            return exact;
        }
        return obj;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (GetSubObj(obj, i) != nullptr) {
            // The child is detached first because the call may dispose of it and return another
            // node; the result then goes back into the same slot.
            MathObj child = DetachSubObj(obj, i);
            SetSubObj(obj, i, UnCalcReal(child));
        }
    }
    return obj;
}

// The order decides the form when several would fit. For 0.785398..., x / pi is 0.25, so the
// result is 1/4 times pi before any other form is tried. Null means that nothing matched.
MathObj UnCalcNumber(double x, bool allowTranscendental) {
    if (x == 0) {
        return NewZeroObj();
    }
    // An undefined or infinite value is itself, not a multiple of pi or e.
    if (!std::isfinite(x)) {
        return NewRealObj(x);
    }
    if (OwnedObj r(RecogniseReal(x / std::numbers::pi)); r) {
        return BuildNode(NewProductObj, std::move(r), OwnNew(SpecialSymbolObj(PI_CODE)));
    }
    if (MathObj r = RecogniseReal(x)) {
        return r;
    }
    if (OwnedObj r(RecogniseReal(x / std::numbers::e)); r) {
        return BuildNode(NewProductObj, std::move(r), OwnNew(SpecialSymbolObj(E_CODE)));
    }
    // Beyond about 1.3e154 the square overflows, and the infinity it gives is no square.
    if (MathObj q = std::isfinite(x * x) ? RecogniseReal(x * x) : nullptr) {
        MathObj root = SquareRootForm(q);
        // The square has lost the sign of x, so a negative x gets its root negated.
        return x < 0 ? NewNegObj(root) : root;
    }
    return allowTranscendental ? TranscendentalForms(x) : nullptr;
}

// Neither part may use the forms of TranscendentalForms, and if one part has no exact form the
// whole result is null.
MathObj UnCalcComplex(double re, double im) {
    // 3 + 1e-9 i has the ratio 3.3e-10 and becomes 3. When re is zero and im is not, the ratio is
    // infinite, so the number goes on to the purely imaginary case below.
    if (std::fabs(im / re) < COMPLEX_PART_TOLERANCE) {
        return UnCalcNumber(re, false);
    }
    if (std::fabs(re / im) < COMPLEX_PART_TOLERANCE) {
        OwnedObj r(UnCalcNumber(im, false));
        return r ? BuildNode(NewProductObj, std::move(r),
                             OwnNew(SpecialSymbolObj(IMAGINARY_UNIT_CODE)))
                 : nullptr;
    }
    OwnedObj realPart(UnCalcNumber(re, false));
    if (!realPart) {
        return nullptr;
    }
    OwnedObj imaginaryPart(UnCalcNumber(im, false));
    if (!imaginaryPart) {
        return nullptr;
    }
    OwnedObj imaginaryTerm(BuildNode(NewProductObj, std::move(imaginaryPart),
                                     OwnNew(SpecialSymbolObj(IMAGINARY_UNIT_CODE))));
    return BuildNode(NewSumObj, std::move(realPart), std::move(imaginaryTerm));
}

// Zero and non-finite values return early, since the expansion divides by x. For them the result
// is a node and not null, so a caller that must not accept an infinity has to test for it
// beforehand.
MathObj RecogniseReal(double x) {
    if (x == 0) {
        return NewZeroObj();
    }
    if (!std::isfinite(x)) {
        return NewRealObj(x);
    }
    const Expansion e = ContinuedFraction(x);
    if (e.refused) {
        return nullptr;
    }
    // A fraction with too large a numerator or denominator is not accepted, and the terms are then
    // still searched for a period.
    if (e.ended) {
        if (MathObj r = TerminatingValue(e.terms)) {
            return r;
        }
    }
    return PeriodicValue(x, e.terms);
}

// Expects a positive b. The sign goes outside the fraction: -3 and 4 give the negation of 3/4,
// whereas -3 and 1 give the integer -3.
MathObj IntOrFraction(int32_t a, int32_t b) {
    if (b == 1) {
        return NewIntObj(a);
    }
    MathObj q = NewQuotientObj(NewIntObj(std::abs(a)), NewIntObj(b));
    return a < 0 ? NewNegObj(q) : q;
}

// Consumes x. A root of a root is merged into one power, so sqrt(y) gives y ^ (1/4); anything else
// is put under a square root.
MathObj RootOrSqrt(MathObj x) {
    if (ObjType(x) == OBJ_SQRT && SubObjCount(x) == 1) {
        MathObj y = DetachFirstSubObj(x);
        DisposeObj(x);
        constexpr int32_t FOURTH = 4;
        return NewPowerObj(y, NewQuotientObj(NewOneObj(), NewIntObj(FOURTH)));
    }
    return NewSqrtObj(x);
}

} // namespace qv
