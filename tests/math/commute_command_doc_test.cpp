/*
 * Runs the commute command on a notebook: a selected right side yields a reversed conclusion that
 * is derived again after an edit, while a selected whole equation raises an error and adds no row.
 */
#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/commute.h"
#include "math/manip_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

class CommuteCommand : public test::ManipFixture {};

TEST_F(CommuteCommand, MakesAConclusionThatFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=a+b+c");
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipCommute();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=c+b+a");
    // Derived again from the edited source, the conclusion is what the command makes of it.
    Edit(y, "y=a+b+x*z");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=x*z+b+a");
    EXPECT_EQ(Text(y), "y=a+b+x*z");
}

TEST_F(CommuteCommand, ASelectedEquationIsReportedAndLeavesNoConclusion) {
    MathObj y = AddStatement("y=a+b");
    SelectOnly(y);
    try {
        ManipCommute();
        // Reached only when the command returns without throwing; otherwise a missing error would
        // go unnoticed, since the catch block would be skipped.
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadCommuteError);
    }
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(y), "y=a+b");
}

} // namespace
} // namespace qv
