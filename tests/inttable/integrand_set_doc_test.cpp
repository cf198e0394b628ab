// The Simplify command over a seeded set of integrands from the table's families: every
// integral it answers is right, checked by differentiating the answer numerically. Leaving
// an integral unsolved is allowed.

#include "inttable/integrand_set.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "inttable/real_values.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/match.h"
#include "math/simplify.h"
#include "math/symbols.h"

namespace qv {
namespace {

// Fixture whose constructor readies the symbols, the variable x and the integral table, so the
// command finds the table already built. The test then sends each drawn integral through the
// command and reads the answer from the row that follows it.
class IntegrandSet : public test::ManipFixture {
public:
    // Match bindings, the table and the integration state are global, so they are cleared here to
    // keep them from reaching the next test.
    ~IntegrandSet() override {
        ClearMatchBindings();
        FreeIntTable();
        ResetIntegrationState();
    }
    IntegrandSet(const IntegrandSet&) = delete;
    IntegrandSet& operator=(const IntegrandSet&) = delete;
    IntegrandSet(IntegrandSet&&) = delete;
    IntegrandSet& operator=(IntegrandSet&&) = delete;

protected:
    IntegrandSet() {
        ResetIntegrationState();
        notebook->settings.autoSimplify = 1;
        // Answers without a constant of integration, so they can be compared.
        notebook->settings.autoCasing = 0;
        _arbitraryConstants = false;
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
        BuildIntTable();
        FillIntTableSubst();
    }

    const AutoSimplifyForced reSimplify;
};

TEST_F(IntegrandSet, EveryAnswerOfTheCommandDifferentiatesToItsIntegrand) {
    std::vector<OwnedObj> set = test::DrawIntegrandSet();
    ASSERT_EQ(set.size(), static_cast<size_t>(test::INTEGRAND_SET_SIZE));
    std::mt19937_64 random(test::INTEGRAND_SET_SEED);
    int32_t answered = 0;
    int32_t checked = 0;
    std::string wrong;
    for (OwnedObj& made : set) {
        // Copied before release() hands the original to the statement, so the check compares
        // against the integral as drawn.
        const OwnedObj integral(DupObj(made.get()));
        MathObj row = NewStatementObj(made.release());
        AppendRow(row, root());
        SelectOnly(StatementExpr(row));
        DoCommand(CMD_SIMPLIFY);
        // The source row was appended last, so a row after it can only come from the command;
        // without one there is no answer to check.
        const int32_t next = IndexInParent(row) + 1;
        if (next >= SubObjCount(root())) {
            continue;
        }
        MathObj equation = StatementExpr(GetSubObj(root(), next));
        MathObj answer = GetSubObj(equation, 1);
        // Only a bare integral counts as unsolved. A sum that still holds an integral goes on to
        // the check, which allows for inner integrals.
        if (answer == nullptr || ObjType(answer) == OBJ_INTEGRAL) {
            continue;
        }
        ++answered;
        const test::DerivativeCheck check = test::CheckDerivative(integral.get(), answer, random);
        // An answer with no usable sample point counts as answered but not as checked.
        checked += check.points > 0 ? 1 : 0;
        if (check.failures > 0) {
            // Failures are gathered so that one run reports them all; 3/41 means 3 misses among 41
            // usable points.
            wrong += std::to_string(check.failures) + "/" + std::to_string(check.points) +
                     " at x=" + std::to_string(static_cast<double>(check.firstFailure)) + ": " +
                     test::WriteExpr(equation) + "\n";
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong;
    std::cerr << "answered " << answered << ", checked " << checked << " of " << set.size() << "\n";
}

} // namespace
} // namespace qv
