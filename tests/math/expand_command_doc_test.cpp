#include <gtest/gtest.h>

#include "math/expand.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/questions.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class ExpandCommand : public test::ResimplifyingManipFixture {};

TEST_F(ExpandCommand, MakesAConclusionThatFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=(x+1)^2");
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipExpand();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=x^2+2*x+1");
    Edit(y, "y=(x+2)^2");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=x^2+4*x+4");
}

TEST_F(ExpandCommand, ReplayGivesTheRecordedAnswer) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=(a+b+c+d)^9+x*(x+1)");
    // Names are declared first, so that the only dialog is the expansion question.
    RebuildKnowledge(root());
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", BIG_EXPAND_NO);
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipExpand();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    EXPECT_EQ(Text(c), "y=(a+b+c+d)^9+x^2+x");
    // Derived again, the recorded "no" is given without a dialog.
    Edit(y, "y=(a+b+c+d)^9+x*(x+2)");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=(a+b+c+d)^9+x^2+2*x");
    EXPECT_EQ(answers.calls().size(), 1U);
}

} // namespace
} // namespace qv
