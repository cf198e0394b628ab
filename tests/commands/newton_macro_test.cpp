/*
 * Tests that turn an equation with 0 on its right side into a Newton root, both as a direct call
 * on an expression and as the command run on a selected row. The fixture declares the names, and
 * its helper adds a row, selects the equation and runs the command. The tests then compare the
 * texts of all rows in order, so a missing, extra or misplaced row fails them.
 */
#include "commands/newton_macro.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/declarations.h"
#include "math/manip_fixture.h"
#include "math/symbols.h"

namespace qv {
namespace {

class NewtonMacro : public test::ManipFixture {
protected:
    // f and g are declared as functions but get no definition here. A test that needs one adds its
    // own row, and g stays undefined for the refusal cases.
    NewtonMacro() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        (void)DeclareVar("x", CLASS_VARIABLE, root());
        (void)DeclareVar("y", CLASS_VARIABLE, root());
        (void)DeclareVar("f", CLASS_FUNCTION, root());
        (void)DeclareVar("g", CLASS_FUNCTION, root());
    }

    // The texts of every row but the declarations, in order.
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (int32_t k = 0; k < RowCount(); ++k) {
            out.push_back(Text(Row(k)));
        }
        return out;
    }
    // The command on the equation of a new row.
    MathObj SolveSelected(const char* text) {
        MathObj row = AddStatement(text);
        // The command takes no argument and finds its equation through the selection, so this must
        // come first.
        SelectOnly(Expr(row));
        SolveByNewtonCommand();
        return row;
    }
};

TEST_F(NewtonMacro, WritesTheEquationAsTheNewtonRootOfItsLeftSide) {
    struct Case {
        const char* equation;
        const char* expected;
    };
    // With both y and x in the equation, y is solved for although x was declared first. pi-3 has
    // no variable to solve for, so that equation comes back unchanged.
    const Case cases[] = {
        {"x^3-2=0", "x_0=SolveNewton(x^3-2,NewtonSeed,20)"},
        {"y*x-1=0", "y_0=SolveNewton(y*x-1,NewtonSeed,20)"},
        {"pi-3=0", "pi-3=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        const OwnedObj made(SolveByNewton(test::ReadBound(c.equation)));
        EXPECT_EQ(test::WriteExpr(made.get()), c.expected);
    }
}

TEST_F(NewtonMacro, TheCommandSolvesTheSelectedEquation) {
    MathObj source = SolveSelected("x^3-2=0");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x^3-2=0", "NewtonSeed=1",
                                                 "x_0=SolveNewton(x^3-2,NewtonSeed,20)",
                                                 "x_0=1.2599210498948732"}));
    EXPECT_EQ(ObjType(Row(2)), OBJ_CONCLUSION);
    EXPECT_EQ(ObjType(Row(3)), OBJ_CONCLUSION);
    // The value is made a working statement.
    EXPECT_NE(StatementFields(Row(3)).flags & STATEMENT_WORKING, 0);
    EXPECT_EQ(Text(source), "x^3-2=0");
    EXPECT_TRUE(alerts.entries().empty());
}

// A definition of the unknown in force does not stand in for it during the steps.
TEST_F(NewtonMacro, AStatementGivingTheUnknownAValueDoesNotStopTheSteps) {
    (void)AddWorking("x=2");
    (void)SolveSelected("x^3-2=0");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x=2", "x^3-2=0", "NewtonSeed=1",
                                                 "x_0=SolveNewton(x^3-2,NewtonSeed,20)",
                                                 "x_0=1.2599210498948732"}));
}

TEST_F(NewtonMacro, AnAppliedFunctionGetsItsDefinitionFirst) {
    (void)AddStatement("f(?x)=?x^3-2");
    (void)SolveSelected("f(x)=0");
    // The row with f(x) replaced by its definition stands between the seed and the conclusion, and
    // SolveNewton takes its left side, x^3-2, not f(x).
    EXPECT_EQ(Texts(), (std::vector<std::string>{"f(?x)=?x^3-2", "f(x)=0", "NewtonSeed=1",
                                                 "x^3-2=0", "x_0=SolveNewton(x^3-2,NewtonSeed,20)",
                                                 "x_0=1.2599210498948732"}));
}

TEST_F(NewtonMacro, RefusesWhatItCannotSolve) {
    // In order: a right side other than 0, no equation at all, an inequality, and a function
    // without a definition.
    for (const char* text : {"x^3-2=1", "x^3-2", "x^3<2", "g(x)=0"}) {
        SCOPED_TRACE(text);
        // Alerts and rows pile up over the loop, so each case is measured against its own starting
        // counts.
        const size_t alertsBefore = alerts.entries().size();
        const int32_t rowsBefore = RowCount();
        MathObj row = SolveSelected(text);
        ASSERT_EQ(alerts.entries().size(), alertsBefore + 1);
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(NotGoodForNewtonError));
        // Only the row typed for the test is there: no seed, no conclusion.
        EXPECT_EQ(RowCount(), rowsBefore + 1);
        EXPECT_EQ(Text(row), text);
    }
}

TEST_F(NewtonMacro, TheRootFollowsAChangedEquation) {
    SetReComputeOptions(true);
    MathObj source = SolveSelected("x^3-2=0");
    ASSERT_EQ(Text(Row(3)), "x_0=1.2599210498948732");
    Edit(source, "x^3-3=0");
    // The change reaches the conclusions only during idle processing, so the rows are read after
    // it settles.
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(Row(2)), "x_0=SolveNewton(x^3-3,NewtonSeed,20)");
    // The value is now the cube root of 3, in the same row that held the cube root of 2.
    EXPECT_EQ(Text(Row(3)), "x_0=1.4422495703074083");
}

} // namespace
} // namespace qv
