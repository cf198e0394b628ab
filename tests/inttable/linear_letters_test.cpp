// The rules written with a second linear factor p x + q. The letters p and q match any
// expression, but the results hold only for constants: the search refuses a match that binds
// either to an expression in the variable.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "inttable/real_values.h"
#include "inttable/table_fixture.h"
#include "math/declarations.h"
#include "math/match.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/expr_text.h"

namespace qv {
namespace {

using test::ObjPtr;

class LinearLetters : public test::BuiltTableFixture {};

// Every rule whose pattern holds p or q.
constexpr std::array<int32_t, 47> RULES{
    1165, 1166, 1216, 1217, 1218, 1219, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227, 1228, 1229,
    1230, 1231, 1232, 1233, 1234, 1235, 1236, 1249, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257,
    1258, 1259, 1260, 1261, 1262, 1263, 1264, 1265, 1266, 1267, 1268, 1273, 1274, 1275, 1276};

// Three positive points, where with the values below every linear factor is positive and
// every constant the rules take a root of (b - a q, b p - a q, b - q, b p - q) too.
const std::vector<test::Real> POINTS{0.7L, 1.3L, 2.2L};

bool HoldsLetter(MathObj obj, char letter) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_PATTERN) {
        return ObjText(obj) == std::string(1, letter);
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (HoldsLetter(GetSubObj(obj, i), letter)) {
            return true;
        }
    }
    return false;
}

// The integral of rule n's pattern with each letter replaced by the text given for it (x by
// the variable x).
ObjPtr Instance(int32_t n, const std::function<const char*(char)>& valueOf) {
    ObjPtr integral(DupObj(GetSubObj(_intTableSubst[static_cast<size_t>(n)], 0)));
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
            MathObj made = test::ReadExpr(valueOf(ObjText(child)[0]));
            ForEachObj(made, BindNumberOrName);
            SetSubObj(obj, i, made);
        }
    };
    fill(integral.get());
    return integral;
}

const char* Constant(char letter) {
    switch (letter) {
    case 'a':
        return "2";
    case 'b':
        return "7";
    case 'p':
        return "3";
    case 'q':
        return "1";
    default:
        return "x";
    }
}

TEST_F(LinearLetters, TheRulesAreTheOnesThatUseTheLetters) {
    std::vector<int32_t> found;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        MathObj rule = _intTable[static_cast<size_t>(n)];
        if (ObjType(rule) == OBJ_RULE &&
            (HoldsLetter(GetSubObj(rule, 0), 'p') || HoldsLetter(GetSubObj(rule, 0), 'q'))) {
            found.push_back(n);
        }
    }
    EXPECT_EQ(found, std::vector<int32_t>(RULES.begin(), RULES.end()));
}

// With p and q constants each rule's integrand is answered (by the rule or an earlier one
// that covers it), and the answer differentiates back to the integrand.
TEST_F(LinearLetters, WithConstantsTheAnswerDifferentiatesToTheIntegrand) {
    for (const int32_t n : RULES) {
        const ObjPtr integral = Instance(n, Constant);
        IntTableMatch found = SearchIntTable(integral.get());
        const ObjPtr answer(found.result);
        ASSERT_NE(found.rule, 0) << n << ": " << test::WriteExpr(integral.get());
        const test::DerivativeCheck check =
            test::CheckDerivativeAtPoints(integral.get(), answer.get(), POINTS);
        EXPECT_EQ(check.points, 3) << n << " answered by " << found.rule;
        EXPECT_EQ(check.failures, 0)
            << n << " answered by " << found.rule << ": " << test::WriteExpr(answer.get());
    }
}

// With p or q an expression in x the pattern still matches, but the rule does not answer;
// whatever answers instead is right.
TEST_F(LinearLetters, BoundToAnExpressionInTheVariableTheRuleIsRefused) {
    int32_t refused = 0;
    for (const int32_t n : RULES) {
        for (const char inX : {'p', 'q'}) {
            if (!HoldsLetter(GetSubObj(_intTable[static_cast<size_t>(n)], 0), inX)) {
                continue;
            }
            const ObjPtr integral = Instance(n, [inX](char letter) {
                return letter == inX ? (inX == 'p' ? "x+1" : "x^2") : Constant(letter);
            });
            const std::string text = test::WriteExpr(integral.get());
            ASSERT_TRUE(
                MatchPattern(integral.get(), GetSubObj(_intTableSubst[static_cast<size_t>(n)], 0)))
                << n << ": " << text;
            IntTableMatch found = SearchIntTable(integral.get());
            const ObjPtr answer(found.result);
            EXPECT_NE(found.rule, n) << inX << " in x: " << text;
            if (found.rule != 0) {
                const test::DerivativeCheck check =
                    test::CheckDerivativeAtPoints(integral.get(), answer.get(), POINTS);
                EXPECT_EQ(check.failures, 0) << text << " answered by " << found.rule;
            }
            ++refused;
        }
    }
    // p and q in 24 rules, q alone in 23.
    EXPECT_EQ(refused, 71);
}

// Integrands a user types whose denominators are not linear: (x^2 + 2x) - 3 was taken as
// p x + q with p = x + 2, and so on. Each is now left to the rational method or answered
// rightly.
constexpr const char* TYPED[] = {
    "(5*x+3)/(x^2+2*x+(-3))",
    "(x+(-1))/(x^2+2*x+2)",
    "(2*x+3)/(x^3+3*x)",
    "x^5/(x+3)^2",
};

TEST_F(LinearLetters, TypedIntegrandsGetNoWrongAnswer) {
    for (const char* integrand : TYPED) {
        const ObjPtr integral = test::ReadOwned(std::string("Integral(") + integrand + "*d*x)");
        ForEachObj(integral.get(), BindNumberOrName);
        IntTableMatch found = SearchIntTable(integral.get());
        const ObjPtr answer(found.result);
        if (found.rule == 0) {
            continue;
        }
        const test::DerivativeCheck check =
            test::CheckDerivativeAtPoints(integral.get(), answer.get(), POINTS);
        EXPECT_EQ(check.points, 3) << integrand;
        EXPECT_EQ(check.failures, 0)
            << integrand << " answered by " << found.rule << ": " << test::WriteExpr(answer.get());
    }
}

} // namespace
} // namespace qv
