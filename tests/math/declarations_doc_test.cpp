/*
 * Checks how names turn into variables. A name is looked up from its own theory outwards and bound
 * to the declaration found there; when there is none, a dialog can ask for one, and its answer
 * becomes a new declaration row. Scripted answers stand in for the dialogs and are set up before
 * the call that asks. Names in statement rows are bound when the knowledge is rebuilt or flushed,
 * so the tests do that before they look at a row. The other tests cover comparison, independence,
 * generated names and the marks at the end of a name.
 */
#include "math/declarations.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "math/engine_settings.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ReadExpr;

class Declarations : public test::NotebookFixture {};

enum class Where : uint8_t { ROOT, SUB };
// The declaration a name is expected to reach; NOTHING means it stays a plain name.
enum class Binds : uint8_t { ROOT_DECL, SUB_DECL, NOTHING };

struct BindCase {
    const char* name;
    const char* text;
    Where where;
    Binds binds;
};

constexpr BindCase BIND_CASES[] = {
    {"the sub-theory's declaration shadows the root's", "x", Where::SUB, Binds::SUB_DECL},
    {"outside the sub-theory the root's holds", "x", Where::ROOT, Binds::ROOT_DECL},
    {"a root name is seen from the sub-theory", "y", Where::SUB, Binds::ROOT_DECL},
    {"a sub-theory name is not seen from the root", "z", Where::ROOT, Binds::NOTHING},
    {"an undeclared name stays a name", "w", Where::SUB, Binds::NOTHING},
};

TEST_F(Declarations, NamesBindFromTheirTheoryOutwards) {
    // x is declared in both theories, y only in the root and z only in the sub-theory. That gives
    // one name for shadowing, one for the lookup outwards and one that must not be seen from
    // outside.
    MathObj sub = AddSubTheory();
    MathObj rootX = DeclareVar("x", CLASS_VARIABLE, root());
    MathObj rootY = DeclareVar("y", CLASS_VARIABLE, root());
    MathObj subX = DeclareVar("x", CLASS_VARIABLE, sub);
    MathObj subZ = DeclareVar("z", CLASS_VARIABLE, sub);
    for (const BindCase& c : BIND_CASES) {
        SCOPED_TRACE(c.name);
        MathObj row =
            AddStatement(std::string(c.text) + "=1", c.where == Where::SUB ? sub : root());
        MathObj name = GetSubObj(Expr(row), 0);
        // The name object is changed in place and its type afterwards is returned, which is why
        // getvardef can read the declaration from the same object further down.
        const char type = BindName(name);
        if (c.binds == Binds::NOTHING) {
            EXPECT_EQ(type, '\'');
            continue;
        }
        ASSERT_EQ(type, 'v');
        // The first letter is enough to pick the declaration: apart from x, the sub-theory
        // declares only z and the root only y.
        MathObj expected = c.binds == Binds::SUB_DECL ? (c.text[0] == 'x' ? subX : subZ)
                                                      : (c.text[0] == 'x' ? rootX : rootY);
        EXPECT_EQ(getvardef(name), expected);
    }
}

TEST_F(Declarations, ADeclarationsOwnNameNeverBinds) {
    MathObj sub = AddSubTheory();
    MathObj rootX = DeclareVar("x", CLASS_VARIABLE, root());
    MathObj subX = DeclareVar("x", CLASS_VARIABLE, sub);
    // This name stays a name although the root declares an x too, so neither its own declaration
    // nor an outer one takes it.
    EXPECT_EQ(BindName(GetSubObj(subX, 0)), '\'');
    EXPECT_EQ(BindName(GetSubObj(rootX, 0)), '\'');
    EXPECT_EQ(FindDecl(sub, "x"), subX);
    EXPECT_EQ(FindDecl(root(), "x"), rootX);
    EXPECT_EQ(FindDecl(sub, "q"), nullptr);
}

TEST_F(Declarations, ComparingANameBindsIt) {
    DeclareVar("x", CLASS_VARIABLE, root());
    test::ObjPtr a = test::ReadOwned("x");
    test::ObjPtr b = test::ReadOwned("x");
    // Comparing can change its operands: both are plain names when read and variables bound to x
    // afterwards.
    EXPECT_TRUE(SameObj(a.get(), b.get()));
    EXPECT_EQ(ObjType(a.get()), 'v');
    EXPECT_EQ(ObjType(b.get()), 'v');
    EXPECT_EQ(DumpObj(a.get()), "(v x)");
}

struct DeclPairCase {
    const char* name;
    bool sameTheory;
    int32_t kindB;
    // With 0 the declaration keeps the behaviour DeclareVar gave it.
    int32_t codeB;
    bool same;
};

constexpr DeclPairCase DECL_PAIR_CASES[] = {
    {"two declarations of one theory differ even when alike", true, CLASS_VARIABLE, 0, false},
    {"alike declarations of two theories are equal", false, CLASS_VARIABLE, 0, true},
    {"another class makes them differ", false, CLASS_CONSTANT, 0, false},
    {"another behaviour makes them differ", false, CLASS_VARIABLE, IMAGINARY_UNIT_CODE, false},
};

TEST_F(Declarations, VariablesOfDeclarationsCompareByTheirDeclarations) {
    for (const DeclPairCase& c : DECL_PAIR_CASES) {
        SCOPED_TRACE(c.name);
        // Each case works in new sub-theories, so an x declared for an earlier case does not share
        // a theory with this pair.
        MathObj sub = AddSubTheory();
        MathObj a = DeclareVar("x", CLASS_VARIABLE, sub);
        MathObj b = DeclareVar("x", c.kindB, c.sameTheory ? sub : AddSubTheory());
        if (c.codeB != 0) {
            DeclFields(b).symbolField = RowPopupField{BehaviorMenu, c.codeB, c.codeB};
        }
        test::ObjPtr va(NewVarObj(a));
        test::ObjPtr vb(NewVarObj(b));
        // SameObj and EquivObj must give the same answer here, since equivalence has nothing
        // beyond the two declarations to go by.
        EXPECT_EQ(SameObj(va.get(), vb.get()), c.same);
        EXPECT_EQ(EquivObj(va.get(), vb.get()), c.same);
    }
}

TEST_F(Declarations, VariablesTurnBackIntoNames) {
    DeclareVar("abc", CLASS_VARIABLE, root());
    test::ObjPtr e = test::ReadOwned("abc+2*abc");
    // The two passes undo each other on this tree: KnBuild binds both names in place and
    // VarsToNames turns them back, while the sum, the product and the 2 stay as they are.
    KnBuild(e.get());
    EXPECT_EQ(DumpObj(e.get()), "(+ (v abc) (* (i 2) (v abc)))");
    VarsToNames(e.get());
    EXPECT_EQ(DumpObj(e.get()), "(+ (' \"abc\") (* (i 2) (' \"abc\")))");
}

TEST_F(Declarations, IndependenceOfVariables) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("y", CLASS_VARIABLE, root());
    DeclareVar("u", CLASS_VARIABLE, root());
    DeclareSpecialVar("d", DIFFERENTIAL_CODE, root());
    DeclareSpecialVar("p", PI_CODE, root());
    // The row lists x and y but leaves out u, and the knowledge is rebuilt after it is added so
    // that the queries below can find it.
    AppendRow(NewIndependenceRow(ReadExpr("(x,y)"), 1), root());
    RebuildKnowledge(root());
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool independent;
    };
    // Independence of x and pi needs no row that says so, while the differential counts as
    // dependent on x.
    const Case cases[] = {
        {"a variable and itself", "x", "x", false},           {"a variable and pi", "x", "p", true},
        {"a variable and the differential", "x", "d", false}, {"listed in one row", "x", "y", true},
        {"one of them not listed", "x", "u", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ObjPtr a = test::ReadOwned(c.a);
        test::ObjPtr b = test::ReadOwned(c.b);
        // No current theory is left over from reading the operands or from the case before, so the
        // result cannot lean on one.
        ClearCurrentTheory();
        EXPECT_EQ(IndependentVars(a.get(), b.get()), c.independent);
    }
}

TEST_F(Declarations, GeneratedNamesCountUp) {
    test::ScriptedAnswers answers;
    // The stem c has no declaration yet. This answer makes it a variable, which is why both dumps
    // show it as (v c).
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    // The subscript wraps around: 999999999 is still used as it stands, the second name gets 0,
    // and the counter is left at 1.
    notebook->settings.subscriptCounter = 999999999;
    test::ObjPtr first(NewDeclWithName('r'));
    test::ObjPtr second(NewDeclWithName('r'));
    EXPECT_EQ(DumpObj(first.get()), "(_ (v c) (i 999999999))");
    EXPECT_EQ(DumpObj(second.get()), "(_ (v c) (i 0))");
    EXPECT_EQ(notebook->settings.subscriptCounter, 1);
}

// The engine reads the stem and the running subscript of a generated name through the
// settings seam, and writes the next subscript back there; without settings it falls back to
// its own stems and default subscript.
class FixedEngineSettings final : public EngineSettings {
public:
    explicit FixedEngineSettings(bool present)
        : present(present) {}
    const char* generatedNameStem(char stemKind) override {
        // The request is recorded before the answer is chosen, so it shows up even when no stem is
        // supplied.
        stemKinds.push_back(stemKind);
        return present ? "q" : nullptr;
    }
    std::optional<int32_t> subscriptCounter() override {
        // An empty optional here, like the null stem above, tells the engine that there are no
        // settings, which differs from a counter of 0.
        return present ? std::optional<int32_t>(counter) : std::nullopt;
    }
    void setSubscriptCounter(int32_t value) override { counter = value; }
    bool guessWorkingStatements() override { return false; }
    std::optional<NumericIntegralSettings> numericIntegral() override { return std::nullopt; }

    bool present = true;
    int32_t counter = 7;
    std::vector<char> stemKinds;
};

TEST_F(Declarations, GeneratedNamesComeFromTheSettingsProvider) {
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    FixedEngineSettings settings(/*present=*/true);
    // Locals are destroyed in reverse order, so the seam is given up before the settings object it
    // refers to goes away.
    const ScopedSeam<EngineSettings> installed(settings);
    test::ObjPtr name(NewDeclWithName('r'));
    EXPECT_EQ(DumpObj(name.get()), "(_ (v q) (i 7))");
    // The name took 7, and the next subscript was written back through the provider.
    EXPECT_EQ(settings.counter, 8);
    EXPECT_EQ(settings.stemKinds, std::vector<char>{'r'});
}

TEST_F(Declarations, GeneratedNamesWithoutSettingsTakeTheEnginesDefaults) {
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    FixedEngineSettings settings(/*present=*/false);
    const ScopedSeam<EngineSettings> installed(settings);
    test::ObjPtr name(NewDeclWithName('r'));
    EXPECT_EQ(DumpObj(name.get()),
              "(_ (v c) (i " + std::to_string(DEFAULT_SUBSCRIPT_COUNTER) + "))");
    // Without a counter to read, none is written back either: 7 is the value the provider started
    // with.
    EXPECT_EQ(settings.counter, 7);
}

TEST_F(Declarations, StoppingLeavesFurtherNamesUnbound) {
    test::ScriptedAnswers answers;
    // One stop answer serves the whole statement: neither a nor b is bound, and both remain plain
    // names in the dump.
    answers.expect("RunDeclareNormalDialog", DECLARE_STOP);
    AddStatement("a+b=1");
    RebuildKnowledge(root());
    EXPECT_EQ(DumpObj(Expr(GetSubObj(root(), ROOT_FIRST_ROW))),
              "(= (+ (' \"a\") (' \"b\")) (i 1))");
}

// Opening a notebook asks nothing; the first command that reads knowledge asks about the
// names the file left undeclared, once each.
TEST_F(Declarations, AnOpenedNotebookAsksWhenACommandFirstReadsKnowledge) {
    test::ScriptedAnswers answers;
    MathObj row = AddStatement("a=1");
    // This rebuild leaves a as a plain name instead of asking; the question waits for the flush
    // below.
    RebuildKnowledgeWithoutQuestions(root());
    EXPECT_TRUE(answers.calls().empty());
    EXPECT_EQ(DumpObj(Expr(row)), "(= (' \"a\") (i 1))");

    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    FlushKnowledge();
    ASSERT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(DumpObj(Expr(row)), "(= (v a) (i 1))");
    // The name is declared by now, so a second flush has nothing to ask and the number of calls
    // stays at one.
    FlushKnowledge();
    EXPECT_EQ(answers.calls().size(), 1U);
}

TEST_F(Declarations, AnOpenedNotebookWithEveryNameDeclaredLeavesNothingPending) {
    test::ScriptedAnswers answers;
    DeclareVar("a", CLASS_VARIABLE, root());
    (void)AddStatement("a=1");
    RebuildKnowledgeWithoutQuestions(root());
    // With a declared beforehand the quiet rebuild binds every name, so neither flag stays set for
    // a later command.
    EXPECT_FALSE(_knNeedsRebuild);
    EXPECT_FALSE(_knPending);
    EXPECT_TRUE(answers.calls().empty());
}

struct AnswerCase {
    const char* name;
    const char* statement;
    const char* runner;
    // What the scripted dialog returns; 0 is a dialog closed without a choice, which keeps the
    // guessed kind.
    int32_t answer;
    int32_t chosenKind; // the kind the user leaves in the dialog; 0 leaves the guess
    int32_t kind;
    int32_t symbolCode;
};

// The first name of each statement is undeclared; the dialog's answer makes its declaration.
constexpr AnswerCase ANSWER_CASES[] = {
    {"the constant button", "a=1", "RunDeclareNormalDialog", DECLARE_KIND_1, 0, CLASS_CONSTANT, 0},
    {"the variable button", "a=1", "RunDeclareNormalDialog", DECLARE_KIND_2, 0, CLASS_VARIABLE, 0},
    {"the function button", "a=1", "RunDeclareNormalDialog", DECLARE_KIND_5, 0, CLASS_FUNCTION, 0},
    {"the kind chosen in the dialog", "a=1", "RunDeclareNormalDialog", 2, CLASS_MATRIX,
     CLASS_MATRIX, 0},
    {"a closed dialog keeps the guessed matrix kind", "a=(1,2;3,4)", "RunDeclareNormalDialog", 0, 0,
     CLASS_MATRIX, 0},
    {"the built-in meaning of a default name", "e=1", "RunDeclareSpecialDialog",
     DECLARE_FIRST_SYMBOL, 0, CLASS_CONSTANT, E_CODE},
    {"a default name declared plainly", "e=1", "RunDeclareSpecialDialog", 2, 0, CLASS_VARIABLE, 0},
};

TEST_F(Declarations, TheDeclarationDialogsAnswerMakesTheDeclaration) {
    for (const AnswerCase& c : ANSWER_CASES) {
        SCOPED_TRACE(c.name);
        // Every case starts in a new notebook. Otherwise the declaration of a made in one case
        // would be found in the next, and the dialog would not be needed.
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        UndoReset();
        _queryDecls = true;
        DeclareVar("x", CLASS_VARIABLE, root());
        test::ScriptedAnswers answers;
        const int32_t chosen = c.chosenKind;
        // The callback receives the dialog's record and plays the part of the user who picks
        // another kind there. With 0 it leaves the record alone, so the guess stands.
        answers.expect(c.runner, c.answer, [chosen](void* record) {
            if (chosen != 0) {
                static_cast<DeclareDialogRecord*>(record)->kind = chosen;
            }
        });
        MathObj row = AddStatement(c.statement);
        RebuildKnowledge(root());
        const std::string name(1, *c.statement);
        MathObj decl = FindDecl(root(), name);
        ASSERT_NE(decl, nullptr);
        EXPECT_EQ(DeclKind(decl), c.kind);
        EXPECT_EQ(DeclSymbolCode(decl), c.symbolCode);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix of a bound variable.
        EXPECT_EQ(DumpObj(GetSubObj(Expr(row), 0)).rfind("(v ", 0), 0U) << DumpObj(Expr(row));
    }
}

TEST_F(Declarations, AQueryOutsideAnyTheoryDeclaresNothing) {
    test::ObjPtr name = test::ReadOwned("a");
    // The name belongs to no row, and the call is not interactive, so it returns the type of a
    // plain name without any scripted answer.
    EXPECT_EQ(QueryDecl(name.get(), /*interactive=*/false, /*reveal=*/false), '\'');
    // With no current notebook the dialog is still asked once, but its answer has no theory to go
    // to. The name stays a name, and the fixture's root gets no declaration.
    ClearCurrentNotebook();
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_2);
    EXPECT_EQ(QueryDecl(name.get(), /*interactive=*/true, /*reveal=*/false), '\'');
    EXPECT_EQ(FindDecl(root(), "a"), nullptr);
    EXPECT_EQ(answers.calls().size(), 1U);
}

TEST_F(Declarations, AFreeNameIsDeclaredInTheCurrentNotebook) {
    test::ObjPtr name = test::ReadOwned("a");
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareNormalDialog", DECLARE_KIND_1);
    // The name is just as free as in the test before, but a notebook is current here, so the
    // constant is declared in its root.
    EXPECT_EQ(QueryDecl(name.get(), /*interactive=*/true, /*reveal=*/false), 'v');
    MathObj decl = FindDecl(root(), "a");
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(DeclKind(decl), CLASS_CONSTANT);
}

struct MarkCase {
    const char* name;
    const char* before;
    int32_t mark;
    const char* after;
};

// An existing mark comes off before the new one goes on, so xHAT with VEC becomes xVEC and not
// xHATVEC. Taking DOT off a name that consists of nothing else would leave it empty, so there it
// counts as the name itself, and mark 6 gives DOTBAR.
constexpr MarkCase MARK_CASES[] = {
    {"a mark replaces another", "xHAT", 4, "xVEC"},
    {"mark 0 takes the mark away", "xHAT", 0, "x"},
    {"an unmarked name gets the mark", "x", 1, "xDOT"},
    {"a name that is only a suffix keeps it", "DOT", 6, "DOTBAR"},
};

TEST_F(Declarations, MarksAreSuffixesOfTheDeclaredName) {
    for (const MarkCase& c : MARK_CASES) {
        SCOPED_TRACE(c.name);
        MathObj decl = DeclareVar(c.before, CLASS_VARIABLE, root());
        MathObj row = AddStatement(std::string(c.before) + "=1");
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
        // Only the variable in the row is selected, yet its declaration is renamed, and the row
        // shows the new name because its variable refers to that declaration.
        RenameVarWithSuffix(c.mark);
        EXPECT_EQ(DeclName(decl), c.after);
        EXPECT_EQ(DumpObj(Expr(row)), std::string("(= (v ") + c.after + ") (i 1))");
        // The first two cases both declare xHAT. Removing all rows from the first one on keeps a
        // case from meeting the declaration of the one before.
        DeleteSubObjs(root(), ROOT_FIRST_ROW, SubObjCount(root()));
    }
}

TEST_F(Declarations, NewDeclarationCommandSelectsItsPlaceholder) {
    MathObj first = AddStatement("1");
    SelectObj(first, SEL_WHOLE);
    NewDeclCommand();
    // The new declaration goes directly below the selected row, which is the first one.
    MathObj decl = GetSubObj(root(), ROOT_FIRST_ROW + 1);
    ASSERT_EQ(ObjType(decl), 'V');
    ASSERT_EQ(SelectionCount(), 1);
    // The selection moves from the row to the declaration's name slot, which holds a placeholder
    // until a name is entered.
    EXPECT_EQ(notebook->selection[0].obj, GetSubObj(decl, 0));
    EXPECT_EQ(ObjType(GetSubObj(decl, 0)), '?');
    // Inserting the row and moving the selection leave the undo count at 1, not at one for each
    // step.
    EXPECT_EQ(_undoCount, 1);
}

} // namespace
} // namespace qv
