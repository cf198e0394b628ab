// Every rule's result holds for every sign of its parameters that the rule admits: the
// result, evaluated in complex arithmetic as the engine values it once the parameters have
// numbers (a square root of a negative number is imaginary, an absolute value the modulus,
// an odd root of a negative number the real one),
// and differentiated numerically, gives back the integrand wherever the integrand is real.
// A result taken for one sign only is caught here even where it stays real: with a < 0,
// ln(abs(x - sqrt(a))/abs(x + sqrt(a))) is ln 1 = 0 for every x. A rule that holds for one
// sign only says so in a condition, and a point whose row is open (?) or has no row is
// skipped, so the check asks exactly that every row a condition admits is right.
//
// Parameters a, b, c, d, p, q take either sign with equal odds, from a few small values and
// from [0.1, 3]; m and n from 0..7; x from [-4, 4]. Failures are reported by the signs of
// the parameters the rule holds.

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/blocks.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/math_dump.h"
#include "support/rule_points.h"

// A namespace of its own: the unity build puts this file beside the real-valued check.
namespace qv::sign_check {
namespace {

using test::ObjPtr;
using Real = test::rules::RuleReal;
using Point = test::rules::RulePoint;
using test::rules::Draw;
using test::rules::IsChainEnd;
using test::rules::IsConstantOfIntegration;
using test::rules::IsSeriesRule;
constexpr Real PI = test::rules::RULE_PI;
using Value = std::complex<long double>;

// A zero divisor, a value out of range, an open row or no row: the point is skipped.
struct NoValue {};

constexpr std::array<char, 6> PARAMETERS{'a', 'b', 'c', 'd', 'p', 'q'};

Value Checked(Value v) {
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag()) || std::abs(v) > 1e12L) {
        throw NoValue{};
    }
    return v;
}

Value Inverse(Value w) {
    if (w == Value(0)) {
        throw NoValue{};
    }
    return Value(1) / w;
}

// Principal branches throughout; the reciprocal functions through their reciprocals and
// arccot in (0, pi) on the real line, as the numeric evaluator has them.
Value Function(char f, Value u) {
    switch (f) {
    case 'F':
        return Checked(std::log10(u));
    case 'G':
        return Checked(std::log(u));
    case 'H':
        return std::sin(u);
    case 'I':
        return std::cos(u);
    case 'J':
        return std::tan(u);
    case 'K':
        return Inverse(std::sin(u));
    case 'L':
        return Inverse(std::cos(u));
    case 'M':
        return Inverse(std::tan(u));
    case 'N':
        return std::asin(u);
    case 'O':
        return std::acos(u);
    case 'P':
        return std::atan(u);
    case 'Q':
        return std::asin(Inverse(u));
    case 'R':
        return std::acos(Inverse(u));
    case 'S':
        return Value(PI / 2) - std::atan(u);
    case 'T':
        return std::sinh(u);
    case 'U':
        return std::cosh(u);
    case 'V':
        return std::tanh(u);
    case 'W':
        return Inverse(std::sinh(u));
    case 'X':
        return Inverse(std::cosh(u));
    case 'Y':
        return Inverse(std::tanh(u));
    case 'Z':
        return std::asinh(u);
    case '1':
        return std::acosh(u);
    case '2':
        return std::atanh(u);
    case '3':
        return std::asinh(Inverse(u));
    case '4':
        return std::acosh(Inverse(u));
    case '5':
        return std::atanh(Inverse(u));
    default:
        throw NoValue{};
    }
}

bool IsReal(Value v) {
    return std::fabs(v.imag()) <= 1e-13L * std::max<Real>(1, std::abs(v));
}

Value Power(Value base, Value exponent) {
    if (base == Value(0)) {
        if (exponent.real() <= 0) {
            throw NoValue{};
        }
        return 0;
    }
    if (IsReal(exponent) && exponent.real() == std::round(exponent.real()) &&
        std::fabs(exponent.real()) < 64) {
        const int whole = static_cast<int>(std::round(exponent.real()));
        Value r = 1;
        for (int k = 0; k < std::abs(whole); ++k) {
            r *= base;
        }
        return Checked(whole < 0 ? Inverse(r) : r);
    }
    // A negative number to a fraction of odd denominator is real, as the engine takes it:
    // (-8)^(2/3) is 4 and (-8)^(1/3) is -2, the real cube root.
    if (IsReal(base) && IsReal(exponent) && base.real() < 0) {
        for (const int denominator : {3, 5, 7, 9}) {
            const Real top = exponent.real() * denominator;
            if (std::fabs(top - std::round(top)) < 1e-12L) {
                const Real magnitude = std::pow(-base.real(), exponent.real());
                const bool odd = static_cast<int64_t>(std::round(top)) % 2 != 0;
                return Checked(Value(odd ? -magnitude : magnitude));
            }
        }
    }
    return Checked(std::exp(exponent * std::log(base)));
}

// Evaluates a rule's trees at one point.
class Evaluator {
public:
    explicit Evaluator(const Point& p)
        : point(p) {}

    Value value(MathObj e) {
        const Value v = valueOf(e);
        // The integrand counts only where it is real on the way too: arccos(x)^2 is real for
        // x > 1, but only through complex values whose branches the check cannot tell.
        if (realOnly && !IsReal(v)) {
            throw NoValue{};
        }
        return v;
    }

    Value valueOf(MathObj e) {
        switch (ObjType(e)) {
        case OBJ_INT:
            return Value(static_cast<Real>(IntObjValue(e)));
        case OBJ_PATTERN:
            return letter(ObjText(e)[0]);
        case OBJ_NEG:
            return -value(GetSubObj(e, 0));
        case OBJ_SUM:
            return Checked(value(GetSubObj(e, 0)) + value(GetSubObj(e, 1)));
        case OBJ_PRODUCT:
            return Checked(value(GetSubObj(e, 0)) * value(GetSubObj(e, 1)));
        case OBJ_QUOTIENT:
            return Checked(value(GetSubObj(e, 0)) * Inverse(value(GetSubObj(e, 1))));
        case OBJ_POWER:
            return Power(value(GetSubObj(e, 0)), value(GetSubObj(e, 1)));
        case OBJ_SQRT:
            return std::sqrt(value(GetSubObj(e, 0)));
        case OBJ_NTH_ROOT:
            return root(value(GetSubObj(e, 0)), value(GetSubObj(e, 1)));
        case OBJ_ABS:
            return std::abs(value(GetSubObj(e, 0)));
        case OBJ_FACTORIAL:
            return std::tgamma(value(GetSubObj(e, 0)).real() + 1);
        case OBJ_APPLY:
            return Checked(Function(ObjText(GetSubObj(e, 0))[0], value(GetSubObj(e, 1))));
        case OBJ_INTEGRAL:
            return integral(e);
        case OBJ_PIECEWISE:
            return piecewise(e);
        default:
            // An open row (?) or a series' open end: no value the check can use.
            throw NoValue{};
        }
    }

    // The product of a chain's factors before d·x; a negated chain negates it.
    Value integrand(MathObj chain) {
        Value product = 1;
        if (ObjType(chain) == OBJ_NEG) {
            product = -1;
            chain = GetSubObj(chain, 0);
        }
        while (!IsChainEnd(chain)) {
            product = Checked(product * value(GetSubObj(chain, 0)));
            chain = GetSubObj(chain, 1);
        }
        return product;
    }

    std::vector<MathObj> inner;
    int32_t active = -1;
    int32_t chosenRow = -1;
    bool realOnly = false;

private:
    Value letter(char c) const {
        if (c >= 'a' && c <= 'z') {
            return point.at(c);
        }
        if (c == 'B') {
            return std::exp(1.0L);
        }
        if (c == 'A') {
            return PI;
        }
        throw NoValue{};
    }

    // The real cube root of a real number, as the engine takes it; principal roots else.
    static Value root(Value u, Value k) {
        if (IsReal(u) && IsReal(k) && k.real() == 3) {
            return std::cbrt(u.real());
        }
        return Power(u, Inverse(k));
    }

    // Results are linear in each inner integral: the active one counts 1, the others 0.
    Value integral(MathObj e) {
        if (IsConstantOfIntegration(e)) {
            return 0;
        }
        for (size_t k = 0; k < inner.size(); ++k) {
            if (inner[k] == e) {
                return static_cast<int32_t>(k) == active ? 1 : 0;
            }
        }
        inner.push_back(e);
        return static_cast<int32_t>(inner.size() - 1) == active ? 1 : 0;
    }

    Value piecewise(MathObj e) {
        MathObj rows = GetSubObj(e, 0);
        for (int32_t r = 0; r < 2; ++r) {
            if (holds(GetSubObj(rows, 2 * r + 1))) {
                if (chosenRow < 0) {
                    chosenRow = r;
                }
                return value(GetSubObj(rows, 2 * r));
            }
        }
        throw NoValue{};
    }

    // A condition whose sides are not both real never holds.
    bool holds(MathObj relation) {
        Value l;
        Value r;
        try {
            l = value(GetSubObj(relation, 0));
            r = value(GetSubObj(relation, 1));
        } catch (const NoValue&) {
            return false;
        }
        if (!IsReal(l) || !IsReal(r)) {
            return false;
        }
        const Real scale = std::max<Real>(1, std::max(std::fabs(l.real()), std::fabs(r.real())));
        const bool equal = std::fabs(l.real() - r.real()) <= 1e-15L * scale;
        switch (ObjType(relation)) {
        case OBJ_EQUAL:
            return equal;
        case OBJ_NOT_EQUAL:
            return !equal;
        case OBJ_LESS:
            return l.real() < r.real() && !equal;
        case OBJ_GREATER:
            return l.real() > r.real() && !equal;
        case OBJ_LESS_EQUAL:
            return l.real() <= r.real() || equal;
        case OBJ_GREATER_EQUAL:
            return l.real() >= r.real() || equal;
        default:
            return false;
        }
    }

    const Point& point;
};

// The parameter letters a rule holds.
void CollectParameters(MathObj e, std::set<char>& found) {
    if (ObjType(e) == OBJ_PATTERN) {
        const char c = ObjText(e)[0];
        for (const char p : PARAMETERS) {
            if (c == p) {
                found.insert(c);
            }
        }
    }
    for (int32_t i = 0; i < SubObjCount(e); ++i) {
        CollectParameters(GetSubObj(e, i), found);
    }
}

Point DrawPoint(std::mt19937_64& random) {
    static constexpr std::array<Real, 4> SMALL{0.5L, 1, 2, 3};
    Point p;
    for (const char c : PARAMETERS) {
        const Real magnitude =
            random() % 2 == 0 ? SMALL[random() % SMALL.size()] : Draw(random, 0.1L, 3);
        p[c] = random() % 2 == 0 ? magnitude : -magnitude;
    }
    for (const char c : {'m', 'n'}) {
        p[c] = static_cast<Real>(random() % 8);
    }
    p['x'] = Draw(random, -4, 4);
    return p;
}

Value ResultAt(MathObj result, Point p, Real dx, int32_t active, int32_t& row) {
    p['x'] += dx;
    Evaluator e(p);
    e.active = active;
    const Value v = e.value(result);
    row = e.chosenRow;
    return v;
}

// The result's slope at p, inner integrals counted; throws NoValue where the difference is
// not to be trusted (a row changes, or the steps h and 8h disagree near a pole or a cut).
Value SlopeAt(MathObj result, const Point& p, Real tolerance, Real scale) {
    const Real h = 1e-7L * std::max<Real>(1, std::fabs(p.at('x')));
    std::array<int32_t, 5> rows{};
    const Value base = ResultAt(result, p, 0, -1, rows[0]);
    const Value up = ResultAt(result, p, h, -1, rows[1]);
    const Value down = ResultAt(result, p, -h, -1, rows[2]);
    const Value farUp = ResultAt(result, p, 8 * h, -1, rows[3]);
    const Value farDown = ResultAt(result, p, -8 * h, -1, rows[4]);
    for (const int32_t r : rows) {
        if (r != rows[0]) {
            throw NoValue{};
        }
    }
    Value derivative = (up - down) / (2 * h);
    const Value wide = (farUp - farDown) / (16 * h);
    if (std::abs(derivative - wide) > 0.01L * tolerance * scale) {
        throw NoValue{};
    }
    Evaluator finder(p);
    (void)finder.value(result);
    for (size_t k = 0; k < finder.inner.size(); ++k) {
        int32_t ignored = 0;
        const Value withIt = ResultAt(result, p, 0, static_cast<int32_t>(k), ignored);
        Evaluator g(p);
        g.realOnly = true;
        derivative += (withIt - base) * g.integrand(GetSubObj(finder.inner[k], 0));
    }
    return derivative;
}

struct SignCheck {
    int32_t points = 0;
    // The signs of the rule's parameters where the result missed, as "a<0 b>0", and where it
    // held.
    std::set<std::string> failingSigns;
    std::set<std::string> holdingSigns;
};

std::string SignsAt(const Point& p, const std::set<char>& parameters) {
    std::string signs;
    for (const char c : parameters) {
        signs += std::string(signs.empty() ? "" : " ") + c + (p.at(c) < 0 ? "<0" : ">0");
    }
    return signs.empty() ? "no parameter" : signs;
}

constexpr int32_t WANTED_POINTS = 400;
constexpr int32_t MAX_TRIES = 6000;

SignCheck CheckRule(MathObj rule, int32_t n) {
    SignCheck check;
    MathObj chain = GetSubObj(GetSubObj(rule, 0), 0);
    MathObj result = GetSubObj(rule, 1);
    std::set<char> parameters;
    CollectParameters(rule, parameters);
    constexpr Real TOLERANCE = 1e-7L;
    std::mt19937_64 random(static_cast<uint64_t>(n) * 104729U + 5U);
    for (int32_t t = 0; t < MAX_TRIES && check.points < WANTED_POINTS; ++t) {
        const Point p = DrawPoint(random);
        try {
            Evaluator atX(p);
            atX.realOnly = true;
            const Value f = atX.integrand(chain);
            if (!IsReal(f) || std::abs(f) > 1e6L) {
                continue;
            }
            const Real scale = std::max<Real>(1, std::abs(f));
            const Value derivative = SlopeAt(result, p, TOLERANCE, scale);
            ++check.points;
            if (!(std::abs(derivative - f) <= TOLERANCE * scale)) {
                check.failingSigns.insert(SignsAt(p, parameters));
            } else {
                check.holdingSigns.insert(SignsAt(p, parameters));
            }
        } catch (const NoValue&) {
            continue;
        }
    }
    return check;
}

using Block = MathObj (*)(int32_t);
constexpr std::array<Block, 14> BLOCKS{
    IntTableBlock1,  IntTableBlock2,  IntTableBlock3,  IntTableBlock4,  IntTableBlock5,
    IntTableBlock6,  IntTableBlock7,  IntTableBlock8,  IntTableBlock9,  IntTableBlock10,
    IntTableBlock11, IntTableBlock12, IntTableBlock13, IntTableBlock14,
};

std::string Listed(const std::set<std::string>& signs) {
    std::string text;
    for (const std::string& s : signs) {
        text += (text.empty() ? "" : "; ") + s;
    }
    return text;
}

class RuleSigns : public ::testing::TestWithParam<int32_t> {};

TEST_P(RuleSigns, EveryResultHoldsForEverySignItsConditionsAdmit) {
    const int32_t block = GetParam();
    const int32_t first = 100 * (block - 1) + 1;
    const int32_t last = block == 14 ? 1354 : 100 * block;
    for (int32_t n = first; n <= last; ++n) {
        ObjPtr rule(BLOCKS[static_cast<size_t>(block - 1)](n));
        if (ObjType(rule.get()) != OBJ_RULE || IsSeriesRule(n)) {
            continue;
        }
        const SignCheck check = CheckRule(rule.get(), n);
        EXPECT_TRUE(check.failingSigns.empty())
            << "rule " << n << " misses its integrand where " << Listed(check.failingSigns) << " ("
            << check.points << " points); it holds where " << Listed(check.holdingSigns);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RuleSigns, ::testing::Range(1, 15));

} // namespace
} // namespace qv::sign_check
