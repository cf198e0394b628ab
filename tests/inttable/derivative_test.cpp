// Every rule's result, differentiated numerically, gives back its integrand wherever the
// integrand and every value the result passes through are real.
//
// Parameters are drawn from [-3, 3] (at least 0.1 from 0), half of them from a few small values so
// that the equality conditions of the piecewise rows come up; m and n from 0..7; x from [-4, 4].
// The central difference in long double with h = 1e-7 max(1, |x|) errs by about 1e-11 on
// smooth rows, a wrong row misses by far more than the tolerance 1e-8. Results that keep an
// integral are linear in it, so its integrand times its coefficient is added to the
// difference. The few ranges that the rows state only in words are in DomainHolds.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/blocks.h"
#include "inttable/rule_reader.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/math_dump.h"
#include "support/rule_points.h"
#include "support/test_paths.h"

namespace qv {
namespace {

using test::ObjPtr;
using Real = test::rules::RuleReal;
using Point = test::rules::RulePoint;
using test::rules::Draw;
using test::rules::IsChainEnd;
using test::rules::IsConstantOfIntegration;
using test::rules::IsSeriesRule;
constexpr Real PI = test::rules::RULE_PI;

// A value that is not real, a zero divisor, or a case without a row: the point is skipped.
struct NoValue {};
// A zero divisor: inside a piecewise row that its condition chose, a fault of the row.
struct ZeroDivisor : NoValue {};
struct ZeroDivisorInRow {
    int32_t row = -1;
};

Real Checked(Real v) {
    if (!std::isfinite(v)) {
        throw NoValue{};
    }
    return v;
}

Real Function(char f, Real u) {
    auto inverse = [](Real w) {
        if (w == 0) {
            throw NoValue{};
        }
        return 1 / w;
    };
    auto in = [](bool ok, Real v) {
        if (!ok) {
            throw NoValue{};
        }
        return v;
    };
    switch (f) {
    case 'F':
        return in(u > 0, std::log10(u));
    case 'G':
        return in(u > 0, std::log(u));
    case 'H':
        return std::sin(u);
    case 'I':
        return std::cos(u);
    case 'J':
        return std::tan(u);
    case 'K':
        return inverse(std::sin(u));
    case 'L':
        return inverse(std::cos(u));
    case 'M':
        return inverse(std::tan(u));
    case 'N':
        return in(std::fabs(u) <= 1, std::asin(u));
    case 'O':
        return in(std::fabs(u) <= 1, std::acos(u));
    case 'P':
        return std::atan(u);
    case 'Q':
        return in(std::fabs(u) >= 1, std::asin(inverse(u)));
    case 'R':
        return in(std::fabs(u) >= 1, std::acos(inverse(u)));
    case 'S':
        return PI / 2 - std::atan(u);
    case 'T':
        return std::sinh(u);
    case 'U':
        return std::cosh(u);
    case 'V':
        return std::tanh(u);
    case 'W':
        return inverse(std::sinh(u));
    case 'X':
        return inverse(std::cosh(u));
    case 'Y':
        return inverse(std::tanh(u));
    case 'Z':
        return std::asinh(u);
    case '1':
        return in(u >= 1, std::acosh(u));
    case '2':
        return in(std::fabs(u) < 1, std::atanh(u));
    case '3':
        return std::asinh(inverse(u));
    case '4':
        return in(u > 0 && u <= 1, std::acosh(inverse(u)));
    case '5':
        return in(std::fabs(u) > 1, std::atanh(inverse(u)));
    default:
        throw NoValue{};
    }
}

// Evaluates a rule's trees at one point.
class Evaluator {
public:
    Evaluator(const Point& p, bool series)
        : point(p)
        , seriesRule(series) {}

    // The value with the inner integral `active` (an index into `inner`) at 1, others at 0.
    Real value(MathObj e) {
        switch (ObjType(e)) {
        case OBJ_INT:
            return IntObjValue(e);
        case OBJ_PLACEHOLDER:
            // The open end of a cut series is the series' remainder, tiny where it is checked.
            if (seriesRule) {
                return 0;
            }
            throw NoValue{};
        case OBJ_PATTERN: {
            const char c = ObjText(e)[0];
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
        case OBJ_NEG:
            return -value(GetSubObj(e, 0));
        case OBJ_SUM:
            return Checked(value(GetSubObj(e, 0)) + value(GetSubObj(e, 1)));
        case OBJ_PRODUCT:
            return Checked(value(GetSubObj(e, 0)) * value(GetSubObj(e, 1)));
        case OBJ_QUOTIENT: {
            const Real n = value(GetSubObj(e, 0));
            const Real d = value(GetSubObj(e, 1));
            if (d == 0) {
                throw ZeroDivisor{};
            }
            return Checked(n / d);
        }
        case OBJ_POWER:
            return power(value(GetSubObj(e, 0)), value(GetSubObj(e, 1)));
        case OBJ_SQRT: {
            const Real u = value(GetSubObj(e, 0));
            if (u < 0) {
                throw NoValue{};
            }
            return std::sqrt(u);
        }
        case OBJ_NTH_ROOT: {
            const Real u = value(GetSubObj(e, 0));
            const Real k = value(GetSubObj(e, 1));
            if (k == 3) {
                return std::cbrt(u);
            }
            if (u < 0) {
                throw NoValue{};
            }
            return Checked(std::pow(u, 1 / k));
        }
        case OBJ_ABS:
            return std::fabs(value(GetSubObj(e, 0)));
        case OBJ_FACTORIAL:
            return std::tgamma(value(GetSubObj(e, 0)) + 1);
        case OBJ_APPLY:
            return Checked(Function(ObjText(GetSubObj(e, 0))[0], value(GetSubObj(e, 1))));
        case OBJ_INTEGRAL: {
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
        case OBJ_PIECEWISE: {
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
        default:
            throw NoValue{};
        }
    }

    // A condition; one that holds a placeholder, or is not real, never holds.
    bool holds(MathObj relation) {
        Real l = 0;
        Real r = 0;
        try {
            l = value(GetSubObj(relation, 0));
            r = value(GetSubObj(relation, 1));
        } catch (const NoValue&) {
            return false;
        }
        const Real scale = std::max<Real>(1, std::max(std::fabs(l), std::fabs(r)));
        const bool equal = std::fabs(l - r) <= 1e-15L * scale;
        switch (ObjType(relation)) {
        case OBJ_EQUAL:
            return equal;
        case OBJ_NOT_EQUAL:
            return !equal;
        case OBJ_LESS:
            return l < r && !equal;
        case OBJ_GREATER:
            return l > r && !equal;
        case OBJ_LESS_EQUAL:
            return l <= r || equal;
        case OBJ_GREATER_EQUAL:
            return l >= r || equal;
        default:
            return false;
        }
    }

    // The product of a chain's factors before d·x; a negated chain negates it.
    Real integrand(MathObj chain) {
        Real sign = 1;
        if (ObjType(chain) == OBJ_NEG) {
            sign = -1;
            chain = GetSubObj(chain, 0);
        }
        Real product = sign;
        while (!IsChainEnd(chain)) {
            product = Checked(product * value(GetSubObj(chain, 0)));
            chain = GetSubObj(chain, 1);
        }
        return product;
    }

    static Real power(Real base, Real exponent) {
        const Real whole = std::round(exponent);
        if (base == 0 && exponent < 0) {
            throw ZeroDivisor{};
        }
        if (base < 0 && exponent != whole) {
            throw NoValue{};
        }
        return Checked(std::pow(base, exponent));
    }

    const Point& point;
    bool seriesRule;
    std::vector<MathObj> inner;
    int32_t active = -1;
    int32_t chosenRow = -1;
};

// The ranges the rows give in words only (row is 0 or 1).
bool DomainHolds(int32_t n, int32_t row, const Point& p) {
    const Real a = p.at('a');
    const Real b = p.at('b');
    const Real c = p.at('c');
    switch (n) {
    case 301:
        return row == 0 ? b > std::fabs(c) : c > std::fabs(b);
    case 302:
        return row != 0 || b > 0;
    case 352:
    case 354:
    case 356:
    case 357:
    case 359:
        return b > 0;
    case 434:
    case 437:
    case 438:
    case 440:
    case 442:
    case 443:
    case 444:
    case 446:
    case 456:
    case 458:
    case 839:
    case 841:
    case 843:
    case 850:
    case 906:
    case 908:
    case 971:
    case 1096:
    case 1099:
    case 1101:
    case 1102:
    case 1103:
        return a > 0;
    case 826:
    case 834:
        return b > 1;
    case 827:
    case 832:
        return a > 1;
    case 833:
        return a > std::fabs(b);
    case 836:
        return b > std::fabs(a);
    case 1105:
        return a > 0 && b > 0;
    case 1154:
        return a >= 0;
    default:
        return true;
    }
}

// Rows that no point can reach: n binds no negative integer, and cosh(a)^2 is never below 1.
// The second rows of 232, 234 and 416 repeat the first for the other parameter's sign, which
// the result passes through imaginary values for; the sign check evaluates them.
bool IsUnreachableRow(int32_t n, int32_t row) {
    return (row == 1 && (n == 20 || (n >= 112 && n <= 115) || n == 232 || n == 234 || n == 416)) ||
           (row == 0 && n == 824);
}

// Rows whose chosen value divides by zero at b = -a, kept as written: the search declines
// a chosen result that divides by zero and goes on. 828 has no row for that case, and 1070
// never fires (rule 283 has its pattern).
bool ZeroDivisorLeftToSearch(int32_t n) {
    return n == 828 || n == 1070;
}

struct RowCheck {
    int32_t points = 0;
    int32_t failures = 0;
    bool placeholder = false;
};

struct RuleCheck {
    int32_t number = 0;
    std::array<RowCheck, 2> rows{};
    int32_t rowCount = 1;
    std::string firstFailure;
};

std::string ErrorText(Real error) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3Lg", error);
    return text;
}

constexpr int32_t WANTED_POINTS = 300;
constexpr int32_t MAX_TRIES = 4000;
constexpr int32_t MIN_POINTS = 20;

Point DrawPoint(std::mt19937_64& random, int32_t n) {
    static constexpr std::array<Real, 8> SMALL{-3, -2, -1, -0.5L, 0.5L, 1, 2, 3};
    Point p;
    for (char c : {'a', 'b', 'c', 'd', 'p', 'q'}) {
        // Continuous values keep away from 0, where results divide by their parameters
        // and the difference drowns in cancellation.
        const Real magnitude = Draw(random, 0.1L, 3);
        p[c] = random() % 2 == 0 ? SMALL[random() % SMALL.size()]
                                 : (random() % 2 == 0 ? magnitude : -magnitude);
    }
    for (char c : {'m', 'n'}) {
        p[c] = static_cast<Real>(random() % 8);
    }
    if (IsSeriesRule(n)) {
        p['x'] = n == 21 || n == 22 ? Draw(random, 1.005L, 1.05L) : Draw(random, 0.005L, 0.05L);
    } else {
        p['x'] = Draw(random, -4, 4);
    }
    return p;
}

// The value of the result at p with x moved by dx; the row its top piecewise chose.
Real ResultAt(MathObj result, Point p, Real dx, int32_t n, int32_t active, int32_t& row) {
    p['x'] += dx;
    Evaluator e(p, IsSeriesRule(n));
    e.active = active;
    Real v = 0;
    try {
        v = e.value(result);
    } catch (const ZeroDivisor&) {
        if (e.chosenRow >= 0) {
            throw ZeroDivisorInRow{e.chosenRow};
        }
        throw;
    }
    row = e.chosenRow < 0 ? 0 : e.chosenRow;
    return v;
}

RuleCheck CheckRule(MathObj rule, int32_t n) {
    RuleCheck check;
    check.number = n;
    MathObj chain = GetSubObj(GetSubObj(rule, 0), 0);
    MathObj result = GetSubObj(rule, 1);
    MathObj top = ObjType(result) == OBJ_SUM && ObjType(GetSubObj(result, 0)) == OBJ_PIECEWISE
                      ? GetSubObj(result, 0)
                      : result;
    if (ObjType(top) == OBJ_PIECEWISE) {
        check.rowCount = 2;
        for (int32_t r = 0; r < 2; ++r) {
            check.rows[r].placeholder =
                ObjType(GetSubObj(GetSubObj(top, 0), 2 * r)) == OBJ_PLACEHOLDER;
        }
    } else {
        check.rows[0].placeholder = ObjType(result) == OBJ_PLACEHOLDER;
    }
    const Real tolerance = IsSeriesRule(n) ? 1e-6L : 1e-8L;
    std::mt19937_64 random(static_cast<uint64_t>(n) * 7919U + 17U);
    for (int32_t t = 0; t < MAX_TRIES; ++t) {
        bool enough = true;
        for (int32_t r = 0; r < check.rowCount; ++r) {
            enough = enough && (check.rows[r].placeholder || IsUnreachableRow(n, r) ||
                                check.rows[r].points >= WANTED_POINTS);
        }
        if (enough) {
            break;
        }
        const Point p = DrawPoint(random, n);
        try {
            Evaluator atX(p, IsSeriesRule(n));
            const Real f = atX.integrand(chain);
            if (std::fabs(f) > 1e6L) {
                continue;
            }
            const Real h = 1e-7L * std::max<Real>(1, std::fabs(p.at('x')));
            int32_t row = 0;
            int32_t rowUp = 0;
            int32_t rowDown = 0;
            const Real base = ResultAt(result, p, 0, n, -1, row);
            const Real up = ResultAt(result, p, h, n, -1, rowUp);
            const Real down = ResultAt(result, p, -h, n, -1, rowDown);
            int32_t rowFarUp = 0;
            int32_t rowFarDown = 0;
            const Real farUp = ResultAt(result, p, 8 * h, n, -1, rowFarUp);
            const Real farDown = ResultAt(result, p, -8 * h, n, -1, rowFarDown);
            if (row != rowUp || row != rowDown || row != rowFarUp || row != rowFarDown ||
                !DomainHolds(n, row, p)) {
                continue;
            }
            Real derivative = (up - down) / (2 * h);
            // Near a pole, or where large terms cancel, the difference itself is not to be
            // trusted: steps h and 8h disagree. A wrong row keeps both far off.
            const Real wide = (farUp - farDown) / (16 * h);
            if (std::fabs(derivative - wide) >
                0.01L * tolerance * std::max<Real>(1, std::fabs(f))) {
                continue;
            }
            // Inner integrals, found while evaluating: each adds coefficient times integrand.
            Evaluator finder(p, IsSeriesRule(n));
            (void)finder.value(result);
            for (size_t k = 0; k < finder.inner.size(); ++k) {
                int32_t ignored = 0;
                const Real withIt = ResultAt(result, p, 0, n, static_cast<int32_t>(k), ignored);
                Evaluator g(p, IsSeriesRule(n));
                derivative += (withIt - base) * g.integrand(GetSubObj(finder.inner[k], 0));
            }
            RowCheck& counted = check.rows[static_cast<size_t>(row)];
            ++counted.points;
            const Real error = std::fabs(derivative - f) / std::max<Real>(1, std::fabs(f));
            if (!(error <= tolerance)) {
                ++counted.failures;
                if (check.firstFailure.empty()) {
                    check.firstFailure = "row " + std::to_string(row + 1) +
                                         " a=" + std::to_string(static_cast<double>(p.at('a'))) +
                                         " b=" + std::to_string(static_cast<double>(p.at('b'))) +
                                         " c=" + std::to_string(static_cast<double>(p.at('c'))) +
                                         " m=" + std::to_string(static_cast<int>(p.at('m'))) +
                                         " n=" + std::to_string(static_cast<int>(p.at('n'))) +
                                         " x=" + std::to_string(static_cast<double>(p.at('x'))) +
                                         " error " + ErrorText(error);
                }
            }
        } catch (const ZeroDivisorInRow& zero) {
            // m, n of 0 and 1 make the zero divisors that reduction formulas are known for.
            if (p.at('m') < 2 || p.at('n') < 2 || ZeroDivisorLeftToSearch(n)) {
                continue;
            }
            RowCheck& counted = check.rows[static_cast<size_t>(zero.row)];
            ++counted.points;
            ++counted.failures;
            if (check.firstFailure.empty()) {
                check.firstFailure = "row " + std::to_string(zero.row + 1) +
                                     " divides by zero at a=" + ErrorText(p.at('a')) +
                                     " b=" + ErrorText(p.at('b')) + " c=" + ErrorText(p.at('c'));
            }
        } catch (const NoValue&) {
            continue;
        }
    }
    return check;
}

// Why a rule does not pass, or empty.
std::string Verdict(const RuleCheck& c) {
    std::string why;
    for (int32_t r = 0; r < c.rowCount; ++r) {
        const RowCheck& row = c.rows[r];
        if (row.failures > 0) {
            why += " row " + std::to_string(r + 1) + ": " + std::to_string(row.failures) + "/" +
                   std::to_string(row.points) + " wrong;";
        } else if (!row.placeholder && !IsUnreachableRow(c.number, r) && row.points < MIN_POINTS) {
            why += " row " + std::to_string(r + 1) + ": only " + std::to_string(row.points) +
                   " points;";
        }
    }
    if (!why.empty() && !c.firstFailure.empty()) {
        why += " first: " + c.firstFailure;
    }
    return why;
}

using Block = MathObj (*)(int32_t);
constexpr std::array<Block, 14> BLOCKS{
    IntTableBlock1,  IntTableBlock2,  IntTableBlock3,  IntTableBlock4,  IntTableBlock5,
    IntTableBlock6,  IntTableBlock7,  IntTableBlock8,  IntTableBlock9,  IntTableBlock10,
    IntTableBlock11, IntTableBlock12, IntTableBlock13, IntTableBlock14,
};

class RuleDerivatives : public ::testing::TestWithParam<int32_t> {};

TEST_P(RuleDerivatives, EveryResultDifferentiatesToItsIntegrand) {
    const int32_t block = GetParam();
    const int32_t first = 100 * (block - 1) + 1;
    const int32_t last = block == 14 ? 1354 : 100 * block;
    for (int32_t n = first; n <= last; ++n) {
        ObjPtr rule(BLOCKS[static_cast<size_t>(block - 1)](n));
        if (ObjType(rule.get()) != OBJ_RULE) {
            continue;
        }
        if (n == 355) {
            // No closed form for general a: the result is open and the search goes on.
            EXPECT_EQ(ObjType(GetSubObj(rule.get(), 1)), OBJ_PLACEHOLDER);
            continue;
        }
        const std::string why = Verdict(CheckRule(rule.get(), n));
        EXPECT_TRUE(why.empty()) << "rule " << n << ":" << why;
    }
}

// The written row of a rule, as the rule file holds it before its amendment.
ObjPtr GivenRow(int32_t n) {
    const char* name = n <= 200   ? "rules_0001_0200.txt"
                       : n <= 900 ? "rules_0201_0900.txt"
                                  : "rules_0901_1355.txt";
    std::ifstream in(qv::test::SourceFolder() + "/src/inttable/rules/" + name);
    const std::string key = std::to_string(n) + "\t";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            const size_t tab = line.find('\t', key.size());
            const RuleNotation notation = n <= 200   ? RuleNotation::A
                                          : n <= 900 ? RuleNotation::B
                                                     : RuleNotation::C;
            return ObjPtr(
                ReadRule(line.substr(key.size(), tab - key.size()), line.substr(tab + 1), notation)
                    .tree);
        }
    }
    return ObjPtr(nullptr);
}

// The written rows that are wrong inside their domain fail the check; their amended rows,
// which the table builds, pass it.
TEST(RuleDerivatives, TheWrittenRowsThatWereMendedFailAndTheirAmendmentsPass) {
    for (int32_t n : {44, 75, 101, 103, 104, 620, 624, 628, 632, 854, 871, 872, 969, 1353, 1354}) {
        ObjPtr given = GivenRow(n);
        ASSERT_NE(given.get(), nullptr) << n;
        EXPECT_FALSE(Verdict(CheckRule(given.get(), n)).empty()) << "written row of " << n;
        ObjPtr built(BLOCKS[static_cast<size_t>((n - 1) / 100)](n));
        EXPECT_EQ(Verdict(CheckRule(built.get(), n)), "") << "amended row of " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RuleDerivatives, ::testing::Range(1, 15));

} // namespace
} // namespace qv
