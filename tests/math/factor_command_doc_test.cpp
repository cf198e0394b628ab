/*
 * Checks that factoring the selected side of a statement adds a conclusion with the factored form,
 * and that this conclusion follows its source: after the statement is edited, idle processing
 * derives it again in the same row.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/collect.h"
#include "math/equiv.h"
#include "math/factor.h"
#include "math/manip_fixture.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"
#include "support/repeated_answer.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class FactorCommand : public test::ResimplifyingManipFixture {};

TEST_F(FactorCommand, MakesAConclusionThatFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=x^2-1");
    // Operand 1 of the equation is its right side, so y= stays outside the rewrite.
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipFactor();
    // The command leaves automatic re-simplification as it found it.
    EXPECT_TRUE(_autoReSimplify);
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=(x+1)*(x-1)");
    Edit(y, "y=x^2-4");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=(x+2)*(x-2)");
}

} // namespace
} // namespace qv
