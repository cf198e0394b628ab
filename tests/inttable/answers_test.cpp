// Every answer the table search gives is right: integrands made from every rule's pattern,
// with its letters given values, are looked up, and the answer, differentiated numerically,
// gives back the integrand wherever both are real.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using Real = long double;

struct NoValue {};

constexpr Real PI = 3.141592653589793238462643383279502884L;

int32_t CodeOf(MathObj v) {
    MathObj decl = IsVarObj(v) ? getvardef(v) : nullptr;
    return decl != nullptr ? DeclSymbolCode(decl) : 0;
}

Real Need(bool ok, Real v) {
    if (!ok || !std::isfinite(v)) {
        throw NoValue{};
    }
    return v;
}

Real Inverse(Real w) {
    return Need(w != 0, 1 / w);
}

// The built-in functions with the conventions of the numeric evaluator: arccot in (0, pi),
// the reciprocal functions through their reciprocals.
Real Function(int32_t code, Real u) {
    switch (code) {
    case LOG10_CODE:
        return Need(u > 0, std::log10(u));
    case LN_CODE:
        return Need(u > 0, std::log(u));
    case SIN_CODE:
        return std::sin(u);
    case COS_CODE:
        return std::cos(u);
    case TAN_CODE:
        return std::tan(u);
    case CSC_CODE:
        return Inverse(std::sin(u));
    case SEC_CODE:
        return Inverse(std::cos(u));
    case COT_CODE:
        return Inverse(std::tan(u));
    case ARCSIN_CODE:
        return Need(std::fabs(u) <= 1, std::asin(u));
    case ARCCOS_CODE:
        return Need(std::fabs(u) <= 1, std::acos(u));
    case ARCTAN_CODE:
        return std::atan(u);
    case ARCCSC_CODE:
        return Need(std::fabs(u) >= 1, std::asin(Inverse(u)));
    case ARCSEC_CODE:
        return Need(std::fabs(u) >= 1, std::acos(Inverse(u)));
    case ARCCOT_CODE:
        return PI / 2 - std::atan(u);
    case SINH_CODE:
        return std::sinh(u);
    case COSH_CODE:
        return std::cosh(u);
    case TANH_CODE:
        return std::tanh(u);
    case CSCH_CODE:
        return Inverse(std::sinh(u));
    case SECH_CODE:
        return Inverse(std::cosh(u));
    case COTH_CODE:
        return Inverse(std::tanh(u));
    case ARSINH_CODE:
        return std::asinh(u);
    case ARCOSH_CODE:
        return Need(u >= 1, std::acosh(u));
    case ARTANH_CODE:
        return Need(std::fabs(u) < 1, std::atanh(u));
    case ARCSCH_CODE:
        return std::asinh(Inverse(u));
    case ARSECH_CODE:
        return Need(u > 0 && u <= 1, std::acosh(Inverse(u)));
    case ARCOTH_CODE:
        return Need(std::fabs(u) > 1, std::atanh(Inverse(u)));
    default:
        throw NoValue{};
    }
}

bool IsDifferential(MathObj obj) {
    return CodeOf(obj) == DIFFERENTIAL_CODE;
}

void GatherFactors(MathObj obj, std::vector<MathObj>& factors) {
    if (ObjType(obj) != OBJ_PRODUCT) {
        factors.push_back(obj);
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        GatherFactors(GetSubObj(obj, i), factors);
    }
}

// The factors of an integral's integrand before its d x, nested or flat.
std::vector<MathObj> IntegrandFactors(MathObj integral) {
    std::vector<MathObj> factors;
    GatherFactors(GetSubObj(integral, 0), factors);
    if (factors.size() >= 2 && IsDifferential(factors[factors.size() - 2])) {
        factors.resize(factors.size() - 2);
    }
    return factors;
}

bool IsConstantOfIntegration(MathObj integral) {
    const std::vector<MathObj> factors = IntegrandFactors(integral);
    return factors.size() == 1 && ObjType(factors[0]) == OBJ_INT && IntObjValue(factors[0]) == 0;
}

// Values of engine objects at one x: numbers, e, pi, the variable x, built-in functions.
class Evaluator {
public:
    explicit Evaluator(Real at)
        : x(at) {}

    Real value(MathObj e) {
        if (IsNumberType(e)) {
            return ObjToReal(e);
        }
        switch (ObjType(e)) {
        case OBJ_VAR: {
            const int32_t code = CodeOf(e);
            if (code == E_CODE) {
                return std::exp(1.0L);
            }
            if (code == PI_CODE) {
                return PI;
            }
            if (code == 0 && test::WriteExpr(e) == "x") {
                return x;
            }
            throw NoValue{};
        }
        case OBJ_PAREN:
            return value(GetSubObj(e, 0));
        case OBJ_NEG:
            return -value(GetSubObj(e, 0));
        case OBJ_SUM: {
            Real acc = 0;
            Real largest = 0;
            for (int32_t i = 0; i < SubObjCount(e); ++i) {
                const Real v = value(GetSubObj(e, i));
                acc = Need(true, acc + v);
                largest = std::fmax(largest, std::fabs(v));
            }
            // Terms that cancel to rounding noise give no usable value: with b^2 = 4ac, for
            // one, the logarithm of 206 and its kin takes a sum that vanishes on one side of
            // the double root.
            return Need(std::fabs(acc) > 1e-12L * largest, acc);
        }
        case OBJ_PRODUCT: {
            Real acc = 1;
            for (int32_t i = 0; i < SubObjCount(e); ++i) {
                acc = Need(true, acc * value(GetSubObj(e, i)));
            }
            return acc;
        }
        case OBJ_QUOTIENT: {
            const Real n = value(GetSubObj(e, 0));
            return Need(true, n * Inverse(value(GetSubObj(e, 1))));
        }
        case OBJ_POWER: {
            const Real b = value(GetSubObj(e, 0));
            const Real p = value(GetSubObj(e, 1));
            Need(!(b == 0 && p < 0) && !(b < 0 && p != std::round(p)), 0);
            return Need(true, std::pow(b, p));
        }
        case OBJ_SQRT: {
            const Real u = value(GetSubObj(e, 0));
            return Need(u >= 0, std::sqrt(u));
        }
        case OBJ_NTH_ROOT: {
            const Real u = value(GetSubObj(e, 0));
            const Real k = value(GetSubObj(e, 1));
            return k == 3 ? std::cbrt(u) : Need(u >= 0 && k != 0, std::pow(u, 1 / k));
        }
        case OBJ_ABS:
            return std::fabs(value(GetSubObj(e, 0)));
        case OBJ_APPLY:
            return Need(true, Function(CodeOf(GetSubObj(e, 0)), value(GetSubObj(e, 1))));
        case OBJ_INTEGRAL:
            // Results are linear in the integrals they keep: each counts 1 when it is the
            // one asked for, else 0.
            return e == activeIntegral && !IsConstantOfIntegration(e) ? 1 : 0;
        default:
            throw NoValue{};
        }
    }

    Real integrand(MathObj integral) {
        Real product = 1;
        for (MathObj f : IntegrandFactors(integral)) {
            product = Need(true, product * value(f));
        }
        return product;
    }

    Real x;
    MathObj activeIntegral = nullptr;
};

Real ResultAt(MathObj result, Real x, MathObj activeIntegral = nullptr) {
    Evaluator e(x);
    e.activeIntegral = activeIntegral;
    return e.value(result);
}

// The integrals a result keeps, other than its constant of integration.
void GatherIntegrals(MathObj obj, std::vector<MathObj>& found) {
    if (obj == nullptr) {
        return;
    }
    if (ObjType(obj) == OBJ_INTEGRAL) {
        if (!IsConstantOfIntegration(obj)) {
            found.push_back(obj);
        }
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        GatherIntegrals(GetSubObj(obj, i), found);
    }
}

class TableAnswers : public test::SymbolsFixture {
public:
    ~TableAnswers() override {
        ClearMatchBindings();
        FreeIntTable();
    }
    TableAnswers(const TableAnswers&) = delete;
    TableAnswers& operator=(const TableAnswers&) = delete;
    TableAnswers(TableAnswers&&) = delete;
    TableAnswers& operator=(TableAnswers&&) = delete;

protected:
    TableAnswers() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
        BuildIntTable();
        FillIntTableSubst();
    }
};

// The integral of a rule's pattern with its parameters drawn (never 0) and its integer
// letters 2 to 5; p and q, which match anything, take numbers too.
ObjPtr DrawInstance(int32_t rule, std::mt19937_64& random) {
    static constexpr std::array<const char*, 10> VALUES{"1",  "2",  "3",  "5",  "1/2",
                                                        "-1", "-2", "-3", "-5", "-1/2"};
    std::array<std::string, 26> chosen;
    for (char c : {'a', 'b', 'c', 'd', 'p', 'q'}) {
        chosen[static_cast<size_t>(c - 'a')] = VALUES[random() % VALUES.size()];
    }
    for (char c : {'m', 'n'}) {
        chosen[static_cast<size_t>(c - 'a')] = std::to_string(2 + random() % 4);
    }
    chosen['x' - 'a'] = "x";
    ObjPtr integral(DupObj(GetSubObj(_intTableSubst[static_cast<size_t>(rule)], 0)));
    std::function<void(MathObj)> fill = [&](MathObj obj) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            MathObj child = GetSubObj(obj, i);
            if (child == nullptr) {
                continue;
            }
            if (ObjType(child) != OBJ_PATTERN) {
                fill(child);
                continue;
            }
            MathObj made = test::ReadExpr(chosen[static_cast<size_t>(ObjText(child)[0] - 'a')]);
            ForEachObj(made, BindNumberOrName);
            SetSubObj(obj, i, made);
        }
    };
    fill(integral.get());
    return integral;
}

// Rules whose answers hold only in ranges the rows state in words; a drawn instance may
// fall outside them.
bool HasStatedRange(int32_t n) {
    static constexpr std::array<int32_t, 52> RANGES{
        301,  302,  352,  354,  356,  357,  359,  434,  437,  438,  440,  442,  443,
        444,  446,  456,  458,  510,  826,  827,  832,  833,  834,  836,  839,  841,
        843,  850,  906,  908,  942,  971,  1096, 1099, 1101, 1102, 1103, 1105, 1154,
        1261, 1262, 1263, 1273, 1274, 1275, 1276, 2,    3,    21,   22,   29,   30};
    for (int32_t r : RANGES) {
        if (r == n) {
            return true;
        }
    }
    return (n >= 31 && n <= 32) || n == 118;
}

constexpr int32_t DRAWS = 3;

TEST_F(TableAnswers, EveryAnswerDifferentiatesToItsIntegrand) {
    std::mt19937_64 random(20261212);
    int32_t answered = 0;
    int32_t checked = 0;
    std::string wrong;
    for (int32_t draw = 0; draw < DRAWS * INT_TABLE_LAST_RULE; ++draw) {
        const int32_t n = 1 + draw % INT_TABLE_LAST_RULE;
        if (ObjType(_intTable[static_cast<size_t>(n)]) != OBJ_RULE) {
            continue;
        }
        ObjPtr integral = DrawInstance(n, random);
        IntTableMatch found = SearchIntTable(integral.get());
        ObjPtr answer(found.result);
        if (found.rule == 0 || HasStatedRange(found.rule)) {
            continue;
        }
        ++answered;
        // Inner integrals left by reductions: the answer is linear in each.
        std::vector<MathObj> inner;
        GatherIntegrals(answer.get(), inner);
        int32_t points = 0;
        int32_t failures = 0;
        std::string first;
        for (int32_t k = 0; k < 60; ++k) {
            const Real x = std::uniform_real_distribution<Real>(-4, 4)(random);
            try {
                Evaluator at(x);
                const Real f = at.integrand(integral.get());
                if (std::fabs(f) > 1e6L) {
                    continue;
                }
                const Real h = 1e-7L * std::max<Real>(1, std::fabs(x));
                const Real base = ResultAt(answer.get(), x);
                Real d = (ResultAt(answer.get(), x + h) - ResultAt(answer.get(), x - h)) / (2 * h);
                const Real wide =
                    (ResultAt(answer.get(), x + 8 * h) - ResultAt(answer.get(), x - 8 * h)) /
                    (16 * h);
                const Real scale = std::max<Real>(1, std::fabs(f));
                if (std::fabs(d - wide) > 1e-10L * scale) {
                    continue;
                }
                for (MathObj integralLeft : inner) {
                    Evaluator g(x);
                    const Real term = (ResultAt(answer.get(), x, integralLeft) - base) *
                                      g.integrand(integralLeft);
                    d += term;
                }
                ++points;
                if (!(std::fabs(d - f) <= 1e-8L * scale)) {
                    ++failures;
                    if (first.empty()) {
                        first = " at x=" + std::to_string(static_cast<double>(x));
                    }
                }
            } catch (const NoValue&) {
                continue;
            }
        }
        checked += points > 0 ? 1 : 0;
        if (failures > 0) {
            wrong += std::to_string(n) + " answered by " + std::to_string(found.rule) + ": " +
                     std::to_string(failures) + "/" + std::to_string(points) + first + " " +
                     test::WriteExpr(integral.get()) + "\n";
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong;
    // Most instances find a rule the check can use; the rest are passed over by every rule
    // (a row without a case for the drawn values) or hold only in a stated range.
    EXPECT_GT(answered, DRAWS * 1100);
    EXPECT_GT(checked, DRAWS * 950);
}

} // namespace
} // namespace qv
