#include "notebook/undo.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/seam.h"
#include "display/notebook_fonts.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/manip_fixture.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "support/assertion_expectations.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::DumpObj;

class Undo : public test::NotebookFixture {
protected:
    // A new record holding the cut of a declaration row, taken out as a cut takes a row out:
    // the names bound to it are freed first.
    void CutDeclaration(MathObj decl) {
        UndoReset();
        UndoSavePropDel(decl);
        CascadeRowChange(decl);
        DeleteSubObjs(root(), IndexInParent(decl), IndexInParent(decl) + 1);
    }
    // The binding pass the next idle time runs.
    static void IdleBinding() {
        _knPending = true;
        FlushKnowledgeLight();
    }
};

TEST_F(Undo, AlternatesBetweenOldAndNew) {
    MathObj row = AddStatement("1+2");
    UndoReset();
    UndoSave(row, 0);
    SetSubObj(row, 0, test::ReadExpr("3"));
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (i 1) (i 2))");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 3)");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (i 1) (i 2))");
}

// Two steps of one command, each starting with a reset, as a menu item's keys do: within
// joined steps Undo takes both back; a step that outdates the record (a whole refresh) leaves
// the command nothing to undo, its later steps included, and the scope's end lets the next
// command record again.
TEST_F(Undo, JoinedStepsMakeOneRecordUnlessAStepOutdatesIt) {
    MathObj row = AddStatement("1+2");
    const auto step = [row](const char* expr) {
        UndoReset();
        UndoSave(row, 0);
        SetSubObj(row, 0, test::ReadExpr(expr));
    };
    {
        const UndoStepsJoined joined;
        step("3");
        step("4");
    }
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (i 1) (i 2))");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 4)");

    {
        const UndoStepsJoined joined;
        step("5");
        UndoOutdated();
        step("6");
    }
    EXPECT_EQ(_undoCount, 0);
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 6)");

    step("7");
    step("8");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 7)");
}

TEST_F(Undo, UndoingARowInsertionRemovesItAndRedoPutsItBack) {
    MathObj row = NewBlankRowObj();
    AppendRow(row, root());
    UndoReset();
    UndoSavePropIns(row);
    DoUndo();
    EXPECT_EQ(SubObjCount(root()), ROOT_FIRST_ROW);
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 1);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW), row);
}

TEST_F(Undo, EntriesReplayInReverse) {
    AppendRow(NewBlankRowObj(), root());
    MathObj first = NewBlankRowObj();
    MathObj second = NewBlankRowObj();
    UndoReset();
    InsertSubObj(root(), ROOT_FIRST_ROW, first);
    UndoSavePropIns(first);
    // Recorded after the first insertion, so its index counts the first row.
    InsertSubObj(root(), ROOT_FIRST_ROW + 2, second);
    UndoSavePropIns(second);
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 1);
    EXPECT_NE(GetSubObj(root(), ROOT_FIRST_ROW), first);
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), ROOT_FIRST_ROW + 3);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW), first);
    EXPECT_EQ(GetSubObj(root(), ROOT_FIRST_ROW + 2), second);
}

TEST_F(Undo, OverflowIsReportedAndTheKeptEntriesReplay) {
    MathObj row = AddStatement("1");
    UndoReset();
    for (int32_t i = 0; i < UNDO_CAPACITY - 1; ++i) {
        UndoSave(row, 0);
    }
    EXPECT_EQ(_undoCount, UNDO_CAPACITY - 1);
    test::expectAssertion("UndoSaveOflow");
    UndoSave(row, 0);
    EXPECT_EQ(_undoCount, UNDO_OVERFLOWED);
    test::expectAssertion("UndoSaveOflow");
    UndoSave(row, 0);
    EXPECT_EQ(_undoCount, UNDO_OVERFLOWED);
    SetSubObj(row, 0, test::ReadExpr("2"));
    DoUndo();
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(TooManyUndosError));
    EXPECT_EQ(DumpObj(Expr(row)), "(i 1)");
}

// Escape while a copy is saved stops the command that saves it; what the command recorded
// before stays, so that its earlier changes can still be undone.
TEST_F(Undo, AnInterruptionWhileSavingReachesTheCommandAndKeepsTheRecord) {
    MathObj first = AddStatement("1");
    std::string large = "a";
    for (int32_t i = 1; i < 3 * ABORT_POLL_PERIOD; ++i) {
        large += "+a";
    }
    MathObj second = AddStatement(large);
    UndoReset();
    UndoSave(first, 0);
    SetSubObj(first, 0, test::ReadExpr("2"));
    {
        test::EscapeHeld escape;
        ScopedSeam<KeyEventSource> installed(escape);
        EXPECT_EQ(test::ThrownCode([&] { UndoSave(second, 0); }), oUserInterruptError);
    }
    EXPECT_EQ(_undoCount, 1);
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(first)), "(i 1)");
}

TEST_F(Undo, UndoInAnotherNotebookDoesNothing) {
    MathObj row = AddStatement("1");
    UndoReset();
    UndoSave(row, 0);
    SetSubObj(row, 0, test::ReadExpr("2"));
    Notebook other;
    other.makeCurrent();
    DoUndo();
    notebook->makeCurrent();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 2)");
    EXPECT_EQ(_undoOwner, notebook.get());
}

// The knowledge built for a notebook just opened is no change of a command: while recording
// is paused nothing is recorded, whichever notebook the rebuild binds, and Undo still takes
// back the command before it, and only that.
TEST_F(Undo, WhilePausedNothingIsRecordedAndTheRecordStaysAsItWas) {
    MathObj row = AddStatement("1");
    UndoReset();
    UndoSave(row, 0);
    SetSubObj(row, 0, test::ReadExpr("2"));
    {
        const UndoRecordingPaused paused;
        auto opened = std::make_unique<Notebook>();
        opened->makeCurrent();
        MathObj other = AddStatement("a+b", opened->root);
        UndoSave(other, 0);
        UndoSavePropIns(other);
        UndoSavePropDel(other);
        RebuildKnowledgeFully(opened->root);
        EXPECT_EQ(_undoCount, 1);
        EXPECT_EQ(_undoOwner, notebook.get());
        notebook->makeCurrent();
    }
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 1)");
    // Recording goes on once the pause is over.
    UndoReset();
    UndoSave(row, 0);
    EXPECT_EQ(_undoCount, 1);
}

TEST_F(Undo, ADestroyedNotebookTakesItsRecordAndSettingsWithIt) {
    auto other = std::make_unique<Notebook>();
    other->makeCurrent();
    MathObj row = AddStatement("1", other->root);
    UndoReset();
    UndoSave(row, 0);
    (void)SetNotebookFonts(&other->settings);
    ASSERT_EQ(_undoOwner, other.get());
    other.reset();
    EXPECT_EQ(_undoOwner, nullptr);
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(_curSettingsRec, nullptr);
    EXPECT_EQ(CurrentNotebook(), nullptr);
    EXPECT_EQ(CurrentTheoryRoot(), nullptr);
    notebook->makeCurrent();
}

TEST_F(Undo, EntriesOfANotebookGoWithItEvenWhenAnotherOwnsTheRecord) {
    auto other = std::make_unique<Notebook>();
    other->makeCurrent();
    MathObj theirs = AddStatement("1", other->root);
    UndoReset();
    UndoSave(theirs, 0);
    notebook->makeCurrent();
    MathObj mine = AddStatement("2");
    test::expectAssertion("UndoSaveNB");
    UndoSave(mine, 0);
    ASSERT_EQ(_undoOwner, notebook.get());
    ASSERT_EQ(_undoCount, 2);
    other.reset();
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(_undoOwner, nullptr);
}

// The first item of a conclusion's contingency list, or null.
MathObj FirstSource(MathObj conclusion) {
    const ObjHandle* list = ContingListOf(conclusion);
    return ContingCount(list) > 0 ? ContingItem(list, 0) : nullptr;
}

TEST_F(Undo, UndoingAChangeOfAWholeRowKeepsItsConclusionsOnTheRestoredRow) {
    MathObj source = AddStatement("y=5");
    MathObj conclusion = AddStatement("y=5");
    txconc(conclusion, source);
    UndoReset();
    UndoSave(root(), IndexInParent(source));
    SetSubObj(source, 0, test::ReadExpr("y=7"));
    DoUndo();
    // The row put back stands just above its conclusion.
    MathObj restored = GetSubObj(root(), IndexInParent(conclusion) - 1);
    ASSERT_NE(restored, source);
    ASSERT_EQ(ObjType(restored), 'A');
    EXPECT_EQ(FirstSource(conclusion), restored);
    // The next command frees the row taken out; the conclusion must not lead to it.
    UndoReset();
    EXPECT_EQ(DumpObj(Expr(GetListItem(conclusion, 0))), DumpObj(Expr(conclusion)));
    EXPECT_EQ(ObjType(conclusion), 'C');
}

TEST_F(Undo, UndoingARowInsertionBreaksTheConclusionsDrawnFromIt) {
    MathObj source = AddStatement("y=5");
    MathObj conclusion = AddStatement("y=5");
    txconc(conclusion, source);
    UndoReset();
    UndoSavePropIns(source);
    DoUndo();
    EXPECT_EQ(ObjType(conclusion), 'A');
    EXPECT_EQ(ContingListOf(conclusion), nullptr);
}

TEST_F(Undo, UndoingADeclarationsInsertionLeavesNoVariableBoundToIt) {
    MathObj outer = DeclareVar("x", CLASS_VARIABLE, root());
    MathObj sub = AddSubTheory();
    MathObj row = AddStatement("x+1", sub);
    UndoReset();
    MathObj inner = DeclareVar("x", CLASS_VARIABLE, sub);
    UndoSavePropIns(inner);
    RebuildKnowledge(root());
    MathObj x = GetSubObj(Expr(row), 0);
    ASSERT_EQ(ObjType(x), 'v');
    ASSERT_EQ(getvardef(x), inner);
    DoUndo();
    x = GetSubObj(Expr(row), 0);
    ASSERT_EQ(ObjType(x), 'v');
    EXPECT_EQ(getvardef(x), outer);
    UndoReset();
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (v x) (i 1))");
}

// A variable whose declaration has lost its name stays bound in the record, as it has no name
// to turn into. When the same command deleted that declaration, Undo puts back a copy of the
// declaration row and the variable must not lead to the freed one.
TEST_F(Undo, AVariableKeptBoundToADeletedDeclarationComesBackAsAPlaceholder) {
    MathObj decl = DeclareVar("a", CLASS_VARIABLE, root());
    MathObj row = AddStatement("a+1");
    RebuildKnowledge(root());
    SetSubObj(decl, 0, NewPlaceholderObj());
    ASSERT_EQ(getvardef(GetSubObj(Expr(row), 0)), decl);
    UndoReset();
    UndoSave(row, 0);
    SetSubObj(row, 0, test::ReadExpr("2"));
    UndoSavePropDel(decl);
    DeleteSubObjs(root(), IndexInParent(decl), IndexInParent(decl) + 1);
    DoUndo();
    EXPECT_EQ(ObjType(GetSubObj(root(), ROOT_FIRST_ROW)), OBJ_DECLARATION);
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (?) (i 1))");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(i 2)");
}

// The names these rows use are declared beforehand: Undo's rebuild declares none of them.
void DeclareVariables(MathObj root, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        (void)DeclareVar(name, CLASS_VARIABLE, root);
    }
}

TEST_F(Undo, AWidenedEntryRestoresTheWholeObject) {
    DeclareVariables(root(), {"a", "b", "c", "q"});
    MathObj row = AddStatement("a*b*c");
    MathObj product = Expr(row);
    UndoReset();
    UndoSave(product, 1);
    SetSubObj(product, 1, test::ReadExpr("z"));
    UndoRefreshSaved(product);
    ASSERT_EQ(_undoEntries[0].parent, row);
    SetSubObj(row, 0, test::ReadExpr("q"));
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(* (v a) (v b) (v c))");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(v q)");
}

TEST_F(Undo, WideningAfterTheObjectLostTheSavedPlaceKeepsItAsItIs) {
    DeclareVariables(root(), {"a", "b", "c", "q"});
    MathObj row = AddStatement("a*b*c");
    MathObj product = Expr(row);
    UndoReset();
    UndoSave(product, 2);
    DeleteSubObjs(product, 1, 3);
    UndoRefreshSaved(product);
    ASSERT_EQ(_undoEntries[0].parent, row);
    SetSubObj(row, 0, test::ReadExpr("q"));
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(* (v a))");
}

TEST_F(Undo, UndoingAGroupLeavesNoConclusionOnTheRowsItTakesOut) {
    MathObj source = AddStatement("y=5");
    MathObj conclusion = AddStatement("y=5");
    txconc(conclusion, source);
    SelectObj(source, SEL_WHOLE);
    GroupIntoSubTheory();
    ASSERT_EQ(FirstSource(conclusion), source);
    ASSERT_NE(ParentOf(source), root());
    DoUndo();
    // The row taken out with the group goes with the record; nothing may lead to it.
    UndoReset();
    const ObjHandle* list = ContingListOf(conclusion);
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        MathObj item = ContingItem(list, i);
        EXPECT_EQ(ParentOf(item), root());
    }
}

// A change recorded for a whole group (or graph), or for its whole row: the copy Undo puts
// back holds the rows of the group as they were, and the conclusions among them are drawn
// from the copy's rows, not from the rows taken out with the group the change left.
TEST_F(Undo, AGroupPutBackKeepsItsConclusionsOnItsOwnRows) {
    DeclareVariables(root(), {"y"});
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the group's whole row" : "a row in the group");
        MathObj group = AddSubTheory();
        MathObj source = AddStatement("y=5", group);
        MathObj conclusion = AddStatement("y=5", group);
        txconc(conclusion, source);
        UndoReset();
        if (whole) {
            UndoSave(root(), IndexInParent(group));
        } else {
            UndoSave(group, IndexInParent(source));
            UndoRefreshSaved(group);
        }
        SetSubObj(source, 0, test::ReadExpr("y=7"));
        const int32_t fromEnd = SubObjCount(root()) - IndexInParent(group);
        DoUndo();
        // Counted from the end: rows above the group do not move it.
        MathObj restored = GetSubObj(root(), SubObjCount(root()) - fromEnd);
        ASSERT_TRUE(IsTheoryObj(restored));
        ASSERT_NE(restored, group);
        const int32_t first = FirstProp(restored);
        MathObj restoredConclusion = GetSubObj(restored, first + 1);
        ASSERT_EQ(ObjType(restoredConclusion), OBJ_CONCLUSION);
        EXPECT_EQ(FirstSource(restoredConclusion), GetSubObj(restored, first));
        EXPECT_EQ(DumpObj(Expr(GetSubObj(restored, first))), "(= (v y) (i 5))");
    }
}

// A conclusion drawn from a source that holds a placeholder is not derived again, so only
// Undo can give back the mark the command's change of the source put on it: up to date
// before the change, out of date after it, whatever the replay's own change of the source
// marks. Undo may put back a copy of the conclusion: it is looked up by its place.
TEST_F(Undo, UndoGivesBackTheOutOfDateMarkOfTheConclusionsTheCommandMarked) {
    MathObj source = AddStatement("y=x+?");
    MathObj conclusion = AddStatement("y=x+?");
    txconc(conclusion, source);
    const int32_t at = IndexInParent(conclusion);
    ASSERT_FALSE(IsOutOfDate(conclusion));
    UndoReset();
    UndoSave(source, 0);
    SetSubObj(source, 0, test::ReadExpr("y=2*x+?"));
    NoteObjChanged(source);
    ASSERT_TRUE(IsOutOfDate(conclusion));
    for (const bool marked : {false, true, false}) {
        DoUndo();
        EXPECT_EQ(IsOutOfDate(GetSubObj(root(), at)), marked);
    }
}

// A key on a number of a source row turns it into its typed text first, recorded so that Undo
// gives the number back, and a key that edits nothing more (a function key, Tab) ends the
// command there: no value changed, so nothing outdated the conclusion drawn from the row, and
// neither Undo nor Redo of the retyping may. Also when the text was read as its number again
// before Undo. A number typed over still outdates it (the test above).
TEST_F(Undo, ANumberRetypedAsItsTextLeavesTheConclusionsOfItsRowUpToDate) {
    for (const bool readBack : {false, true}) {
        SCOPED_TRACE(readBack ? "read back" : "as typed text");
        MathObj source = AddStatement("y=2*x+?");
        MathObj conclusion = AddStatement("y=2*x+?");
        txconc(conclusion, source);
        MathObj product = GetSubObj(GetSubObj(Expr(source), 1), 0);
        ASSERT_EQ(ObjType(GetSubObj(product, 0)), OBJ_INT);
        const std::string sum = DumpObj(GetSubObj(Expr(source), 1));
        UndoReset();
        UndoSave(product, 0);
        IntToNumText(GetSubObj(product, 0));
        if (readBack) {
            (void)ConvertNumText(GetSubObj(product, 0));
        }
        ASSERT_FALSE(IsOutOfDate(conclusion));
        for (int32_t replay = 0; replay < 3; ++replay) {
            DoUndo();
            EXPECT_FALSE(IsOutOfDate(conclusion)) << "replay " << replay;
            EXPECT_EQ(DumpObj(GetSubObj(Expr(source), 1)), sum);
        }
    }
}

// A conclusion derived again after the command, outside the record: Undo gives back the
// conclusion as it was before the command, up to date with the source given back, and Redo
// the one derived again.
TEST_F(Undo, AConclusionDerivedAgainSinceTheCommandComesBackAsBeforeIt) {
    MathObj source = AddStatement("y=x+?");
    MathObj conclusion = AddStatement("y=x+?");
    txconc(conclusion, source);
    const int32_t at = IndexInParent(conclusion);
    const std::string before = DumpObj(Expr(conclusion));
    UndoReset();
    UndoSave(source, 0);
    SetSubObj(source, 0, test::ReadExpr("y=2*x"));
    NoteObjChanged(source);
    ASSERT_TRUE(IsOutOfDate(conclusion));
    // As the derivation the mark queued does it.
    SetSubObj(conclusion, 0, test::ReadExpr("y=2*x"));
    StatementFields(conclusion).flags &= static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
    const std::string derived = DumpObj(Expr(conclusion));
    ASSERT_NE(before, derived);
    for (const std::string* expected : {&before, &derived}) {
        DoUndo();
        MathObj now = GetSubObj(root(), at);
        EXPECT_EQ(DumpObj(Expr(now)), *expected);
        EXPECT_FALSE(IsOutOfDate(now)) << *expected;
    }
}

// A declaration renamed to the name a source row spells: the rebuild binds the name there,
// which outdates no conclusion drawn from the row, and neither do Undo and Redo of the binding.
TEST_F(Undo, ANameBoundByARenameLeavesTheConclusionsOfItsRowUpToDate) {
    (void)DeclareVar("y", CLASS_VARIABLE, root());
    MathObj decl = DeclareVar("b", CLASS_VARIABLE, root());
    MathObj source = AddStatement("y=a+?");
    MathObj conclusion = AddStatement("y=a+?");
    txconc(conclusion, source);
    RebuildKnowledgeAskingNothing(root());
    const std::string free = DumpObj(Expr(source));
    ASSERT_FALSE(IsOutOfDate(conclusion));
    UndoReset();
    UndoSave(decl, 0);
    SetSubObj(decl, 0, NewNameObj("a"));
    RebuildKnowledgeAskingNothing(root());
    const std::string bound = DumpObj(Expr(source));
    ASSERT_NE(free, bound);
    ASSERT_FALSE(IsOutOfDate(conclusion));
    for (const std::string* expected : {&free, &bound, &free}) {
        DoUndo();
        EXPECT_EQ(DumpObj(Expr(source)), *expected);
        EXPECT_FALSE(IsOutOfDate(conclusion)) << *expected;
    }
}

// A declaration row saved whole and renamed: Undo puts the saved copy in its place, and every
// use of the name follows the declaration now in the tree, on Undo and on Redo alike, never
// the row the record took out (which it frees).
TEST_F(Undo, TheUsesOfADeclarationSwappedByUndoFollowTheRowInTheTree) {
    MathObj decl = DeclareVar("x", CLASS_VARIABLE, root());
    (void)DeclareVar("y", CLASS_VARIABLE, root());
    MathObj source = AddStatement("y=x^2");
    RebuildKnowledgeAskingNothing(root());
    const int32_t at = IndexInParent(decl);
    const auto useOfX = [source] {
        MathObj found = nullptr;
        ForEachObj(source, [&found](MathObj o) {
            found = found == nullptr && ObjType(o) == OBJ_VAR && DeclName(getvardef(o)) != "y"
                        ? o
                        : found;
        });
        return found;
    };
    ASSERT_NE(useOfX(), nullptr);
    UndoReset();
    UndoSave(root(), at);
    SetSubObj(decl, 0, NewNameObj("w"));
    for (const char* expected : {"x", "w", "x"}) {
        DoUndo();
        MathObj inTree = GetSubObj(root(), at);
        ASSERT_EQ(ObjType(inTree), OBJ_DECLARATION);
        EXPECT_EQ(DeclName(inTree), expected);
        MathObj use = useOfX();
        ASSERT_NE(use, nullptr) << expected;
        EXPECT_EQ(getvardef(use), inTree) << expected;
    }
}

// A command saves a row's expression, then a part inside it, and then replaces the expression
// whole, which frees the part's parent. The first entry gives back all of it: Undo gives back
// the row as before and Redo as after, and no entry acts on the freed part.
TEST_F(Undo, APlaceInsideAnExpressionSavedBeforeIsGivenBackWithIt) {
    MathObj row = AddStatement("y=a+b");
    const std::string before = DumpObj(Expr(row));
    UndoReset();
    UndoSave(row, 0);
    MathObj relation = Expr(row);
    UndoSave(relation, 0);
    SetSubObj(relation, 0, NewNameObj("z"));
    SetSubObj(row, 0, test::ReadExpr("w=1"));
    const std::string after = DumpObj(Expr(row));
    for (const std::string* expected : {&before, &after, &before}) {
        DoUndo();
        EXPECT_EQ(DumpObj(Expr(row)), *expected);
    }
}

// Undo and Redo give back exactly the rows recorded: the knowledge rebuilt after each replay
// asks no question about a name nobody declared and adds no row for it; the first command
// that reads knowledge afterwards asks about it.
TEST_F(Undo, TheRebuildAfterAReplayAsksNothingAndTheNextReadingOfKnowledgeAsks) {
    MathObj row = AddStatement("1");
    UndoReset();
    UndoSave(root(), IndexInParent(row));
    SetSubObj(row, 0, test::ReadExpr("2"));
    MathObj other = AddStatement("a");
    const auto rows = [this] {
        std::vector<std::string> dumped;
        for (int32_t i = ROOT_FIRST_ROW; i < SubObjCount(root()); ++i) {
            MathObj r = GetSubObj(root(), i);
            dumped.push_back(ObjType(r) == 'V' ? "V" : DumpObj(Expr(r)));
        }
        return dumped;
    };
    const int32_t asked = DeclarationQuestionsAsked();
    DoUndo();
    EXPECT_EQ(rows(), (std::vector<std::string>{"(i 1)", "(' \"a\")"}));
    DoUndo();
    EXPECT_EQ(rows(), (std::vector<std::string>{"(i 2)", "(' \"a\")"}));
    EXPECT_EQ(GetSubObj(root(), SubObjCount(root()) - 1), other);
    EXPECT_EQ(DeclarationQuestionsAsked(), asked);
    FlushKnowledge();
    EXPECT_EQ(DeclarationQuestionsAsked(), asked + 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"V", "(i 2)", "(v a)"}));
}

// A command read x and guessed x = 5 into force; Undo took it out again. A graph drawn after
// the Undo reads x once more: the notebook stays as Undo gave it back, x without a value, until
// the next command reads x and brings the row into force as a change of its own.
TEST_F(Undo, AReadingAfterAnUndoBringsNoRowIntoForceTillTheNextCommand) {
    notebook->settings.guessWorkingStatements = 1;
    (void)DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("x=5");
    RebuildKnowledge(root());
    const auto read = [row] {
        ClearCurrentTheory();
        return GetVarDefinition(GetSubObj(Expr(row), 0), /*mayLookUp=*/true, false) != nullptr;
    };
    UndoReset();
    ASSERT_TRUE(read());
    ASSERT_TRUE(IsInForce(row));
    DoUndo();
    EXPECT_FALSE(IsInForce(row));
    EXPECT_FALSE(read());
    EXPECT_FALSE(IsInForce(row));
    DoUndo();
    EXPECT_TRUE(IsInForce(row));
    DoUndo();
    EXPECT_FALSE(IsInForce(row));
    UndoReset();
    EXPECT_TRUE(read());
    EXPECT_TRUE(IsInForce(row));
    DoUndo();
    EXPECT_FALSE(IsInForce(row));
}

// The declaration of a function still applied, cut, then Undo and Undo again: the redo leaves
// the function undeclared, and neither its rebuild nor the next idle binding turns the
// application into a product; the next reading of knowledge asks about the name, and
// declared a function again it stays applied.
TEST_F(Undo, RedoOfACutFunctionDeclarationKeepsItsApplications) {
    MathObj decl = DeclareVar("g", CLASS_FUNCTION, root());
    (void)DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("g(x)");
    RebuildKnowledge(root());
    ASSERT_EQ(DumpObj(Expr(row)), "(; (v g) (v x))");
    CutDeclaration(decl);
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v g) (v x))");
    const int32_t asked = DeclarationQuestionsAsked();
    DoUndo();
    FlushKnowledgeLight();
    EXPECT_EQ(DumpObj(Expr(row)), "(; (' \"g\") (v x))");
    EXPECT_EQ(DeclarationQuestionsAsked(), asked);
    // The next reading of knowledge asks about g.
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_5);
    FlushKnowledge();
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v g) (v x))");
}

// The command gave a declaration whose name was a number a name and added two rows; Undo puts
// the number back, so the knowledge rebuilt after the replay fails. The record stands the
// other way round all the same: Undo again redoes the command, rows and name, in order.
TEST_F(Undo, RedoAfterAnUndoWhoseRebuildFailedGoesForwards) {
    MathObj decl = DeclareVar("a", CLASS_VARIABLE, root());
    SetSubObj(decl, 0, NewIntObj(3));
    const int32_t rows = SubObjCount(root());
    UndoReset();
    MathObj first = AddStatement("1");
    UndoSavePropIns(first);
    MathObj second = AddStatement("2");
    UndoSavePropIns(second);
    UndoSave(decl, 0);
    SetSubObj(decl, 0, NewNameObj("b"));
    EXPECT_EQ(test::ThrownCode([] { DoUndo(); }), BadNameError);
    EXPECT_EQ(SubObjCount(root()), rows);
    EXPECT_EQ(DumpObj(GetSubObj(decl, 0)), "(i 3)");
    DoUndo();
    ASSERT_EQ(SubObjCount(root()), rows + 2);
    EXPECT_EQ(DumpObj(Expr(GetSubObj(root(), rows))), "(i 1)");
    EXPECT_EQ(DumpObj(Expr(GetSubObj(root(), rows + 1))), "(i 2)");
    EXPECT_EQ(DeclName(decl), "b");
}

// The declaration of a function still applied, deleted; the next idle binding finds g free and
// undoes its application (g(x) becomes the product g*x). That belongs to the deletion: Undo
// gives back the declaration and the application, Undo again the deletion and the product.
TEST_F(Undo, TheApplicationsADeletedFunctionDeclarationUndoesAreRecorded) {
    MathObj decl = DeclareVar("g", CLASS_FUNCTION, root());
    (void)DeclareVar("x", CLASS_VARIABLE, root());
    MathObj row = AddStatement("g(x)");
    RebuildKnowledge(root());
    CutDeclaration(decl);
    IdleBinding();
    ASSERT_EQ(DumpObj(Expr(row)), "(* (' \"g\") (v x))");
    DoUndo();
    EXPECT_EQ(DumpObj(Expr(row)), "(; (v g) (v x))");
    DoUndo();
    FlushKnowledgeLight();
    EXPECT_EQ(DumpObj(Expr(row)), "(* (' \"g\") (v x))");
}

// A function's name cut from its application leaves the hole ?(2) for another name, and no
// pass has bound it yet. Undo gives g(2) back, Undo again the hole with its argument: the
// knowledge Undo rebuilds leaves the application as the record gave it back (taken apart, no
// Undo could give it back). The first pass once a command has started takes it apart.
TEST_F(Undo, RedoOfAFunctionNameCutGivesBackTheHoleWithItsArgument) {
    (void)DeclareVar("g", CLASS_FUNCTION, root());
    MathObj row = AddStatement("g(2)");
    RebuildKnowledge(root());
    ASSERT_EQ(DumpObj(Expr(row)), "(; (v g) (i 2))");
    UndoReset();
    UndoSave(Expr(row), 0);
    SetSubObj(Expr(row), 0, NewPlaceholderObj());
    for (const char* expected : {"(; (v g) (i 2))", "(; (?) (i 2))"}) {
        DoUndo();
        EXPECT_EQ(DumpObj(Expr(row)), expected);
    }
    UndoReset();
    IdleBinding();
    EXPECT_EQ(DumpObj(Expr(row)), "(* (?) (i 2))");
}

// The declaration of a function cut while a conclusion is drawn from a row applying it: the
// next pass finds g free and takes both applications apart (g(2) becomes g*2), which outdates
// no conclusion. Nor do Undo and Undo again of what the pass did: the conclusion is not
// derived again, and stays the row the record's entries act on.
TEST_F(Undo, ApplicationsAPassTookApartComeAndGoWithoutOutdatingTheirConclusion) {
    MathObj decl = DeclareVar("g", CLASS_FUNCTION, root());
    MathObj source = AddStatement("g(2)");
    MathObj conclusion = AddStatement("g(2)=2");
    txconc(conclusion, source);
    RebuildKnowledge(root());
    CutDeclaration(decl);
    IdleBinding();
    const std::string cut = DumpObj(Expr(source)) + " " + DumpObj(Expr(conclusion));
    ASSERT_EQ(cut, "(* (' \"g\") (i 2)) (= (* (' \"g\") (i 2)) (i 2))");
    ASSERT_FALSE(IsOutOfDate(conclusion));
    const std::string before = "(; (v g) (i 2)) (= (; (v g) (i 2)) (i 2))";
    for (const std::string& expected : {before, cut}) {
        DoUndo();
        EXPECT_EQ(DumpObj(Expr(source)) + " " + DumpObj(Expr(conclusion)), expected);
        EXPECT_FALSE(IsOutOfDate(conclusion)) << expected;
    }
}

class UndoOfADerivation : public test::ManipFixture {};

// A conclusion left out of date before a command began (by an edit of its source with
// derivation off, as by Redo's marks) and derived while the command's record is open: its
// derivation is part of that command, so Undo gives it back as it stood before, out of date
// with no error, and Redo as derived, up to date with the error the derivation found if any.
TEST_F(UndoOfADerivation, GivesBackTheMarkTheConclusionHadBeforeTheCommand) {
    // The test's step keeps the part it remembers: the derivation gives the source's
    // expression, or, with too many terms for the part to be found again, an error.
    struct Case {
        const char* edit;
        int32_t error;
    };
    for (const Case c :
         {Case{"y=1+1", 0},
          Case{"y=a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+z+aa+ab+ac+ad+ae+af+ag+ah+ai+"
               "aj+ak+al+am+an+ao",
               ReManipSelectionError}}) {
        SCOPED_TRACE(c.edit);
        Clear();
        notebook->settings.autoReCompute = 0;
        notebook->settings.immediateRecalc = 0;
        MathObj source = AddStatement("y=2+3");
        MathObj conclusion = Derive(source, {1, 1});
        ASSERT_EQ(Text(conclusion), "y=2+5");
        Edit(source, c.edit);
        ASSERT_TRUE(IsOutOfDate(conclusion));
        MathObj other = AddStatement("z=1");
        UndoReset();
        UndoSave(other, 0);
        SetSubObj(other, 0, test::ReadExpr("z=2"));
        RunReComputeQueue();
        (void)IdleUntilQuiet();
        ASSERT_FALSE(IsOutOfDate(conclusion));
        ASSERT_EQ(Text(conclusion), c.edit);
        ASSERT_EQ(StatementFields(conclusion).error, c.error);
        for (const bool undone : {true, false, true}) {
            DoUndo();
            EXPECT_EQ(Text(other), undone ? "z=1" : "z=2");
            EXPECT_EQ(Text(conclusion), undone ? "y=2+5" : c.edit);
            EXPECT_EQ(IsOutOfDate(conclusion), undone);
            EXPECT_EQ(StatementFields(conclusion).error, undone ? 0 : c.error);
        }
    }
}

// A row a command brings into force whose definition then fails is taken out of force again
// within that change (the flag recorded as it stood in between), and the change ends with the
// row as it was: nothing is left for Undo, which must not put the row in force. A change that
// does end in force is one entry, Undo and Redo taking it back and forth.
TEST_F(Undo, AFlagChangedAndChangedBackWithinOneChangeLeavesNothingToUndo) {
    MathObj row = AddStatement("y=2");
    for (const bool stays : {false, true}) {
        SCOPED_TRACE(stays ? "stays in force" : "taken out again");
        (void)SetInForce(row, false);
        UndoReset();
        const int32_t at = UndoLength();
        (void)SetInForceFlag(row, true);
        // As a failed definition takes it out, inside the change that brought it in.
        const int32_t inner = UndoLength();
        UndoSaveInForce(row, SetInForceFlag(row, stays), inner);
        UndoSaveInForce(row, false, at);
        ASSERT_EQ(IsInForce(row), stays);
        EXPECT_EQ(_undoCount, stays ? 1 : 0);
        for (const bool inForce : {false, stays, false}) {
            DoUndo();
            EXPECT_EQ(IsInForce(row), inForce);
        }
    }
}

} // namespace
} // namespace qv
