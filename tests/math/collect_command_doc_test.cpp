/*
 * Runs the collect command on the selected right side of an equation and checks that the
 * conclusion it adds is derived again after its source is edited.
 */
#include <optional>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/collect.h"
#include "math/equiv.h"
#include "math/manip_fixture.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"

namespace qv {
namespace {

class CollectCommand : public test::ResimplifyingManipFixture {};

TEST_F(CollectCommand, MakesAConclusionThatFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=6*x+9");
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipCollect();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=3*(2*x+3)");
    Edit(y, "y=10*x+15");
    // Recalculation happens while idling, so the conclusion is read afterwards; its common factor
    // goes from 3 to 5.
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=5*(2*x+3)");
}

} // namespace
} // namespace qv
