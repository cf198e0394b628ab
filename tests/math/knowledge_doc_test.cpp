#include "math/knowledge.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/assertion_expectations.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::DumpObj;

class Knowledge : public test::NotebookFixture {
protected:
    // The left side of a statement row, bound.
    static MathObj Left(MathObj row) { return GetSubObj(Expr(row), 0); }

    // The definition of var as seen from theory.
    static std::string DefinitionFrom(MathObj theory, MathObj var) {
        ClearCurrentTheory();
        SetTheoryImmature(theory);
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

// A nested theory reads the definitions above it: y = x^2, a group, y = sin(x), a group.
// Each group sees its own, both statements stay in force, and the root sees the later one;
// w, defined only below both groups, is read by the first too.
TEST_F(Knowledge, ANestedTheoryReadsTheDefinitionsAboveIt) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("y", CLASS_VARIABLE, root());
    DeclareVar("z", CLASS_VARIABLE, root());
    DeclareVar("w", CLASS_VARIABLE, root());
    MathObj square = AddWorking("y=x^2");
    MathObj first = AddSubTheory();
    MathObj sine = AddWorking("y=x+1");
    MathObj second = AddSubTheory();
    MathObj inner = AddWorking("z=3", second);
    MathObj below = AddWorking("w=7");
    RebuildKnowledge(root());
    EXPECT_TRUE(IsInForce(square));
    EXPECT_TRUE(IsInForce(sine));
    MathObj y = Left(square);
    EXPECT_EQ(DefinitionFrom(first, y), DumpObj(GetSubObj(Expr(square), 1)));
    EXPECT_EQ(DefinitionFrom(second, y), DumpObj(GetSubObj(Expr(sine), 1)));
    EXPECT_EQ(DefinitionFrom(root(), y), DumpObj(GetSubObj(Expr(sine), 1)));
    EXPECT_EQ(DefinitionFrom(second, Left(inner)), "(i 3)");
    // A name defined only further down is still read there.
    EXPECT_EQ(DefinitionFrom(first, Left(below)), "(i 7)");
}

// Subscripted names stated above a nested theory hide the later rows about the same element
// alone: a_1 reads its row above, a_2 (stated only below) its row below.
TEST_F(Knowledge, ANestedTheoryReadsTheElementsStatedAboveIt) {
    DeclareVar("a", CLASS_VARIABLE, root());
    MathObj above = AddWorking("a_1=1");
    MathObj sub = AddSubTheory();
    MathObj again = AddWorking("a_1=5");
    MathObj other = AddWorking("a_2=7");
    RebuildKnowledge(root());
    EXPECT_EQ(DefinitionFrom(sub, Left(above)), "(i 1)");
    EXPECT_EQ(DefinitionFrom(sub, Left(other)), "(i 7)");
    EXPECT_EQ(DefinitionFrom(root(), Left(again)), "(i 5)");
}

class KnowledgeWork : public Knowledge {
protected:
    static constexpr int32_t NESTED = 20;

    // The work of one rebuild of a notebook of `rows` rows, NESTED of them nested theories
    // spread evenly: statements x+i = i*y, every tenth y = i (one side stated again and again).
    AncestorRowCounts RebuildWork(int32_t rows) {
        UndoReset();
        notebook.reset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        UndoReset();
        _knPending = true;
        _knNeedsRebuild = true;
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("y", CLASS_VARIABLE, root());
        for (int32_t i = 1; i <= rows; ++i) {
            if (i % (rows / NESTED) == 1) {
                (void)AddSubTheory();
            } else if (i % 10 == 0) {
                (void)AddWorking("y=" + std::to_string(i));
            } else {
                (void)AddWorking("x+" + std::to_string(i) + "=" + std::to_string(i) + "*y");
            }
        }
        const AncestorRowCounts before = AncestorRowCountsSoFar();
        RebuildKnowledge(root());
        const AncestorRowCounts after = AncestorRowCountsSoFar();
        return {after.rowsRead - before.rowsRead, after.sidesCompared - before.sidesCompared};
    }
};

// Each nested theory reads the rows of its parent once and compares a later side only with
// the stated sides of its key: twice the rows, about twice the work.
TEST_F(KnowledgeWork, RecordingTheRowsAboveNestedTheoriesGrowsLinearly) {
    const AncestorRowCounts small = RebuildWork(2000);
    const AncestorRowCounts large = RebuildWork(4000);
    std::cout << "2,000 rows: " << small.rowsRead << " rows read, " << small.sidesCompared
              << " sides compared; 4,000 rows: " << large.rowsRead << " rows read, "
              << large.sidesCompared << " sides compared\n";
    // Every row of the root is read once per nested theory, or skipped as stated above.
    EXPECT_LE(small.rowsRead, uint64_t{2000} * NESTED);
    EXPECT_GT(small.rowsRead, uint64_t{2000} * NESTED / 2);
    const uint64_t smallWork = small.rowsRead + small.sidesCompared;
    const uint64_t largeWork = large.rowsRead + large.sidesCompared;
    EXPECT_LE(largeWork * 10, smallWork * 22);
    // A y = i below a nested theory finds the y stated above it at the first comparison.
    EXPECT_LE(small.sidesCompared, uint64_t{2000} / 10 * NESTED);
}

// An open whose file leaves a name undeclared records the knowledge once: the first draw
// records nothing again, and the question waits for the first command that reads knowledge.
TEST_F(Knowledge, AnOpenRecordsOnceBeforeTheFirstDraw) {
    test::ScriptedAnswers answers;
    DeclareVar("y", CLASS_VARIABLE, root());
    (void)AddWorking("y=2");
    (void)AddSubTheory();
    (void)AddWorking("a=1");
    RebuildKnowledgeWithoutQuestions(root());
    EXPECT_TRUE(answers.calls().empty());
    EXPECT_TRUE(_knNeedsRebuild);
    const AncestorRowCounts opened = AncestorRowCountsSoFar();
    FlushKnowledgeLight();
    EXPECT_EQ(AncestorRowCountsSoFar().rowsRead, opened.rowsRead);
    EXPECT_TRUE(_knNeedsRebuild);
}

TEST_F(Knowledge, OrderStatementsRecordTheirOrder) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj order = AddWorking("x^3=0");
    MathObj wrong = AddStatement("x^1=0");
    RebuildKnowledge(root());
    ClearCurrentTheory();
    EXPECT_EQ(GetVarOrder(GetSubObj(Left(order), 0)), 3);
    SetTheoryImmature(root());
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
        KnBuild(row);
        ClearCurrentTheory();
        SetTheoryImmature(root());
        EXPECT_EQ(RecordDefinition(row, nullptr, c.letter), c.code);
    }
}

TEST_F(Knowledge, ApplicationsFollowTheClassOfTheFunction) {
    MathObj f = DeclareVar("f", CLASS_FUNCTION, root());
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("f*(x)");
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v f) (v x))");
    SetDeclKind(f, CLASS_VARIABLE);
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(* (v f) (v x))");
    SetDeclKind(f, CLASS_FUNCTION);
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v f) (v x))");
}

// A product typed while its function name was not declared binds once the name is declared
// a function: the application is the operand of the operator before the name (1/f x is
// 1/(f x)), and a bracketed base of a power after the name is the argument alone
// (f (x)^2 is (f x)^2). Until then the name stays unbound and the bracket stays.
TEST_F(Knowledge, AFunctionDeclaredLaterBindsAsTypedInBrackets) {
    const test::DeclineDeclarations undeclared;
    DeclareVar("x", CLASS_VARIABLE, root());
    auto bracketed = [] {
        return NewUnaryObj(OBJ_PAREN, NewNameObj("x"));
    };
    struct Case {
        MathObj typed;
        const char* unbound;
        const char* bound;
    };
    const Case cases[] = {
        {NewProductObj(NewNameObj("f"), NewPowerObj(bracketed(), NewIntObj(2))),
         R"((* (' "f") (^ (( (v x)) (i 2))))", "(^ (; (v f) (v x)) (i 2))"},
        {NewProductObj(NewQuotientObj(NewIntObj(1), NewNameObj("f")), bracketed()),
         R"((* (/ (i 1) (' "f")) (v x)))", "(/ (i 1) (; (v f) (v x)))"},
        {NewProduct3Obj(NewIntObj(3), NewNameObj("f"),
                        NewQuotientObj(NewPowerObj(bracketed(), NewIntObj(2)), NewIntObj(2))),
         R"((* (i 3) (' "f") (/ (^ (( (v x)) (i 2)) (i 2))))",
         "(* (i 3) (/ (^ (; (v f) (v x)) (i 2)) (i 2)))"},
        {NewProductObj(NewQuotientObj(NewIntObj(1), NewNameObj("f")),
                       NewUnaryObj(OBJ_FACTORIAL, bracketed())),
         R"((* (/ (i 1) (' "f")) (! (( (v x)))))", "(/ (i 1) (! (; (v f) (v x))))"},
        // Without a bracket the function takes the whole power.
        {NewProductObj(NewNameObj("f"), NewPowerObj(NewNameObj("x"), NewIntObj(2))),
         R"((* (' "f") (^ (v x) (i 2))))", "(; (v f) (^ (v x) (i 2)))"},
    };
    std::vector<MathObj> rows;
    for (const Case& c : cases) {
        rows.push_back(NewStatementObj(c.typed));
        AppendRow(rows.back(), root());
    }
    RebuildKnowledge(root());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(DumpObj(Expr(rows[i])), cases[i].unbound) << i;
    }
    DeclareVar("f", CLASS_FUNCTION, root());
    RebuildKnowledge(root());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(DumpObj(Expr(rows[i])), cases[i].bound) << i;
    }
    // Bound again, nothing moves.
    RebuildKnowledge(root());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(DumpObj(Expr(rows[i])), cases[i].bound) << i;
    }
}

// A rebuild that takes a selected object out of the notebook (an application of a name that
// is no function, its operands spliced into the product around it) drops its entry: no entry
// is left holding a handle the rebuild freed.
TEST_F(Knowledge, ARebuildMovesAFreedSelectedEntryToItsNearestAncestorLeft) {
    MathObj row = AddStatement("f(x)*Integral(?)");
    MathObj other = AddStatement("x+1");
    MathObj application = GetSubObj(Expr(row), 0);
    ASSERT_EQ(ObjType(application), OBJ_APPLY);
    UnselectAll();
    SelectObj(application, SEL_WHOLE);
    SelectObj(Expr(other), SEL_WHOLE);
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(row)), "(* (v f) (v x) (j (?)))");
    // The freed handle may already serve another object (an undo copy): it is out of the tree.
    EXPECT_FALSE(LiesInTree(root(), application));
    // Its entry falls back on the nearest ancestor still in the tree, whole; the other stays.
    ASSERT_NE(CurrentSelList(), nullptr);
    EXPECT_EQ(CurrentSelList()[0].obj, Expr(row));
    EXPECT_EQ(CurrentSelList()[0].pos, SEL_WHOLE);
    EXPECT_EQ(CurrentSelList()[1].obj, Expr(other));
    EXPECT_EQ(CurrentSelList()[2].obj, nullptr);
}

TEST_F(Knowledge, ANameDeclaredInASubTheoryRebuildRestartsFromTheRoot) {
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    ASSERT_EQ(KnowledgeCount(root()), 0);
    MathObj row = AddWorking("y=1", sub);
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    RebuildKnowledge(sub);
    EXPECT_NE(FindDecl(root(), "y"), nullptr);
    EXPECT_EQ(KnowledgeCount(root()), 1);
    EXPECT_EQ(KnowledgeCount(sub), 1);
    EXPECT_EQ(DumpObj(Expr(row)), "(= (v y) (i 1))");
    EXPECT_EQ(DefinitionFrom(sub, Left(row)), "(i 1)");
}

// A new graph declares its names in the root and builds its own knowledge before the root
// is rebuilt: the graph's block holds the root's new declaration too.
TEST_F(Knowledge, ASubTheoryBuiltBeforeItsParentIsRebuiltHoldsTheParentsNewDeclarations) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    ASSERT_EQ(KnowledgeCount(root()), 1);
    MathObj y = DeclareVar("y", CLASS_VARIABLE, root());
    AllocKnowledgeTree(sub);
    EXPECT_EQ(KnowledgeCount(sub), 2);
    EXPECT_GE(DeclFields(y).knowledgeIndex, 0);
    EXPECT_LT(DeclFields(y).knowledgeIndex, KnowledgeCount(sub));
    RebuildKnowledge(root());
    EXPECT_EQ(KnowledgeCount(root()), 2);
    EXPECT_EQ(KnowledgeCount(sub), 2);
}

TEST_F(Knowledge, SubscriptKeysKeepTheWholeValue) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj low = AddWorking("x_1=1");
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
    MathObj definition = GetVarDefinition(Left(row), /*mayLookUp=*/true, false);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(DumpObj(definition), "(i 5)");
    EXPECT_TRUE(IsInForce(row));
}

TEST_F(Knowledge, ADeclaredTwiceNameIsReported) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("x", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    ASSERT_FALSE(alerts.entries().empty());
    EXPECT_EQ(alerts.entries().back().text, test::CodeText(NameDeclTwiceError));
}

TEST_F(Knowledge, NestedSubscriptsKeepTheirOwnRecords) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj element = AddWorking("x_1=1");
    MathObj inner = AddWorking("x_1_2=12");
    MathObj reversed = AddWorking("x_2_1=21");
    RebuildKnowledge(root());
    EXPECT_TRUE(IsInForce(element));
    EXPECT_TRUE(IsInForce(inner));
    EXPECT_TRUE(IsInForce(reversed));
    EXPECT_EQ(DefinitionFrom(root(), Left(element)), "(i 1)");
    EXPECT_EQ(DefinitionFrom(root(), Left(inner)), "(i 12)");
    EXPECT_EQ(DefinitionFrom(root(), Left(reversed)), "(i 21)");
}

struct RecordErrorCase {
    const char* name;
    const char* statement; // its left side is the object asked about
    bool built;            // knowledge was built before the question
    int32_t code;
};

const RecordErrorCase RECORD_ERROR_CASES[] = {
    {"no variable", "2+1", true, NoNameDeclError},
    {"knowledge not built yet", "x+1", false, IntermedVarError},
    {"a subscript that is no key", "x_1.5+1", true, NoNameDeclError},
};

TEST_F(Knowledge, RecordsAreRefusedForWhatHasNone) {
    for (const RecordErrorCase& c : RECORD_ERROR_CASES) {
        SCOPED_TRACE(c.name);
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        UndoReset();
        DeclareVar("x", CLASS_VARIABLE, root());
        MathObj row = AddStatement(c.statement);
        if (c.built) {
            RebuildKnowledge(root());
        } else {
            // Making a theory without a block current is itself logged.
            test::expectAssertion("SetTheoryImmature");
        }
        ClearCurrentTheory();
        try {
            (void)GetVarKnowledge(Left(row));
            ADD_FAILURE() << "a record was found";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, c.code);
        }
    }
}

TEST_F(Knowledge, ASubTheorysVariableHasNoRecordInTheRoot) {
    MathObj sub = AddSubTheory();
    DeclareVar("z", CLASS_VARIABLE, sub);
    MathObj row = AddStatement("z+1", sub);
    RebuildKnowledge(root());
    ClearCurrentTheory();
    SetTheoryImmature(root());
    try {
        (void)GetVarKnowledge(Left(row));
        ADD_FAILURE() << "a record was found";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, CantUsePredefinedError);
    }
    ClearCurrentTheory();
}

TEST_F(Knowledge, ANullVariableIsLoggedAndRefused) {
    test::expectAssertion("GVK_NotElement");
    try {
        (void)GetVarKnowledge(nullptr);
        ADD_FAILURE() << "a record was found";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, NoNameDeclError);
    }
}

struct WorkingCase {
    const char* name;
    const char* text;
    bool on;
    bool reRecord;
    int32_t code;
    bool inForce;
};

constexpr WorkingCase WORKING_CASES[] = {
    {"a definition", "x=3", true, true, 0, true},
    {"a bound", "x<3", true, true, 0, true},
    {"an order before an equation", "x^3=0", true, true, 0, true},
    {"the first error other than a wrong kind", "x=x", true, true, BadDefSymmetricError, false},
    {"nothing to record", "x+1", true, true, BadDefTypeError, false},
    {"taken out of force", "x=3", false, true, 0, false},
    {"taken out of force with its error unreported", "x+1", false, true, BadDefTypeError, false},
    {"brought into force as it stands", "x+1", true, false, 0, true},
};

TEST_F(Knowledge, SettingAStatementWorkingRecordsItAgain) {
    for (const WorkingCase& c : WORKING_CASES) {
        SCOPED_TRACE(c.name);
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        UndoReset();
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
        MathObj row = AddStatement(c.text);
        KnBuild(row);
        (void)SetInForce(row, !c.on);
        const size_t alertsBefore = alerts.entries().size();
        _knPending = false;
        EXPECT_EQ(SetStatementWorking(row, c.on, c.reRecord), c.code);
        EXPECT_EQ(IsInForce(row), c.inForce);
        EXPECT_TRUE(_knPending);
        const bool reported = c.on && c.code != 0;
        ASSERT_EQ(alerts.entries().size(), alertsBefore + (reported ? 1 : 0));
        if (reported) {
            EXPECT_EQ(alerts.entries().back().text, test::CodeText(c.code));
        }
    }
}

TEST_F(Knowledge, AStatementIsRecordedInItsOwnTheory) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    MathObj row = AddStatement("x=4", sub);
    KnBuild(row);
    SetTheoryImmature(root());
    EXPECT_EQ(SetStatementWorking(row, true, true), 0);
    EXPECT_EQ(_curTheory, root());
    EXPECT_EQ(DefinitionFrom(sub, Left(row)), "(i 4)");
    EXPECT_EQ(DefinitionFrom(root(), Left(row)), "none");
}

TEST_F(Knowledge, AFailedRecordingRestoresTheCurrentTheory) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    MathObj row = AddStatement("x^1=0", sub);
    KnBuild(row);
    SetTheoryImmature(root());
    try {
        (void)SetStatementWorking(row, true, true);
        ADD_FAILURE() << "an order of 1 was recorded";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadWorkingOrderError);
    }
    EXPECT_EQ(_curTheory, root());
    ClearCurrentTheory();
}

TEST_F(Knowledge, NotARowOfStatementsIsNeverRecorded) {
    MathObj sub = AddSubTheory();
    RebuildKnowledge(root());
    EXPECT_EQ(SetStatementWorking(sub, true, true), BadDefTypeError);
    ASSERT_FALSE(alerts.entries().empty());
    EXPECT_EQ(alerts.entries().back().text, test::CodeText(BadDefTypeError));
}

// Looks var up from theory, as reading a definition with lookups allowed does.
std::string GuessedDefinition(MathObj theory, MathObj var) {
    ClearCurrentTheory();
    SetTheoryImmature(theory);
    MathObj definition = GetVarDefinition(var, /*mayLookUp=*/true, /*tablesAsNull=*/false);
    ClearCurrentTheory();
    return definition != nullptr ? DumpObj(definition) : "none";
}

TEST_F(Knowledge, TheLatestStatementThatDefinesTheVariableIsGuessed) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("y", CLASS_VARIABLE, root());
    MathObj older = AddStatement("x=5");
    MathObj newer = AddStatement("x=6");
    MathObj bound = AddStatement("x<1");
    MathObj other = AddStatement("y=2");
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 1;
    EXPECT_EQ(GuessedDefinition(root(), Left(older)), "(i 6)");
    EXPECT_TRUE(IsInForce(newer));
    EXPECT_FALSE(IsInForce(older));
    EXPECT_FALSE(IsInForce(bound));
    EXPECT_FALSE(IsInForce(other));
}

TEST_F(Knowledge, AGuessLooksIntoTheParentTheory) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj outer = AddStatement("x=5");
    MathObj sub = AddSubTheory();
    MathObj use = AddStatement("x+1", sub);
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 1;
    EXPECT_EQ(GuessedDefinition(sub, Left(use)), "(i 5)");
    EXPECT_TRUE(IsInForce(outer));
}

// A guess from a nested theory reads only the rows above it: a group above every definition
// finds none, one between two finds the earlier.
TEST_F(Knowledge, AGuessFromANestedTheoryDoesNotReachBelowIt) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj before = AddSubTheory();
    MathObj five = AddStatement("x=5");
    MathObj between = AddSubTheory();
    MathObj six = AddStatement("x=6");
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 1;
    EXPECT_EQ(GuessedDefinition(before, Left(five)), "none");
    EXPECT_EQ(GuessedDefinition(between, Left(five)), "(i 5)");
    EXPECT_TRUE(IsInForce(five));
    EXPECT_FALSE(IsInForce(six));
}

TEST_F(Knowledge, AGuessThatRecursesWithoutEndIsPassedOver) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("f", CLASS_FUNCTION, root());
    MathObj older = AddStatement("x=5");
    MathObj endless = AddStatement("x=x+1");
    MathObj function = AddStatement("f(t)=f(t)+1");
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 1;
    EXPECT_EQ(GuessedDefinition(root(), Left(endless)), "(i 5)");
    EXPECT_TRUE(IsInForce(older));
    EXPECT_FALSE(IsInForce(endless));
    // With nothing else to guess, the function stays undefined.
    EXPECT_EQ(GuessedDefinition(root(), GetSubObj(Left(function), 0)), "none");
    EXPECT_FALSE(IsInForce(function));
}

TEST_F(Knowledge, AGuessPassesOverAStatementThatCannotBeRecorded) {
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj good = AddStatement("x^3=0");
    MathObj bad = AddStatement("x^1=0");
    RebuildKnowledge(root());
    notebook->settings.guessWorkingStatements = 1;
    ClearCurrentTheory();
    SetTheoryImmature(root());
    EXPECT_EQ(GetVarOrder(GetSubObj(Left(good), 0)), 3);
    ClearCurrentTheory();
    EXPECT_TRUE(IsInForce(good));
    EXPECT_FALSE(IsInForce(bad));
}

} // namespace
} // namespace qv
