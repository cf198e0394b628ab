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
#include "inttable/integrand_set.h"
#include "inttable/real_values.h"
#include "inttable/table_fixture.h"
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

class TableAnswers : public test::BuiltTableFixture {};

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
        if (found.rule == 0 || test::HasStatedRange(found.rule)) {
            continue;
        }
        ++answered;
        const test::DerivativeCheck check =
            test::CheckDerivative(integral.get(), answer.get(), random);
        checked += check.points > 0 ? 1 : 0;
        if (check.failures > 0) {
            wrong += std::to_string(n) + " answered by " + std::to_string(found.rule) + ": " +
                     std::to_string(check.failures) + "/" + std::to_string(check.points) +
                     " at x=" + std::to_string(static_cast<double>(check.firstFailure)) + " " +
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
