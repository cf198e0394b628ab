#include "math/factor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/collect.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/polynomial.h"
#include "math/rational_roots.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "math/value_check.h"

namespace qv {

namespace {

// Integral reals above this are returned as they are: their factors are beyond trial
// division.
constexpr double MAX_FACTORED_REAL = 1e18;
// The abort poll runs once per this many odd trial divisors of a real.
constexpr int64_t REAL_ABORT_POLL = 16;
// The first trial divisor after 2 and 3; divisors then run 6k - 1 and 6k + 1.
constexpr int64_t FIRST_WHEEL_DIVISOR = 5;
constexpr int64_t WHEEL_STEP = 6;
// Trial division takes out 2, then runs over the odd numbers from this one.
constexpr int64_t FIRST_ODD_PRIME = 3;

struct PrimePower {
    double prime = 0;
    int32_t multiplicity = 0;
};

// Prime powers in increasing order, at most MAX_FACTOR_PAIRS of them; primes found once the
// list is full are multiplied into one further factor, so the value is always kept.
struct FactorList {
    std::vector<PrimePower> pairs;
    double leftover = 1;

    void add(double prime) {
        if (!pairs.empty() && pairs.back().prime == prime) {
            ++pairs.back().multiplicity;
        } else if (static_cast<int32_t>(pairs.size()) < MAX_FACTOR_PAIRS) {
            pairs.push_back(PrimePower{prime, 1});
        } else {
            leftover *= prime;
        }
    }
};

MathObj BuildFactors(const FactorList& list, bool negative) {
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    if (negative) {
        InsertSubObj(product.get(), 0, NewMinusOneObj());
    }
    for (const PrimePower& p : list.pairs) {
        MathObj prime = NewRealObj(p.prime);
        MathObj factor =
            p.multiplicity == 1 ? prime : NewPowerObj(prime, NewIntObj(p.multiplicity));
        InsertSubObj(product.get(), SubObjCount(product.get()), factor);
    }
    if (list.leftover != 1) {
        InsertSubObj(product.get(), SubObjCount(product.get()), NewRealObj(list.leftover));
    }
    return UnwrapTrivial(product.release());
}

void DivideOut(int64_t& n, int64_t d, FactorList& list) {
    while (n % d == 0) {
        list.add(static_cast<double>(d));
        n /= d;
    }
}

// The factors of an integral real x > 1, by trial division up to its square root.
void FactorIntegralReal(double x, FactorList& list) {
    xCheckAbort();
    while (x > 1 && std::floor(x / 2) == x / 2) {
        list.add(2);
        x /= 2;
    }
    int64_t count = 0;
    for (int64_t odd = FIRST_ODD_PRIME;
         x > 1 && static_cast<double>(odd) * static_cast<double>(odd) <= x; odd += 2) {
        const auto d = static_cast<double>(odd);
        if (++count % REAL_ABORT_POLL == 0) {
            xCheckAbort();
        }
        while (std::floor(x / d) == x / d) {
            list.add(d);
            x /= d;
        }
    }
    if (x != 1) {
        list.add(x);
    }
}

// An integer object's factors, or the object itself.
MathObj FactorIfInteger(MathObj obj) {
    if (ObjType(obj) != OBJ_INT) {
        return obj;
    }
    const int32_t n = IntObjValue(obj);
    DisposeObj(obj);
    return FactorInteger(n);
}

} // namespace

MathObj FactorInteger(int32_t value) {
    if (value == 0 || value == 1) {
        return NewIntObj(value);
    }
    // In 64 bits, so that -2147483648 has a magnitude.
    int64_t n = value;
    const bool negative = n < 0;
    n = negative ? -n : n;
    FactorList list;
    DivideOut(n, 2, list);
    DivideOut(n, FIRST_ODD_PRIME, list);
    // Trial division runs up to the square root (at most 46341 for an int32), so a cofactor
    // left over is a prime.
    for (int64_t d = FIRST_WHEEL_DIVISOR; n > 1 && d * d <= n; d += WHEEL_STEP) {
        DivideOut(n, d, list);
        DivideOut(n, d + 2, list);
    }
    if (n > 1) {
        list.add(static_cast<double>(n));
    }
    return BuildFactors(list, negative);
}

MathObj FactorRealNumber(double x) {
    if (x == 0 || !(x <= MAX_FACTORED_REAL)) {
        return NewRealObj(x);
    }
    if (x == std::floor(x)) {
        FactorList list;
        FactorIntegralReal(x, list);
        return list.pairs.empty() ? NewRealObj(x) : BuildFactors(list, /*negative=*/false);
    }
    MathObj exact = RecogniseReal(x);
    if (exact == nullptr) {
        return NewRealObj(x);
    }
    if (ObjType(exact) == OBJ_INT) {
        return FactorIfInteger(exact);
    }
    if (ObjType(exact) == OBJ_QUOTIENT && SubObjCount(exact) == 2) {
        OwnedObj owned(exact);
        for (int32_t i = 0; i < 2; ++i) {
            if (MathObj part = DetachSubObj(exact, i)) {
                SetSubObj(exact, i, FactorIfInteger(part));
            }
        }
        return owned.release();
    }
    return exact;
}

// --- Objects -----------------------------------------------------------------------------------

namespace {

// Gcd steps and polynomial limits.
constexpr int32_t MAX_GCD_STEPS = 20;
constexpr int32_t MAX_GCD_DEGREE = 99;
// Items are accepted while the list has at most this many.
constexpr int32_t MAX_POLY_FACTORS = 48;
constexpr int32_t MAX_ROOT_FACTORS = 45;
// The repeated-factor search runs on items of this degree or more.
constexpr int32_t GCD_MIN_DEGREE = 5;
// A gcd with a coefficient this large is rounding residue, not a factor.
constexpr double MAX_GCD_COEFFICIENT = 1e13;
// A remainder this much smaller than the divisor's coefficients counts as zero.
constexpr double DIVISION_SLACK = 1e10;
// Coefficient counts of quadratics, cubics and quartics.
constexpr int32_t QUADRATIC = 3;
constexpr int32_t CUBIC = 4;
constexpr int32_t QUARTIC = 5;
// Constants of the formulas: the discriminant b^2 - 4ac; Q = (3b - a^2)/9,
// R = (ab - 3c)/6 - a^3/27; the depressed quartic of x = y - b/4, with p = c - 3b^2/8,
// q = b^3/8 - bc/2 + d, r = e - bd/4 + b^2 c/16 - 3b^4/256, and its resolvent's p^2 - 4r.
constexpr int32_t DISCRIMINANT_AC_FACTOR = 4;
constexpr int32_t CARDANO_Q_DIVISOR = 9;
constexpr int32_t CARDANO_R_DIVISOR = 6;
constexpr int32_t CARDANO_CUBE_DIVISOR = 27;
constexpr int32_t QUARTIC_DEGREE = 4;
constexpr int32_t QUARTIC_SHIFT_DIVISOR = 4;
constexpr int32_t QUARTIC_P_DIVISOR = 8;
constexpr int32_t QUARTIC_Q_DIVISOR = 8;
constexpr int32_t QUARTIC_R_BD_DIVISOR = 4;
constexpr int32_t QUARTIC_R_B2C_DIVISOR = 16;
constexpr int32_t QUARTIC_B4_DIVISOR = 256;
constexpr int32_t RESOLVENT_R_FACTOR = 4;
// Laguerre's method.
constexpr int32_t MAX_LAGUERRE_STEPS = 100;
constexpr int32_t MAX_ROOT_SEARCHES = 99;
constexpr int32_t LAGUERRE_GRACE_STEPS = 6;
// Two cube roots pair up when their product is this close to -Q.
constexpr double CUBE_ROOT_PAIRING = 0.00001;
// Roots or factors whose product differs from the polynomial by more than this, relative to
// the size of its terms, are not used.
constexpr double ROOT_CHECK_TOLERANCE = 1e-9;
// The rational-root search and the search in powers of x run on items of this many
// coefficients or more: quadratics have the formula.
constexpr int32_t EXACT_SEARCH_MIN = 4;

struct PolyItem {
    OwnedObj list;
    int32_t multiplicity = 0;
    // Set once the exact searches (rational roots, powers of x) have run on the item.
    bool searched = false;
};

// The state of one polynomial factorization.
struct Factorization {
    std::vector<PolyItem> items;
};

int32_t Coefficients(const PolyItem& item) {
    return SubObjCount(item.list.get());
}

// The ordinary sum of a list (the list stays).
MathObj SumOf(MathObj list) {
    return FromPolynomial(DupObj(list));
}

// The list divided by its leading coefficient.
MathObj Monic(MathObj list) {
    OwnedObj owned(list);
    MathObj lead = PolyCoeff(list, PolyDegree(list));
    if (lead == nullptr || IsOneObj(lead)) {
        return owned.release();
    }
    OwnedObj scale(NewPolyList(1));
    AddToCoeff(scale.get(), Simplify(NewReciprocalObj(DupObj(lead))), 0);
    MathObj a = owned.release();
    return PolyMul(a, scale.release());
}

// The smallest magnitude among the numeric coefficients of a list (through sums, products,
// negations and quotients to their first operand); 0 when there is none.
double SmallestNumeric(MathObj list) {
    double smallest = 0;
    for (int32_t k = 0; k < SubObjCount(list); ++k) {
        MathObj c = PolyCoeff(list, k);
        while (c != nullptr && SubObjCount(c) > 0 &&
               (ObjType(c) == OBJ_SUM || ObjType(c) == OBJ_PRODUCT || ObjType(c) == OBJ_NEG ||
                ObjType(c) == OBJ_QUOTIENT)) {
            c = GetSubObj(c, 0);
        }
        if (c == nullptr || !(ObjType(c) == OBJ_INT || ObjType(c) == OBJ_REAL)) {
            continue;
        }
        const double v = std::fabs(static_cast<double>(ObjToReal(c)));
        if (v != 0 && (smallest == 0 || v < smallest)) {
            smallest = v;
        }
    }
    return smallest;
}

bool IsNegligibleRemainder(MathObj remainder, double slack) {
    if (SubObjCount(remainder) == 0 || IsZeroPoly(remainder)) {
        return true;
    }
    if (SubObjCount(remainder) != 1) {
        return false;
    }
    MathObj c = PolyCoeff(remainder, 0);
    return ObjType(c) == OBJ_REAL && std::fabs(RealObjValue(c)) <= slack;
}

void DivideOutFactor(Factorization& f, size_t n);

// Divides item i by item n as long as it goes; true when it went at least once.
bool DivideItemBy(Factorization& f, size_t i, size_t n, double slack) {
    bool divided = false;
    while (PolyDegree(f.items[i].list.get()) > PolyDegree(f.items[n].list.get())) {
        xCheckAbort();
        PolyDivision d = PolyDivide(SumOf(f.items[i].list.get()), SumOf(f.items[n].list.get()));
        if (!IsNegligibleRemainder(d.remainder.get(), slack) ||
            SubObjCount(d.quotient.get()) == 0) {
            break;
        }
        f.items[i].list = std::move(d.quotient);
        f.items[n].multiplicity += f.items[i].multiplicity;
        divided = true;
    }
    return divided;
}

void DivideOutFactor(Factorization& f, size_t n) {
    const double slack = SmallestNumeric(f.items[n].list.get()) / DIVISION_SLACK;
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (i != n && DivideItemBy(f, i, n, slack)) {
            DivideOutFactor(f, i);
        }
    }
}

void RemoveUnusedItems(Factorization& f) {
    for (size_t i = f.items.size(); i-- > 0;) {
        if (f.items[i].multiplicity == 0) {
            f.items.erase(f.items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void AddPolyFactor(Factorization& f, MathObj list) {
    OwnedObj owned(list);
    if (static_cast<int32_t>(f.items.size()) > MAX_POLY_FACTORS) {
        return;
    }
    f.items.push_back(PolyItem{std::move(owned), 0});
    DivideOutFactor(f, f.items.size() - 1);
    RemoveUnusedItems(f);
}

// x - root as a new item of the given multiplicity.
void AddRootFactor(Factorization& f, MathObj root, int32_t multiplicity) {
    OwnedObj owned(root);
    if (static_cast<int32_t>(f.items.size()) > MAX_ROOT_FACTORS) {
        return;
    }
    MathObj x = DupObj(_polyVar);
    OwnedObj factor(NewDiffObj(x, owned.release()));
    f.items.push_back(PolyItem{OwnedObj(ToPolynomial(factor.release())), multiplicity});
    DivideOutFactor(f, f.items.size() - 1);
    RemoveUnusedItems(f);
}

// The item becomes 1: its roots are added as items of their own.
int32_t TakeFactorItem(Factorization& f, size_t i) {
    f.items[i].list.reset(NewPolyList(1));
    AddToCoeff(f.items[i].list.get(), NewOneObj(), 0);
    return f.items[i].multiplicity;
}

// --- Repeated factors ------------------------------------------------------------------------

// gcd(p, p') by Euclid on lists; null when there is none.
MathObj GcdWithDerivative(MathObj list) {
    OwnedObj a(DupObj(list));
    OwnedObj b(DupObj(list));
    PolyDerivative(b.get());
    for (int32_t step = 0; step < MAX_GCD_STEPS; ++step) {
        xCheckAbort();
        PolyDivision d = PolyDivide(SumOf(a.get()), SumOf(b.get()));
        MathObj r = d.remainder.get();
        if (SubObjCount(r) == 0 || IsZeroPoly(r)) {
            return b.release();
        }
        const int32_t degree = PolyDegree(r);
        if (degree < 1 || degree > MAX_GCD_DEGREE) {
            return nullptr;
        }
        a = std::move(b);
        b = std::move(d.remainder);
    }
    return nullptr;
}

bool HasHugeCoefficient(MathObj list) {
    for (int32_t k = 0; k < SubObjCount(list); ++k) {
        MathObj c = PolyCoeff(list, k);
        if ((ObjType(c) == OBJ_INT || ObjType(c) == OBJ_REAL) &&
            std::fabs(static_cast<double>(ObjToReal(c))) > MAX_GCD_COEFFICIENT) {
            return true;
        }
    }
    return false;
}

void SplitRepeatedFactors(Factorization& f) {
    bool allowed = true;
    for (size_t i = 0; allowed && i < f.items.size(); ++i) {
        const int32_t degree = PolyDegree(f.items[i].list.get());
        _factorDegreeLeft = std::max(_factorDegreeLeft, degree);
        if (degree < GCD_MIN_DEGREE) {
            continue;
        }
        OwnedObj g(GcdWithDerivative(f.items[i].list.get()));
        if (g == nullptr || PolyDegree(g.get()) < 1) {
            continue;
        }
        if (HasHugeCoefficient(g.get())) {
            allowed = false;
            continue;
        }
        AddPolyFactor(f, Monic(g.release()));
    }
}

// --- Formulas --------------------------------------------------------------------------------

MathObj Tidy(MathObj obj) {
    return Simplify(ExpandOne(Simplify(obj)));
}

// The value of obj made numeric while the formulas work numerically.
MathObj MaybeNumeric(MathObj obj) {
    if (!_factorNumeric) {
        return Simplify(obj);
    }
    OwnedObj owned(obj);
    if (MathObj value = TryNumericObj(obj, NumericForm::VALUE)) {
        return value;
    }
    return Simplify(owned.release());
}

void ReplaceByRoots(Factorization& f, size_t i, std::vector<OwnedObj>& roots);

void SolveQuadratic(Factorization& f, size_t i) {
    MathObj list = f.items[i].list.get();
    OwnedObj c0(DupObj(PolyCoeff(list, 0)));
    OwnedObj c1(DupObj(PolyCoeff(list, 1)));
    OwnedObj c2(DupObj(PolyCoeff(list, 2)));
    MathObj square = NewSquareObj(DupObj(c1.get()));
    OwnedObj discriminant(NewDiffObj(square, NewProduct3Obj(NewIntObj(DISCRIMINANT_AC_FACTOR),
                                                            DupObj(c2.get()), DupObj(c0.get()))));
    OwnedObj d(Tidy(NewSqrtObj(discriminant.release())));
    std::vector<OwnedObj> roots;
    for (const bool plus : {true, false}) {
        MathObj minusB = NewNegObj(DupObj(c1.get()));
        MathObj top =
            plus ? NewSumObj(minusB, DupObj(d.get())) : NewDiffObj(minusB, DupObj(d.get()));
        OwnedObj ownedTop(top);
        MathObj twoA = NewProductObj(NewTwoObj(), DupObj(c2.get()));
        roots.emplace_back(Tidy(NewQuotientObj(ownedTop.release(), twoA)));
    }
    ReplaceByRoots(f, i, roots);
}

bool HasRealInNumber(MathObj c);

bool HasRealInParts(MathObj c) {
    for (int32_t k = 0; k < SubObjCount(c); ++k) {
        if (HasRealInNumber(GetSubObj(c, k))) {
            return true;
        }
    }
    return false;
}

// A coefficient meets a real number and no variable but the imaginary unit.
bool HasRealInNumber(MathObj c) {
    if (c == nullptr) {
        return false;
    }
    switch (ObjType(c)) {
    case OBJ_REAL:
        return true;
    case OBJ_SUM:
    case OBJ_NEG:
    case OBJ_QUOTIENT:
        return HasRealInParts(c);
    case OBJ_PRODUCT:
        return SubObjCount(c) == 2 && HasRealInParts(c);
    default:
        return false;
    }
}

std::complex<double> NumericValue(MathObj obj) {
    if (const std::optional<NumericScalar> v = TryNumericScalar(obj)) {
        return {v->re, v->im};
    }
    return {std::nan(""), 0};
}

MathObj ImaginaryUnit() {
    return SpecialSymbolObj(IMAGINARY_UNIT_CODE);
}

// -1/2 + (sqrt(3)/2) i
MathObj CubeRootOfUnity() {
    MathObj half = NewQuotientObj(NewMinusOneObj(), NewTwoObj());
    OwnedObj ownedHalf(half);
    MathObj im = NewProduct3Obj(NewQuotientObj(NewSqrtObj(NewThreeObj()), NewTwoObj()),
                                ImaginaryUnit(), NewOneObj());
    return Simplify(NewSumObj(ownedHalf.release(), im));
}

// w^k s
MathObj Rotated(MathObj w, int32_t k, MathObj s) {
    if (k == 0) {
        return DupObj(s);
    }
    MathObj power = k == 1 ? DupObj(w) : NewPowerObj(DupObj(w), NewIntObj(k));
    OwnedObj owned(power);
    return MaybeNumeric(NewProductObj(owned.release(), DupObj(s)));
}

struct CubeRootPair {
    int32_t s = 0;
    int32_t t = 0;
};

CubeRootPair PairCubeRoots(MathObj w, MathObj s, MathObj t, MathObj q) {
    const std::complex<double> qv = NumericValue(q);
    for (int32_t j = 0; j < 3; ++j) {
        const OwnedObj sj(Rotated(w, j, s));
        const std::complex<double> sv = NumericValue(sj.get());
        for (int32_t k = 0; k < 3; ++k) {
            const OwnedObj tk(Rotated(w, k, t));
            if (std::abs(sv * NumericValue(tk.get()) + qv) < CUBE_ROOT_PAIRING) {
                return CubeRootPair{j, k};
            }
        }
    }
    return CubeRootPair{};
}

MathObj Third(MathObj x) {
    OwnedObj owned(x);
    return NewQuotientObj(owned.release(), NewThreeObj());
}

// The roots of x^3 + a x^2 + b x + c (none consumed).
std::vector<OwnedObj> CubicRoots(MathObj a, MathObj b, MathObj c) {
    // Q = (3b - a^2)/9, R = (ab - 3c)/6 - a^3/27, D = Q^3 + R^2
    OwnedObj q(MaybeNumeric(
        NewQuotientObj(NewDiffObj(NewProductObj(NewThreeObj(), DupObj(b)), NewSquareObj(DupObj(a))),
                       NewIntObj(CARDANO_Q_DIVISOR))));
    MathObj ab3c =
        NewDiffObj(NewProductObj(DupObj(a), DupObj(b)), NewProductObj(NewThreeObj(), DupObj(c)));
    OwnedObj r(MaybeNumeric(NewDiffObj(
        NewQuotientObj(ab3c, NewIntObj(CARDANO_R_DIVISOR)),
        NewQuotientObj(NewPowerObj(DupObj(a), NewThreeObj()), NewIntObj(CARDANO_CUBE_DIVISOR)))));
    OwnedObj d(MaybeNumeric(
        NewSumObj(NewPowerObj(DupObj(q.get()), NewThreeObj()), NewSquareObj(DupObj(r.get())))));
    OwnedObj w(CubeRootOfUnity());
    OwnedObj sqrtD(MaybeNumeric(NewSqrtObj(DupObj(d.get()))));
    OwnedObj s(MaybeNumeric(NewCubeRootObj(NewSumObj(DupObj(r.get()), DupObj(sqrtD.get())))));
    OwnedObj t(MaybeNumeric(NewCubeRootObj(NewDiffObj(DupObj(r.get()), DupObj(sqrtD.get())))));
    const CubeRootPair pair = PairCubeRoots(w.get(), s.get(), t.get(), q.get());
    s.reset(Rotated(w.get(), pair.s, s.get()));
    t.reset(Rotated(w.get(), pair.t, t.get()));
    std::vector<OwnedObj> roots;
    const int32_t rotations[3][2] = {{0, 0}, {1, 2}, {2, 1}};
    for (const auto& rot : rotations) {
        MathObj first = Rotated(w.get(), rot[0], s.get());
        OwnedObj sum(NewSumObj(first, Rotated(w.get(), rot[1], t.get())));
        MathObj whole = sum.release();
        roots.emplace_back(Tidy(NewDiffObj(whole, Third(DupObj(a)))));
    }
    return roots;
}

// The item becomes its root factors, when the list has room for all of them: a root that
// AddRootFactor refused would be lost from the product. Otherwise the item stays unsolved.
void ReplaceByRoots(Factorization& f, size_t i, std::vector<OwnedObj>& roots) {
    if (static_cast<int32_t>(f.items.size() + roots.size()) > MAX_ROOT_FACTORS + 1) {
        _factorDegreeLeft = std::max(_factorDegreeLeft, Coefficients(f.items[i]) - 1);
        return;
    }
    const int32_t m = TakeFactorItem(f, i);
    for (OwnedObj& r : roots) {
        AddRootFactor(f, r.release(), m);
    }
}

// --- Numeric roots ---------------------------------------------------------------------------

struct Laguerre {
    bool found = false;
    std::complex<double> x;
};

Laguerre LaguerreRoot(const std::vector<std::complex<double>>& a, std::complex<double> x,
                      bool polish) {
    const int32_t m = static_cast<int32_t>(a.size()) - 1;
    double previous = std::abs(a[0]) + std::abs(x) + 1;
    for (int32_t iter = 0; iter < MAX_LAGUERRE_STEPS; ++iter) {
        xCheckAbort();
        std::complex<double> b = a[static_cast<size_t>(m)];
        std::complex<double> d = 0;
        std::complex<double> ff = 0;
        double err = std::abs(b);
        const double absX = std::abs(x);
        for (int32_t j = m - 1; j >= 0; --j) {
            ff = x * ff + d;
            d = x * d + b;
            b = x * b + a[static_cast<size_t>(j)];
            err = std::abs(b) + absX * err;
        }
        err *= RealTolerance;
        if (std::abs(b) <= err) {
            return Laguerre{true, x};
        }
        const std::complex<double> g = d / b;
        const std::complex<double> h = g * g - 2.0 * ff / b;
        const std::complex<double> sq =
            std::sqrt(static_cast<double>(m - 1) * (static_cast<double>(m) * h - g * g));
        std::complex<double> den = g + sq;
        if (std::abs(g - sq) > std::abs(den)) {
            den = g - sq;
        }
        if (std::abs(den) == 0) {
            return Laguerre{false, x};
        }
        const std::complex<double> dx = static_cast<double>(m) / den;
        const std::complex<double> x1 = x - dx;
        if (x1 == x) {
            return Laguerre{true, x};
        }
        x = x1;
        const double step = std::abs(dx);
        if (step >= previous) {
            if (iter >= 1 && iter <= LAGUERRE_GRACE_STEPS) {
                return Laguerre{false, x};
            }
            if (iter > LAGUERRE_GRACE_STEPS) {
                return Laguerre{true, x};
            }
        }
        previous = step;
        if (!polish && step <= RealTolerance * std::abs(x)) {
            return Laguerre{true, x};
        }
    }
    return Laguerre{false, x};
}

std::complex<double> FindRoot(const std::vector<std::complex<double>>& a, std::complex<double> x) {
    for (int32_t k = 1; k <= MAX_ROOT_SEARCHES; ++k) {
        const Laguerre l = LaguerreRoot(a, x, /*polish=*/false);
        if (l.found) {
            return l.x;
        }
        x = {l.x.real() * k, l.x.imag() / k};
    }
    return x;
}

std::optional<std::vector<std::complex<double>>>
PolishedRoots(std::vector<std::complex<double>> a) {
    const std::vector<std::complex<double>> full = a;
    std::vector<std::complex<double>> roots;
    std::complex<double> x = a[0];
    for (size_t m = a.size() - 1; m >= 1; --m) {
        std::complex<double> r =
            FindRoot(std::vector(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(m + 1)), x);
        if (std::fabs(r.imag()) <= 2 * RealTolerance * std::fabs(r.real())) {
            r = {r.real(), 0};
        }
        roots.push_back(r);
        std::complex<double> b = a[m];
        for (size_t j = m; j-- > 0;) {
            xCheckAbort();
            const std::complex<double> t = a[j];
            a[j] = b;
            b = r * b + t;
        }
        a.resize(m);
        x = std::conj(r);
    }
    for (std::complex<double>& r : roots) {
        const Laguerre l = LaguerreRoot(full, r, /*polish=*/true);
        if (!l.found) {
            return std::nullopt;
        }
        r = l.x;
    }
    return roots;
}

void NumericRoots(Factorization& f, size_t i) {
    try {
        const ErrorFrame frame;
        MathObj list = f.items[i].list.get();
        std::vector<std::complex<double>> a;
        for (int32_t k = 0; k < SubObjCount(list); ++k) {
            const std::optional<NumericScalar> v = TryNumericScalar(PolyCoeff(list, k));
            if (!v) {
                return;
            }
            a.emplace_back(v->re, v->im);
        }
        if (a.size() < 2 || std::abs(a.back()) == 0) {
            return;
        }
        const std::optional<std::vector<std::complex<double>>> roots = PolishedRoots(a);
        if (!roots) {
            return;
        }
        std::vector<OwnedObj> objs;
        for (const std::complex<double>& r : *roots) {
            MathObj exact = UnCalcComplex(r.real(), r.imag());
            objs.emplace_back(exact != nullptr ? exact : NewComplexObj(r.real(), r.imag()));
        }
        ReplaceByRoots(f, i, objs);
    } catch (const QvError& e) {
        if (e.code == oUserInterruptError) {
            throw;
        }
    }
}

// --- Quartics ---------------------------------------------------------------------------------

MathObj Coef(MathObj list, int32_t k) {
    return DupObj(PolyCoeff(list, k));
}

double AbsValue(MathObj obj) {
    return std::abs(NumericValue(obj));
}

// The depressed quartic y^4 + p y^2 + q y + r of x^4 + b x^3 + c x^2 + d x + e, x = y - b/4.
struct DepressedQuartic {
    OwnedObj p;
    OwnedObj q;
    OwnedObj r;
};

DepressedQuartic Depress(MathObj b, MathObj c, MathObj d, MathObj e) {
    DepressedQuartic dq;
    dq.p.reset(MaybeNumeric(
        NewDiffObj(DupObj(c), NewQuotientObj(NewProductObj(NewThreeObj(), NewSquareObj(DupObj(b))),
                                             NewIntObj(QUARTIC_P_DIVISOR)))));
    dq.q.reset(MaybeNumeric(NewSum3Obj(
        NewQuotientObj(NewPowerObj(DupObj(b), NewThreeObj()), NewIntObj(QUARTIC_Q_DIVISOR)),
        NewNegObj(NewQuotientObj(NewProductObj(DupObj(b), DupObj(c)), NewTwoObj())), DupObj(d))));
    MathObj r1 = NewDiffObj(DupObj(e), NewQuotientObj(NewProductObj(DupObj(b), DupObj(d)),
                                                      NewIntObj(QUARTIC_R_BD_DIVISOR)));
    MathObj r2 = NewQuotientObj(NewProductObj(NewSquareObj(DupObj(b)), DupObj(c)),
                                NewIntObj(QUARTIC_R_B2C_DIVISOR));
    MathObj r3 = NewNegObj(NewQuotientObj(
        NewProductObj(NewThreeObj(), NewPowerObj(DupObj(b), NewIntObj(QUARTIC_DEGREE))),
        NewIntObj(QUARTIC_B4_DIVISOR)));
    dq.r.reset(MaybeNumeric(NewSum3Obj(r1, r2, r3)));
    return dq;
}

// The square roots of the roots of the resolvent z^3 + 2p z^2 + (p^2 - 4r) z - q^2.
std::vector<OwnedObj> ResolventRoots(const DepressedQuartic& dq) {
    OwnedObj za(MaybeNumeric(NewProductObj(NewTwoObj(), DupObj(dq.p.get()))));
    OwnedObj zb(
        MaybeNumeric(NewDiffObj(NewSquareObj(DupObj(dq.p.get())),
                                NewProductObj(NewIntObj(RESOLVENT_R_FACTOR), DupObj(dq.r.get())))));
    OwnedObj zc(MaybeNumeric(NewNegObj(NewSquareObj(DupObj(dq.q.get())))));
    std::vector<OwnedObj> z = CubicRoots(za.get(), zb.get(), zc.get());
    std::vector<OwnedObj> s;
    for (OwnedObj& zi : z) {
        s.emplace_back(ExpandOne(MaybeNumeric(NewSqrtObj(zi.release()))));
    }
    return s;
}

// |M^4 + p M^2 + q M + r|, or with -q M.
double QuarticResidual(const DepressedQuartic& dq, MathObj m, bool minusQ) {
    MathObj m2 = NewSquareObj(DupObj(m));
    MathObj qm = NewProductObj(DupObj(dq.q.get()), DupObj(m));
    OwnedObj sum(NewSum3Obj(NewPowerObj(DupObj(m), NewIntObj(QUARTIC_DEGREE)),
                            NewProductObj(DupObj(dq.p.get()), m2), minusQ ? NewNegObj(qm) : qm));
    InsertSubObj(sum.get(), SubObjCount(sum.get()), DupObj(dq.r.get()));
    return AbsValue(sum.get());
}

// The signs of the square roots must make their product -q: s1 flips when the sum of the
// three halves solves the depressed quartic with -q better than with q.
void ChooseFirstSign(const DepressedQuartic& dq, std::vector<OwnedObj>& s) {
    for (const OwnedObj& si : s) {
        if (IsZeroObj(si.get())) {
            return;
        }
    }
    const OwnedObj m(Simplify(NewQuotientObj(
        NewSum3Obj(DupObj(s[0].get()), DupObj(s[1].get()), DupObj(s[2].get())), NewTwoObj())));
    if (QuarticResidual(dq, m.get(), false) > QuarticResidual(dq, m.get(), true)) {
        s[0].reset(Simplify(NewNegObj(s[0].release())));
    }
}

std::vector<OwnedObj> QuarticRoots(MathObj list) {
    const OwnedObj b(Coef(list, 3));
    const OwnedObj c(Coef(list, 2));
    const OwnedObj d(Coef(list, 1));
    const OwnedObj e(Coef(list, 0));
    const DepressedQuartic dq = Depress(b.get(), c.get(), d.get(), e.get());
    std::vector<OwnedObj> s = ResolventRoots(dq);
    ChooseFirstSign(dq, s);
    const int32_t signs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    std::vector<OwnedObj> roots;
    roots.reserve(std::size(signs));
    for (const auto& sg : signs) {
        OwnedObj sum(NewNaryObj(OBJ_SUM, 3));
        for (int32_t k = 0; k < 3; ++k) {
            MathObj sk = DupObj(s[static_cast<size_t>(k)].get());
            SetSubObj(sum.get(), k, sg[k] < 0 ? NewNegObj(sk) : sk);
        }
        MathObj half = NewQuotientObj(sum.release(), NewTwoObj());
        OwnedObj ownedHalf(half);
        MathObj shift = NewQuotientObj(DupObj(b.get()), NewIntObj(QUARTIC_SHIFT_DIVISOR));
        roots.emplace_back(Tidy(NewDiffObj(ownedHalf.release(), shift)));
    }
    return roots;
}

// --- Solving ----------------------------------------------------------------------------------

MathObj ShownPolynomial(MathObj list) {
    return Simplify(SumOf(list));
}

int32_t AskFormula(MathObj list, uint8_t* remembered) {
    const OwnedObj shown(*remembered != 0 ? nullptr : ShownPolynomial(list));
    return AskBigExpand(shown.get(), remembered, /*numericAllowed=*/true);
}

bool AnyRealCoefficient(MathObj list, int32_t below) {
    for (int32_t k = 0; k < below; ++k) {
        if (HasRealInNumber(PolyCoeff(list, k))) {
            return true;
        }
    }
    return false;
}

// Every coefficient of the list has a numeric value.
bool AllNumeric(MathObj list) {
    for (int32_t k = 0; k < SubObjCount(list); ++k) {
        if (!TryNumericScalar(PolyCoeff(list, k))) {
            return false;
        }
    }
    return true;
}

// The product of (x - root) over the roots has the value of the monic list.
bool RootsRebuild(MathObj list, const std::vector<OwnedObj>& roots) {
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    for (const OwnedObj& r : roots) {
        InsertSubObj(product.get(), SubObjCount(product.get()),
                     NewDiffObj(DupObj(_polyVar), DupObj(r.get())));
    }
    const OwnedObj sum(SumOf(list));
    return CompareValues(sum.get(), product.get(), ROOT_CHECK_TOLERANCE) == ValueCheck::SAME;
}

void SolveByFormula(Factorization& f, size_t i, int32_t c) {
    MathObj list = f.items[i].list.get();
    const int32_t answer = AskFormula(list, c == CUBIC ? &_cubicAnswer : &_quarticAnswer);
    if (answer == 2) {
        NumericRoots(f, i);
        return;
    }
    if (answer != 1) {
        _factorDegreeLeft = std::max(_factorDegreeLeft, c - 1);
        return;
    }
    // The formulas choose between cube roots and square-root signs by numeric values; with
    // a coefficient that has none (a variable) the choice cannot be made, and a wrong one
    // gives factors whose product is another polynomial. Such an item stays unsolved, as
    // when the user declines.
    if (!AllNumeric(list)) {
        _factorDegreeLeft = std::max(_factorDegreeLeft, c - 1);
        return;
    }
    std::vector<OwnedObj> roots;
    {
        const ScopedValue<bool> numeric(_factorNumeric, AnyRealCoefficient(list, c - 1));
        if (c == CUBIC) {
            roots = CubicRoots(PolyCoeff(list, 2), PolyCoeff(list, 1), PolyCoeff(list, 0));
        } else {
            roots = QuarticRoots(list);
        }
    }
    if (!RootsRebuild(list, roots)) {
        _factorDegreeLeft = std::max(_factorDegreeLeft, c - 1);
        return;
    }
    ReplaceByRoots(f, i, roots);
}

void SolveFactors(Factorization& f, bool ask) {
    _factorDegreeLeft = 1;
    for (size_t i = 0; i < f.items.size(); ++i) {
        const int32_t c = Coefficients(f.items[i]);
        if (c == QUADRATIC) {
            SolveQuadratic(f, i);
        } else if ((c == CUBIC || c == QUARTIC) && ask) {
            SolveByFormula(f, i, c);
        } else if (c > QUARTIC && ask) {
            NumericRoots(f, i);
            if (i < f.items.size() && Coefficients(f.items[i]) > 2) {
                _factorDegreeLeft = std::max(_factorDegreeLeft, Coefficients(f.items[i]) - 1);
            }
        } else if (c > 2) {
            _factorDegreeLeft = std::max(_factorDegreeLeft, c - 1);
        }
    }
}

// x + k as a list.
MathObj TrialFactor(int32_t k) {
    MathObj x = DupObj(_polyVar);
    return ToPolynomial(NewSumObj(x, NewIntObj(k)));
}

// x - num/den as a list.
MathObj RationalRootFactor(const RationalRoot& r) {
    MathObj value = NewIntObj(static_cast<int32_t>(r.num));
    if (r.den != 1) {
        value = NewQuotientObj(value, NewIntObj(static_cast<int32_t>(r.den)));
    }
    OwnedObj owned(value);
    return ToPolynomial(NewDiffObj(DupObj(_polyVar), Simplify(owned.release())));
}

// Integer objects hold 32 bits.
bool FitsIntObj(const RationalRoot& r) {
    return r.num > INT32_MIN && r.num <= INT32_MAX && r.den <= INT32_MAX;
}

// Divides the rational roots of item i out of the factorization, each exactly.
void DivideOutRationalRoots(Factorization& f, size_t i) {
    const std::optional<std::vector<int64_t>> a = IntegerCoefficients(f.items[i].list.get());
    if (!a) {
        return;
    }
    const std::optional<std::vector<RationalRoot>> roots = IntegerPolyRationalRoots(*a);
    if (!roots) {
        return;
    }
    for (const RationalRoot& r : *roots) {
        if (FitsIntObj(r)) {
            AddPolyFactor(f, RationalRootFactor(r));
        }
    }
}

int32_t SmallestPrimeFactor(int32_t n) {
    for (int32_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return d;
        }
    }
    return n;
}

// The gcd of the exponents of the item's nonzero terms above the constant.
int32_t ExponentGcd(MathObj list) {
    int32_t g = 0;
    for (int32_t k = 1; k < SubObjCount(list); ++k) {
        if (!IsZeroObj(PolyCoeff(list, k))) {
            g = Gcd(g, k);
        }
    }
    return g;
}

// The list with every exponent multiplied by `by` (spread) or divided by it (the terms whose
// exponent it does not divide are left out).
MathObj RescaledExponents(MathObj list, int32_t by, bool spread) {
    const int32_t degree = PolyDegree(list);
    OwnedObj result(NewPolyList(1));
    for (int32_t k = 0; k <= degree; ++k) {
        if (!spread && k % by != 0) {
            continue;
        }
        AddToCoeff(result.get(), DupObj(PolyCoeff(list, k)), spread ? k * by : k / by);
    }
    return result.release();
}

void FindExactFactors(Factorization& f);

// An item that is a polynomial in x^k (k the smallest prime dividing every exponent) is first
// factored as a polynomial in t = x^k by the exact steps alone; each factor of it in t
// becomes a factor in x. The list form stands for t with the main variable itself.
void SplitPolynomialInPower(Factorization& f, size_t i) {
    MathObj list = f.items[i].list.get();
    const int32_t g = ExponentGcd(list);
    if (g < 2) {
        return;
    }
    const int32_t k = SmallestPrimeFactor(g);
    if (PolyDegree(list) / k < 2) {
        return;
    }
    Factorization inT;
    inT.items.push_back(PolyItem{OwnedObj(RescaledExponents(list, k, false)), 1});
    const int32_t degreeLeft = _factorDegreeLeft;
    SolveFactors(inT, /*ask=*/false);
    FindExactFactors(inT);
    SolveFactors(inT, /*ask=*/false);
    _factorDegreeLeft = degreeLeft;
    int32_t parts = 0;
    int32_t multiplicity = 0;
    for (const PolyItem& item : inT.items) {
        if (PolyDegree(item.list.get()) >= 1) {
            ++parts;
            multiplicity = item.multiplicity;
        }
    }
    // Nothing found: t's polynomial is still one item of its own.
    if (parts == 0 || (parts == 1 && multiplicity == 1)) {
        return;
    }
    if (static_cast<int32_t>(f.items.size()) + parts > MAX_POLY_FACTORS) {
        return;
    }
    const int32_t m = TakeFactorItem(f, i);
    for (PolyItem& item : inT.items) {
        if (PolyDegree(item.list.get()) < 1) {
            continue;
        }
        OwnedObj spread(RescaledExponents(item.list.get(), k, true));
        f.items.push_back(PolyItem{std::move(spread), m * item.multiplicity, true});
    }
}

// The exact searches, on every item of degree 3 or more not searched before: its rational
// roots, then its factors as a polynomial in a power of x.
void FindExactFactors(Factorization& f) {
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (f.items[i].searched || Coefficients(f.items[i]) < EXACT_SEARCH_MIN) {
            continue;
        }
        f.items[i].searched = true;
        DivideOutRationalRoots(f, i);
        if (i < f.items.size() && Coefficients(f.items[i]) >= EXACT_SEARCH_MIN) {
            SplitPolynomialInPower(f, i);
        }
    }
}

} // namespace

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
bool _factorNumeric = false;
int32_t _factorDegreeLeft = 0;
uint8_t _cubicAnswer = 0;
uint8_t _quarticAnswer = 0;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

namespace {

MathObj FactorPolynomialItems(MathObj sum);

} // namespace

MathObj FactorPolynomial(MathObj sum) {
    OwnedObj owned(sum);
    if (_polyVar == nullptr) {
        return owned.release();
    }
    OwnedObj factored(FactorPolynomialItems(DupObj(sum)));
    // The last safeguard: a factorization whose product has another value than the
    // polynomial (a formula's root on the wrong branch, a numeric root taken for a nearby
    // exact one) is not returned; the polynomial stays as it was.
    if (CompareValues(sum, factored.get(), ROOT_CHECK_TOLERANCE) == ValueCheck::DIFFERENT) {
        return owned.release();
    }
    return factored.release();
}

namespace {

MathObj FactorPolynomialItems(MathObj sum) {
    OwnedObj owned(sum);
    OwnedObj p(ToPolynomial(owned.release()));
    OwnedObj lead(DupObj(PolyCoeff(p.get(), PolyDegree(p.get()))));
    if (lead == nullptr || IsZeroObj(lead.get())) {
        return FromPolynomial(p.release());
    }
    Factorization f;
    f.items.push_back(PolyItem{OwnedObj(Monic(p.release())), 1});
    _factorDegreeLeft = 0;
    if (Coefficients(f.items[0]) > QUADRATIC) {
        SplitRepeatedFactors(f);
    }
    SolveFactors(f, /*ask=*/false);
    if (_factorDegreeLeft > 1) {
        AddPolyFactor(f, TrialFactor(1));
        AddPolyFactor(f, TrialFactor(-1));
        SolveFactors(f, /*ask=*/false);
    }
    // Exact rational roots and polynomials in a power of x come before the questions, so
    // that the formulas and the numeric roots only meet what has no exact factor of these
    // kinds.
    if (_factorDegreeLeft > 1) {
        FindExactFactors(f);
        SolveFactors(f, /*ask=*/false);
    }
    if (_factorDegreeLeft > 1) {
        AddPolyFactor(f, TrialFactor(2));
        AddPolyFactor(f, TrialFactor(-2));
        SolveFactors(f, /*ask=*/true);
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    InsertSubObj(product.get(), 0, lead.release());
    for (PolyItem& item : f.items) {
        if (PolyDegree(item.list.get()) < 1) {
            continue;
        }
        MathObj factor = FromPolynomial(item.list.release());
        if (item.multiplicity != 1) {
            factor = NewPowerObj(factor, NewIntObj(item.multiplicity));
        }
        InsertSubObj(product.get(), SubObjCount(product.get()), factor);
    }
    return UnwrapTrivial(product.release());
}

} // namespace

namespace {

MathObj SimplifyThrice(MathObj obj) {
    return Simplify(Simplify(Simplify(obj)));
}

MathObj FactorNegation(MathObj obj) {
    OwnedObj owned(obj);
    OwnedObj inner(FactorObj(DetachSubObj(obj, 0)));
    if (ObjType(inner.get()) == OBJ_PRODUCT) {
        InsertSubObj(inner.get(), 0, NewMinusOneObj());
        return SimplifyThrice(inner.release());
    }
    MathObj f = inner.release();
    return SimplifyThrice(NewProductObj(NewMinusOneObj(), f));
}

// The exponent of a power as an integer (or negated integer), or none.
std::optional<int32_t> IntegerExponent(MathObj power) {
    if (ObjType(power) != OBJ_POWER) {
        return std::nullopt;
    }
    MathObj e = Child(power, 1);
    int32_t sign = 1;
    if (IsNegation(e)) {
        sign = -1;
        e = GetSubObj(e, 0);
    }
    if (ObjType(e) != OBJ_INT || IntObjValue(e) == INT32_MIN) {
        return std::nullopt;
    }
    return sign * IntObjValue(e);
}

MathObj ProductOfBases(MathObj f) {
    OwnedObj bases(NewNaryObj(OBJ_PRODUCT, SubObjCount(f)));
    for (int32_t i = 0; i < SubObjCount(f); ++i) {
        MathObj x = GetSubObj(f, i);
        SetSubObj(bases.get(), i, DupObj(GetSubObj(x, 0)));
    }
    return bases.release();
}

// F's factors joined into one power or root when their exponents allow; null otherwise.
MathObj JoinFactors(MathObj f) {
    const int32_t n = SubObjCount(f);
    if (n == 0) {
        return nullptr;
    }
    int32_t g = 0;
    bool allInteger = true;
    bool allPowers = true;
    bool allRoots = true;
    for (int32_t i = 0; i < n; ++i) {
        MathObj x = GetSubObj(f, i);
        const std::optional<int32_t> k = IntegerExponent(x);
        allInteger = allInteger && k.has_value();
        g = k ? Gcd(g, *k) : g;
        allPowers = allPowers && ObjType(x) == OBJ_POWER && SubObjCount(x) == 2;
        allRoots = allRoots && ObjType(x) == OBJ_SQRT && SubObjCount(x) == 1;
    }
    if (allInteger && g > 1) {
        OwnedObj bases(NewNaryObj(OBJ_PRODUCT, n));
        for (int32_t i = 0; i < n; ++i) {
            MathObj x = GetSubObj(f, i);
            const int32_t k = *IntegerExponent(x) / g;
            MathObj base = DupObj(GetSubObj(x, 0));
            SetSubObj(bases.get(), i, k == 1 ? base : NewPowerObj(base, NewIntObj(k)));
        }
        MathObj inner = UnwrapTrivial(bases.release());
        return NewPowerObj(inner, NewIntObj(g));
    }
    if (allPowers && n > 1) {
        MathObj e = GetSubObj(GetSubObj(f, 0), 1);
        for (int32_t i = 1; i < n; ++i) {
            if (!SameObj(GetSubObj(GetSubObj(f, i), 1), e)) {
                return nullptr;
            }
        }
        MathObj bases = ProductOfBases(f);
        return NewPowerObj(bases, DupObj(e));
    }
    if (allRoots && n > 1) {
        return NewSqrtObj(ProductOfBases(f));
    }
    return nullptr;
}

// A reciprocal of a power, 1/(b^k), becomes b^(-k).
void NegateReciprocalPowers(MathObj f) {
    for (int32_t i = 0; i < SubObjCount(f); ++i) {
        MathObj x = GetSubObj(f, i);
        if (ObjType(x) == OBJ_QUOTIENT && IsOneObj(Child(x, 0)) &&
            ObjType(Child(x, 1)) == OBJ_POWER) {
            MathObj power = DetachSubObj(x, 1);
            MathObj e = DetachSubObj(power, 1);
            SetSubObj(power, 1, UnwrapTrivial(NewNegObj(e)));
            SetSubObj(f, i, power);
        }
    }
}

MathObj FactorProduct(MathObj obj) {
    CommonFactorResult common = CommonFactor(NewUnaryObj(OBJ_SUM, obj));
    OwnedObj rest(UnwrapTrivial(common.rest.release()));
    if (IsOneObj(rest.get())) {
        rest.reset();
    }
    MathObj f = common.factor.get();
    NegateReciprocalPowers(f);
    OwnedObj result(JoinFactors(f));
    // Read before f is unwrapped: unwrapping a one-factor product frees it.
    const bool noFactors = SubObjCount(f) == 0;
    if (result == nullptr) {
        result.reset(UnwrapTrivial(common.factor.release()));
    }
    if (noFactors && ObjType(result.get()) == OBJ_PRODUCT) {
        result.reset(rest != nullptr ? rest.release() : NewOneObj());
        return result.release();
    }
    if (rest != nullptr) {
        MathObj a = result.release();
        result.reset(NewProductObj(a, rest.release()));
    }
    return result.release();
}

// Terms that are sums themselves join the outer sum: otherwise the inner sum would be taken
// for the main variable and the polynomial in x left as it is.
void FlattenSum(MathObj sum) {
    for (int32_t i = 0; i < SubObjCount(sum);) {
        MathObj term = GetSubObj(sum, i);
        if (term == nullptr || ObjType(term) != OBJ_SUM) {
            ++i;
            continue;
        }
        OwnedObj inner(DetachSubObj(sum, i));
        DeleteSubObjs(sum, i, i + 1);
        const int32_t n = SubObjCount(inner.get());
        for (int32_t k = 0; k < n; ++k) {
            InsertSubObj(sum, i + k, DetachSubObj(inner.get(), k));
        }
    }
}

MathObj FactorSum(MathObj obj) {
    FlattenSum(obj);
    const MainVarSaver saved;
    const bool found = FindMainVar(obj);
    CommonFactorResult common = CommonFactor(obj);
    OwnedObj s(common.rest.release());
    if (found) {
        s.reset(FactorPolynomial(s.release()));
    }
    if (SubObjCount(common.factor.get()) == 0) {
        return UnwrapTrivial(s.release());
    }
    MathObj f = common.factor.release();
    return UnwrapTrivial(NewProductObj(f, s.release()));
}

bool IsNonRealRoot(MathObj factor) {
    OwnedObj root(Simplify(NewDiffObj(DupObj(_polyVar), DupObj(factor))));
    if (const std::optional<NumericScalar> v = TryNumericScalar(root.get())) {
        return v->complex && v->im != 0;
    }
    return false;
}

MathObj FactorRadicand(MathObj r) {
    if (ObjType(r) == OBJ_PRODUCT && SubObjCount(r) >= 2) {
        for (int32_t i = 0; i < SubObjCount(r); ++i) {
            SetSubObj(r, i, FactorObj(DetachSubObj(r, i)));
        }
        return r;
    }
    return FactorObj(r);
}

MathObj FactorInsideRoot(MathObj x) {
    const char type = ObjType(x);
    if ((type == OBJ_SQRT || type == OBJ_NTH_ROOT || type == OBJ_POWER) && Child(x, 0) != nullptr) {
        SetSubObj(x, 0, FactorRadicand(DetachSubObj(x, 0)));
    }
    return x;
}

} // namespace

MathObj FactorObj(MathObj obj) {
    switch (ObjType(obj)) {
    case OBJ_INT: {
        const int32_t n = IntObjValue(obj);
        DisposeObj(obj);
        return FactorInteger(n);
    }
    case OBJ_NUM_TEXT:
        if (ConvertNumText(obj) == OBJ_INT) {
            return FactorObj(obj);
        }
        return obj;
    case OBJ_REAL: {
        const double x = RealObjValue(obj);
        DisposeObj(obj);
        return FactorRealNumber(x);
    }
    case OBJ_NEG:
        return IsNegation(obj) ? FactorNegation(obj) : obj;
    case OBJ_PRODUCT:
    case OBJ_QUOTIENT:
        return SimplifyThrice(SimplifyRepeated(FactorProduct(obj)));
    case OBJ_SUM:
        return SimplifyThrice(SimplifyRepeated(FactorSum(obj)));
    default:
        return obj;
    }
}

MathObj FactorNicely(MathObj obj) {
    OwnedObj owned(obj);
    (void)FindMainVar(obj);
    OwnedObj f(FactorObj(DupObj(obj)));
    if (ObjType(f.get()) != OBJ_PRODUCT) {
        return f.release();
    }
    OwnedObj front(NewNaryObj(OBJ_PRODUCT, 0));
    OwnedObj back(NewNaryObj(OBJ_PRODUCT, 0));
    for (int32_t i = 0; i < SubObjCount(f.get()); ++i) {
        MathObj x = GetSubObj(f.get(), i);
        MathObj into = back.get();
        MathObj part = nullptr;
        if (SubObjCount(x) == 0) {
            into = front.get();
            part = DupObj(x);
        } else if (IsPolynomial(x)) {
            MathObj last = ObjType(x) == OBJ_SUM ? GetSubObj(x, SubObjCount(x) - 1) : x;
            last = IsNegation(last) ? GetSubObj(last, 0) : last;
            if (ObjType(last) == OBJ_QUOTIENT && Child(last, 1) != nullptr) {
                MathObj q = GetSubObj(last, 1);
                InsertSubObj(front.get(), SubObjCount(front.get()), NewReciprocalObj(DupObj(q)));
                part = ExpandOne(NewProductObj(DupObj(q), DupObj(x)));
            } else {
                part = Simplify(ExpandOne(DupObj(x)));
            }
        } else {
            into = front.get();
            part = Simplify(ExpandOne(DupObj(x)));
        }
        InsertSubObj(into, SubObjCount(into), part);
    }
    InsertSubObj(back.get(), 0, Simplify(UnwrapTrivial(front.release())));
    return Simplify(back.release());
}

MathObj FactorOverReals(MathObj obj) {
    OwnedObj owned(obj);
    const MainVarSaver saved;
    (void)FindMainVar(obj);
    OwnedObj f(Simplify(FactorObj(DupObj(obj))));
    if (ObjType(f.get()) != OBJ_PRODUCT || SubObjCount(f.get()) < 2 || _polyVar == nullptr) {
        return Simplify(Simplify(f.release()));
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    for (int32_t i = 0; i < SubObjCount(f.get()); ++i) {
        MathObj x = GetSubObj(f.get(), i);
        if (IsPolynomial(x) && IsNonRealRoot(x) && i + 1 < SubObjCount(f.get())) {
            MathObj pair = NewProductObj(DupObj(x), DupObj(GetSubObj(f.get(), i + 1)));
            pair = Simplify(ExpandOne(Simplify(Simplify(ExpandOne(pair)))));
            InsertSubObj(product.get(), SubObjCount(product.get()), pair);
            ++i;
            continue;
        }
        InsertSubObj(product.get(), SubObjCount(product.get()), DupObj(x));
    }
    return Simplify(Simplify(SimplifyRepeated(product.release())));
}

MathObj FactorInsideRoots(MathObj obj) {
    if (ObjType(obj) != OBJ_PRODUCT) {
        return FactorInsideRoot(obj);
    }
    OwnedObj owned(obj);
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        const char type = ObjType(GetSubObj(obj, i));
        if (type == OBJ_SQRT || type == OBJ_NTH_ROOT) {
            SetSubObj(obj, i, FactorInsideRoot(DetachSubObj(obj, i)));
        }
    }
    return owned.release();
}

void ManipFactor() {
    const ScopedValue<bool> noReSimplify(_autoReSimplify, false);
    ApplyToSelections(FactorObj, STEP_FACTOR);
}

void ManipFactorNicely() {
    ApplyToSelections(FactorNicely, STEP_FACTOR_NICELY);
}

void ManipFactorReal() {
    ApplyToSelections(FactorOverReals, STEP_FACTOR_OVER_REALS);
}

} // namespace qv
