/*
 * Runs the simplify command on the right side of a statement and checks that one derived row
 * follows it and that no alert is raised.
 */
#include <string>

#include <gtest/gtest.h>

#include "commands/manip_commands.h"
#include "math/knowledge.h"
#include "math/simplifier_fixture.h"
#include "math/simplify.h"
#include "math/store.h"
#include "notebook/selection.h"
#include "support/expr_text.h"

namespace qv {
namespace {

using test::Simplifier;
using test::SimplifyNormal;
using test::WriteExpr;

// The texts of the rows after `row` in its theory.
std::string RowsAfter(MathObj row) {
    std::string texts;
    MathObj theory = ParentOf(row);
    for (int32_t i = IndexInParent(row) + 1; i < SubObjCount(theory); ++i) {
        MathObj next = GetSubObj(theory, i);
        // Empty rows and rows without a first sub-object are skipped and leave no separator
        // behind.
        if (next != nullptr && SubObjCount(next) > 0 && GetSubObj(next, 0) != nullptr) {
            texts += WriteExpr(GetSubObj(next, 0)) + ";";
        }
    }
    return texts;
}

TEST_F(Simplifier, CommandDerivesAConclusion) {
    MathObj row = AddWorking("y=2+3");
    RebuildKnowledge(root());
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    ManipSimplify();
    // The single ";" also proves that just one row was added.
    EXPECT_EQ(RowsAfter(row), SimplifyNormal("y=5") + ";");
    EXPECT_TRUE(alerts.entries().empty());
}

} // namespace
} // namespace qv
