/*
 * Checks how rebuilding a notebook's knowledge turns its rows into records that later reads of
 * definitions and orders answer from. A typical test declares names, adds rows to the root or a
 * nested theory, rebuilds, and then asks which rows are in force and what a name means from a
 * given theory. The current theory is shared state that reads and recordings depend on, so tests
 * clear or set it before asking. Rows are added either as working statements, which the rebuild
 * records, or as plain ones, which stay out of force until recorded directly or guessed.
 */
#include "math/knowledge.h"

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "support/assertion_expectations.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::DumpObj;

// Results are compared as dumped text: (i 2) is the integer 2, (v x) the bound variable x, and
// "none" stands for no definition.
class Knowledge : public test::NotebookFixture {
protected:
    // The left side of a statement row, bound.
    static MathObj Left(MathObj row) { return GetSubObj(Expr(row), 0); }

    // The definition of var as seen from theory.
    static std::string DefinitionFrom(MathObj theory, MathObj var) {
        ClearCurrentTheory();
        SetTheoryImmature(theory);
        // Lookups stay off so that the answer comes from what is already recorded; with them on,
        // the read itself may put a statement into force.
        MathObj definition = GetVarDefinition(var, /*mayLookUp=*/false, /*tablesAsNull=*/false);
        ClearCurrentTheory();
        return definition != nullptr ? DumpObj(definition) : "none";
    }
};

TEST_F(Knowledge, TheLaterStatementOfATheoryWins) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj first = AddWorking("x=1");
    MathObj second = AddWorking("x=2");
    RebuildKnowledge(root());
    EXPECT_FALSE(IsInForce(first));
    EXPECT_TRUE(IsInForce(second));
    EXPECT_EQ(DefinitionFrom(root(), Left(second)), "(i 2)");
}

// Unlike two rows of one theory, the later x=2 does not put x=1 out of force, because it stands in
// a nested theory.
TEST_F(Knowledge, EachTheoryKeepsItsOwnDefinition) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj outer = AddWorking("x=1");
    MathObj sub = AddSubTheory();
    MathObj inner = AddWorking("x=2", sub);
    RebuildKnowledge(root());
    EXPECT_TRUE(IsInForce(outer));
    EXPECT_TRUE(IsInForce(inner));
    EXPECT_EQ(DefinitionFrom(root(), Left(outer)), "(i 1)");
    EXPECT_EQ(DefinitionFrom(sub, Left(inner)), "(i 2)");
}

TEST_F(Knowledge, OrderStatementsRecordTheirOrder) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj order = AddWorking("x^3=0");
    // Added as a plain statement, so that the rebuild leaves it alone and the direct call below is
    // what meets the bad order.
    MathObj wrong = AddStatement("x^1=0");
    RebuildKnowledge(root());
    ClearCurrentTheory();
    // The left side is x^3, so its first operand is the x whose order is asked for.
    EXPECT_EQ(GetVarOrder(GetSubObj(Left(order), 0)), 3);
    SetTheoryImmature(root());
    // An order of 1 is thrown as a QvError, not returned as a code like the errors in the next
    // test.
    try {
        (void)RecordDefinition(wrong, nullptr, 'o');
        ADD_FAILURE() << "an order of 1 was recorded";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadWorkingOrderError);
    }
}

TEST_F(Knowledge, DefinitionErrorsAreAnswered) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("f", CLASS_FUNCTION, root());
    struct Case {
        const char* name;
        const char* text;
        // Picks the kind of record to attempt: the same relation x<1 is refused under '=', while
        // x<3 is accepted under '<'.
        char letter;
        int32_t code;
    };
    const Case cases[] = {
        {"a relation of another kind", "x<1", '=', BadDefTypeError},
        {"a variable defined by itself", "x=x", '=', BadDefSymmetricError},
        {"a function name on the left", "f=1", '=', BadDefFuncNameError},
        {"no variable on the left", "2=x", '=', BadDefKnowableError},
        {"a function of a non-letter", "f(2)=1", 'f', BadDefFunctionArgumentError},
        {"an order with a non-zero side", "x^3=1", 'o', BadDefOrderRHSError},
        {"a plain definition", "x=3", '=', 0},
        {"a bound", "x<3", '<', 0},
    };
    RebuildKnowledge(root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj row = AddStatement(c.text);
        // The row is added after the rebuild, so it has to be built on its own before it can be
        // recorded.
        KnBuild(row);
        ClearCurrentTheory();
        SetTheoryImmature(root());
        EXPECT_EQ(RecordDefinition(row, nullptr, c.letter), c.code);
    }
}

TEST_F(Knowledge, ApplicationsFollowTheClassOfTheFunction) {
    MathObj f = DeclareVar("f", CLASS_FUNCTION, root());
    DeclareVar("x", CLASS_VARIABLE, root());
    // Typed as a product with a bracketed x; since f is a function, the rebuild makes it an
    // application and drops the bracket.
    MathObj row = AddStatement("f*(x)");
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v f) (v x))");
    // The same row is rebuilt in place: as a variable, f turns the application back into a
    // product, and the bracket does not return.
    SetDeclKind(f, CLASS_VARIABLE);
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(* (v f) (v x))");
    SetDeclKind(f, CLASS_FUNCTION);
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v f) (v x))");
}

TEST_F(Knowledge, ANameDeclaredInASubTheoryRebuildRestartsFromTheRoot) {
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    ASSERT_EQ(KnowledgeCount(root()), 0);
    MathObj row = AddWorking("y=1", sub);
    test::ScriptedAnswers answers;
    // The name y is undeclared, so the rebuild asks for its kind, and the scripted answer stands
    // in for the dialog.
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    RebuildKnowledge(sub);
    EXPECT_NE(FindDecl(root(), "y"), nullptr);
    EXPECT_EQ(KnowledgeCount(root()), 1);
    // The nested theory declares nothing itself; its count of 1 comes from y, which was declared
    // in the root.
    EXPECT_EQ(KnowledgeCount(sub), 1);
    EXPECT_EQ(DumpObj(Expr(row)), "(= (v y) (i 1))");
    EXPECT_EQ(DefinitionFrom(sub, Left(row)), "(i 1)");
}

TEST_F(Knowledge, SubscriptKeysKeepTheWholeValue) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj low = AddWorking("x_1=1");
    // 65537 is 65536 + 1, so a key cut to 16 bits would equal that of x_1 and this row would
    // displace the first.
    MathObj high = AddWorking("x_65537=2");
    RebuildKnowledge(root());
    EXPECT_TRUE(IsInForce(low));
    EXPECT_TRUE(IsInForce(high));
    EXPECT_EQ(DefinitionFrom(root(), Left(low)), "(i 1)");
    EXPECT_EQ(DefinitionFrom(root(), Left(high)), "(i 2)");
}

TEST_F(Knowledge, ManyElementsGrowTheirRecords) {
    DeclareVar("x", CLASS_VARIABLE, root());
    for (int32_t i = 1; i <= 9; ++i) {
        AddWorking("x_" + std::to_string(i) + "=" + std::to_string(10 * i));
    }
    RebuildKnowledge(root());
    for (int32_t i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        // The declaration of x takes the first row, so the statement for x_i lies i rows after it.
        MathObj row = GetSubObj(root(), ROOT_FIRST_ROW + i);
        EXPECT_EQ(DefinitionFrom(root(), Left(row)), "(i " + std::to_string(10 * i) + ")");
    }
}

TEST_F(Knowledge, GuessedStatementsComeIntoForceOnlyWhenAllowed) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("x=5");
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 0;
    ClearCurrentTheory();
    EXPECT_EQ(GetVarDefinition(Left(row), /*mayLookUp=*/true, false), nullptr);
    EXPECT_FALSE(IsInForce(row));
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 1;
    ClearCurrentTheory();
    // With guessing allowed, this read finds the plain row x=5 and also puts it into force, as
    // checked below.
    MathObj definition = GetVarDefinition(Left(row), /*mayLookUp=*/true, false);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(DumpObj(definition), "(i 5)");
    EXPECT_TRUE(IsInForce(row));
}

TEST_F(Knowledge, ADeclaredTwiceNameIsReported) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("x", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    // Must stop the test on failure, since back() needs at least one entry.
    ASSERT_FALSE(alerts.entries().empty());
    EXPECT_EQ(alerts.entries().back().text, test::CodeText(NameDeclTwiceError));
}

} // namespace
} // namespace qv
