#include "math/isolate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "dispatch/dispatch.h"
#include "math/algebra_fixture.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/equiv.h"
#include "math/integration.h"
#include "math/manip_fixture.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/wrap_core.h"
#include "notebook/undo.h"
#include "numeric/evaluate.h"
#include "support/assertion_expectations.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::Normal;

class IsolateTest : public test::ManipFixture {
protected:
    IsolateTest() { Options(/*simplify=*/false, /*arbitraryConstants=*/false); }
    ~IsolateTest() override {
        _autoReSimplify = false;
        _arbitraryConstants = false;
    }
    IsolateTest(const IsolateTest&) = delete;
    IsolateTest& operator=(const IsolateTest&) = delete;
    IsolateTest(IsolateTest&&) = delete;
    IsolateTest& operator=(IsolateTest&&) = delete;

    void Options(bool simplify, bool arbitraryConstants) {
        notebook->settings.autoSimplify = simplify ? 1 : 0;
        notebook->settings.autoCasing = arbitraryConstants ? 1 : 0;
        _autoReSimplify = simplify;
        _arbitraryConstants = arbitraryConstants;
    }

    // A statement whose names are bound, as they are once the user has typed it.
    MathObj Given(const std::string& text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        return row;
    }

    static MathObj At(MathObj row, std::initializer_list<int32_t> path) {
        MathObj obj = StatementExpr(row);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        return obj;
    }

    // The first variable below obj, depth first.
    static MathObj FirstVar(MathObj obj) {
        if (obj == nullptr || ObjType(obj) == OBJ_VAR) {
            return obj;
        }
        for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
            MathObj found = FirstVar(GetSubObj(obj, i));
            if (found != nullptr) {
                return found;
            }
        }
        return nullptr;
    }

    static void Run(bool isolate) {
        if (isolate) {
            ManipIsolate();
        } else {
            ManipMoveOver();
        }
    }

    // Isolating `part` of `source` is refused with 66248: no row is added and the source stays
    // as `given` was typed.
    void ExpectRefused(MathObj source, MathObj part, const std::string& given) {
        SelectOnly(part);
        EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), CantIsolateFurtherError);
        EXPECT_TRUE(RowsAfter(source).empty());
        EXPECT_EQ(Text(source), Normal(given));
    }

    // The rows after `from` (declarations left out), sub-theories written as T{rows}.
    [[nodiscard]] std::vector<std::string> RowsAfter(MathObj from) const {
        std::vector<std::string> rows;
        const MathObj theory = ParentOf(from);
        for (int32_t i = IndexInParent(from) + 1; i < SubObjCount(theory); ++i) {
            rows.push_back(RowText(GetSubObj(theory, i)));
        }
        return rows;
    }
    static std::string RowText(MathObj row) {
        if (ObjType(row) == OBJ_SUB_THEORY) {
            std::string text = "T{";
            for (int32_t i = FirstProp(row); i < SubObjCount(row); ++i) {
                text += (i > FirstProp(row) ? "; " : "") + RowText(GetSubObj(row, i));
            }
            return text + "}";
        }
        return std::string(1, ObjType(row)) + " " + Text(row);
    }
};

struct OneResultCase {
    const char* name = "";
    const char* given = "";
    std::initializer_list<int32_t> path;
    bool isolate = true;
    const char* expected = "";
};

// Without arbitrary constants an equation takes the principal case at every level.
const OneResultCase ONE_RESULT_CASES[] = {
    {"SumAndProductUndone", "2*x+3=7", {0, 0, 1}, true, "x=(1/2)*(7+(-3))"},
    {"TermCarriedOver", "2*x+3=7", {0, 1}, false, "2*x=7+(-3)"},
    {"TargetOnTheRightEndsOnTheLeft", "7=2*x+3", {1, 0, 1}, true, "x=(1/2)*(7+(-3))"},
    {"TermFromTheRightStaysOnTheRight", "7=2*x+3", {1, 1}, false, "7+(-3)=2*x"},
    {"WholeSideLeavesZero", "x=5", {0}, false, "0=5+(-x)"},
    {"DenominatorMultipliesTheOtherSide", "u/v=q", {0, 1}, false, "u=q*v"},
    {"NumeratorInvertsBothSides", "u/v=q", {0, 0}, false, "1/v=q/u"},
    {"NegationReversesAnInequality", "-x<4", {0, 0}, true, "x>-4"},
    {"NegativeFactorReversesAnInequality", "x*(-2)<4", {0, 0}, true, "x>4*(1/(-2))"},
    {"FactorUnderANegationGetsMinusOne", "-(2*x)=4", {0, 0, 0}, false, "x*(-1)=4*(1/2)"},
    {"TermInsideAFactor", "3*(2*x+5)=7", {0, 1, 1}, false, "2*x=(1/3)*7+(-5)"},
    {"ExponentCarriedOver", "x^2=4", {0, 1}, false, "x=4^(1/2)"},
    {"RootSquaresTheOtherSide", "sqrt(x)=3", {0, 0}, true, "x=3^2"},
    {"ExponentTakesALogarithm", "10^x=y", {0, 1}, true, "x=log(y)"},
    {"SquareBelowABoundIsAConjunction", "x^2<4", {0, 0}, true, "(-2<x)*(x<2)"},
};

TEST_F(IsolateTest, CarriesThePartAcrossItsRelation) {
    for (const OneResultCase& c : ONE_RESULT_CASES) {
        SCOPED_TRACE(c.name);
        MathObj source = Given(c.given);
        SelectOnly(At(source, c.path));
        Run(c.isolate);
        const std::vector<std::string> rows = RowsAfter(source);
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0], "C " + Normal(c.expected));
        EXPECT_EQ(Text(source), Normal(c.given));
        EXPECT_FALSE(_arbitraryConstants);
        // The new relation is selected.
        MathObj conclusion = GetSubObj(ParentOf(source), IndexInParent(source) + 1);
        EXPECT_EQ(CurrentSelList()[0].obj, StatementExpr(conclusion));
        EXPECT_EQ(CurrentSelList()[1].obj, nullptr);
    }
}

TEST_F(IsolateTest, ReversedAtTheEndTheIsolatedPartStandsOnTheRight) {
    MathObj source = Given("2*x+3=7");
    SelectOnly(At(source, {0, 0, 1}));
    WrapCommand(/*reverseAtEnd=*/true, /*isolate=*/true);
    EXPECT_EQ(RowsAfter(source), std::vector<std::string>{"C " + Normal("(1/2)*(7+(-3))=x")});
}

TEST_F(IsolateTest, FlippingSwapsTheSidesAndTheSense) {
    struct Case {
        const char* relation;
        const char* flipped;
    };
    const Case cases[] = {{"a<b", "b>a"}, {"a<=b", "b>=a"}, {"a>=b", "b<=a"}, {"a=b", "b=a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        const OwnedObj relation(test::ReadExpr(c.relation));
        FlipRelational(relation.get());
        EXPECT_EQ(test::WriteExpr(relation.get()), Normal(c.flipped));
    }
    // Anything else is left alone and logged.
    test::expectAssertion("FlipRelational");
    const OwnedObj sum(test::ReadExpr("a+b"));
    FlipRelational(sum.get());
    EXPECT_EQ(test::WriteExpr(sum.get()), Normal("a+b"));
}

TEST_F(IsolateTest, ASelectedRunOfTermsIsIsolatedAsOne) {
    MathObj source = Given("a+b+c=d");
    SelectOnly(At(source, {0}), (1 << SEL_RANGE_SHIFT) | 3);
    ManipIsolate();
    EXPECT_EQ(RowsAfter(source), std::vector<std::string>{"C " + Normal("b+c=d+(-a)")});
}

// Nothing is derived, and the user is told why rather than left with a command that did
// nothing.
TEST_F(IsolateTest, WhatCannotChangeGivesNoConclusionButSaysWhy) {
    struct Case {
        const char* name;
        const char* given;
        std::initializer_list<int32_t> path;
    };
    const Case cases[] = {
        {"AlreadyAlone", "y=x+1", {0}},
        // No operator undoes a factorial.
        {"NothingUndoesIt", "x!=6", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj source = Given(c.given);
        SelectOnly(At(source, c.path));
        ManipIsolate();
        EXPECT_TRUE(RowsAfter(source).empty());
        EXPECT_EQ(Text(source), Normal(c.given));
        // The part stays selected in its statement.
        ASSERT_NE(CurrentSelList()[0].obj, nullptr);
        EXPECT_EQ(CurrentSelList()[0].obj, At(source, c.path));
        ASSERT_EQ(alerts.entries().size(), static_cast<size_t>(&c - cases + 1));
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(CantIsolateFurtherError));
    }
}

// Outside any relation there is no side to move to: each command changes nothing and says why.
TEST_F(IsolateTest, OutsideAnyRelationNothingChangesAndItSaysWhy) {
    MathObj source = Given("x+1");
    SelectOnly(At(source, {0}));
    ManipIsolate();
    ManipMoveOver();
    EXPECT_TRUE(RowsAfter(source).empty());
    ASSERT_EQ(alerts.entries().size(), 2U);
    for (const test::AlertLog::Entry& alert : alerts.entries()) {
        EXPECT_EQ(alert.text, test::CodeText(IsolateNeedsPartError));
    }
}

TEST_F(IsolateTest, AnEmptyRunIsRefused) {
    MathObj source = Given("a+b+c=d");
    SelectOnly(At(source, {0}), (1 << SEL_RANGE_SHIFT) | 1);
    EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), EmptyManipSelError);
    EXPECT_TRUE(RowsAfter(source).empty());
    EXPECT_EQ(Text(source), Normal("a+b+c=d"));
}

TEST_F(IsolateTest, MatrixFactorsMoveOnlyFromTheEnds) {
    DeclareVar("A", CLASS_MATRIX, root());
    DeclareVar("B", CLASS_MATRIX, root());
    DeclareVar("C", CLASS_MATRIX, root());
    // In front it keeps its side of the product.
    MathObj front = Given("A*x=C");
    SelectOnly(At(front, {0, 0}));
    ManipMoveOver();
    EXPECT_EQ(RowsAfter(front), std::vector<std::string>{"C " + Normal("x=A^(-1)*C")});
    // Between two others it cannot pass either: nothing is derived and nothing is said.
    MathObj middle = Given("x*A*B=C");
    SelectOnly(At(middle, {0, 1}));
    ManipMoveOver();
    EXPECT_TRUE(RowsAfter(middle).empty());
    EXPECT_TRUE(alerts.entries().empty());
}

struct SplitCase {
    const char* name = "";
    const char* given = "";
    std::initializer_list<int32_t> path;
    // The second entry (the other x of a quadratic); empty for none.
    std::initializer_list<int32_t> second;
    bool simplify = false;
    std::vector<std::string> rows;
};

TEST_F(IsolateTest, CasesBecomeSubTheoriesHeadedByTheirConditions) {
    const SplitCase cases[] = {
        {"SquareRootsWithArbitraryConstants",
         "x^2=4",
         {0, 0},
         {},
         false,
         {"T{C " + Normal("x=4^(1/2)") + "}", "T{C " + Normal("x=-(4^(1/2))") + "}"}},
        {"FactorOfUnknownSignInAnInequality",
         "y*x<4",
         {0, 1},
         {},
         false,
         {"T{A " + Normal("y<0") + "; C " + Normal("x>(1/y)*4") + "}",
          "T{A " + Normal("y>0") + "; C " + Normal("x<(1/y)*4") + "}"}},
        {"AbsoluteValue",
         "abs(x-1)=2",
         {0, 0},
         {},
         false,
         {"T{C " + Normal("x-1=2") + "}", "T{C " + Normal("-(x-1)=2") + "}"}},
        {"QuadraticInsideAFactor",
         "2*(x^2+3*x)=8",
         {0, 1, 0, 0},
         {0, 1, 1, 1},
         true,
         {"T{C " + Normal("x=1") + "}", "T{C " + Normal("x=-4") + "}"}},
        {"BothRootsOfAQuadratic",
         "a*x^2+b*x+c=0",
         {0, 0, 1, 0},
         {0, 1, 1},
         true,
         {"T{C " + Normal("x=(1/2*(sqrt(b^2-4*a*c)-b))/a") + "}",
          "T{C " + Normal("x=(1/2*(-sqrt(b^2-4*a*c)-b))/a") + "}"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Options(c.simplify, true);
        MathObj source = Given(c.given);
        SelectOnly(At(source, c.path));
        if (c.second.size() > 0) {
            SelectObj(At(source, c.second), SEL_WHOLE);
        }
        ManipIsolate();
        EXPECT_EQ(RowsAfter(source), c.rows);
        EXPECT_TRUE(_arbitraryConstants);
        // Every case's relation is selected.
        EXPECT_EQ(SelectionCount(), static_cast<int32_t>(c.rows.size()));
        for (int32_t i = 0; i < SelectionCount(); ++i) {
            EXPECT_EQ(ObjType(ParentOf(CurrentSelList()[i].obj)), OBJ_CONCLUSION);
        }
    }
}

// The level above the moved term splits: the term is carried across in every case.
TEST_F(IsolateTest, MoveOverCarriesTheTermAcrossInEveryCase) {
    Options(false, true);
    MathObj source = Given("(x+1)^2=4");
    MathObj one = FirstVar(StatementExpr(source));
    ASSERT_NE(one, nullptr);
    SelectOnly(GetSubObj(ParentOf(one), 1));
    ManipMoveOver();
    EXPECT_EQ(RowsAfter(source), (std::vector<std::string>{
                                     "T{C " + Normal("x=4^(1/2)+(-1)") + "}",
                                     "T{C " + Normal("x=-(4^(1/2))+(-1)") + "}",
                                 }));
}

// An inverse function's value is fixed up to its period: each case adds a multiple of it,
// counted by a new integer constant declared for it.
TEST_F(IsolateTest, PeriodicInversesAddAMultipleOfThePeriod) {
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        DeclareSpecialSymbol(root(), symbol.code);
    }
    Options(false, true);
    MathObj source = Given("sin(x)=y");
    SelectOnly(At(source, {0, 1}));
    ManipIsolate();
    // The later case is opened first and takes the first constant.
    EXPECT_EQ(RowsAfter(source), (std::vector<std::string>{
                                     "T{C " + Normal("x=arcsin(y)+2*\xB9*n_101") + "}",
                                     "T{C " + Normal("x=(\xB9+-arcsin(y))+2*\xB9*n_100") + "}",
                                 }));
    // Derived again, each case keeps its branch.
    SetReComputeOptions(true);
    const std::vector<MathObj> made = AllConclusions();
    ASSERT_EQ(made.size(), 2U);
    Edit(source, "sin(x)=z");
    RebuildKnowledge(root());
    EXPECT_GE(IdleUntilQuiet(), 1);
    for (MathObj row : made) {
        EXPECT_EQ(StatementFields(row).error, 0);
    }
    EXPECT_EQ(Text(made[0]).rfind(Normal("x=arcsin(z)+2*\xB9*n_1"), 0), 0U) << Text(made[0]);
    EXPECT_EQ(Text(made[1]).rfind(Normal("x=(\xB9+-arcsin(z))+2*\xB9*n_1"), 0), 0U)
        << Text(made[1]);
}

TEST_F(IsolateTest, SpecialTargetsLeaveTheArbitraryConstantsOptionAsItWas) {
    MathObj source = Given("abs(x-1)=2");
    SelectOnly(At(source, {0, 0}));
    ManipMoveOver();
    EXPECT_TRUE(RowsAfter(source).empty());
    EXPECT_FALSE(_arbitraryConstants);
    ManipIsolate();
    EXPECT_EQ(RowsAfter(source).size(), 2U);
    EXPECT_FALSE(_arbitraryConstants);
}

TEST_F(IsolateTest, CasesPastTheLimitAreLeftOutAndReported) {
    Options(false, true);
    // Three fourth powers: 64 cases, of which 19 fit.
    MathObj source = Given("((x^4)^4)^4=1");
    MathObj x = FirstVar(StatementExpr(source));
    ASSERT_NE(x, nullptr);
    SelectOnly(x);
    ManipIsolate();
    EXPECT_EQ(AllConclusions().size(), static_cast<size_t>(WRAP_OPEN_CASE_LIMIT));
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(TooManyAutoCasesError));
    for (MathObj c : AllConclusions()) {
        EXPECT_EQ(ObjType(GetSubObj(StatementExpr(c), 0)), OBJ_VAR) << Text(c);
    }
}

TEST_F(IsolateTest, UndoTakesTheCasesAway) {
    Options(false, true);
    MathObj source = Given("y*x<4");
    SelectOnly(At(source, {0, 1}));
    ManipIsolate();
    ASSERT_EQ(RowsAfter(source).size(), 2U);
    DoUndo();
    EXPECT_TRUE(RowsAfter(source).empty());
    EXPECT_EQ(Text(source), Normal("y*x<4"));
}

TEST_F(IsolateTest, TheMenuCodesRunTheCommands) {
    MathObj source = Given("2*x+3=7");
    SelectOnly(At(source, {0, 1}));
    DoCommand(CMD_MOVE_OVER);
    SelectOnly(At(source, {0, 0, 1}));
    DoCommand(CMD_ISOLATE);
    // The newest conclusion stands right under its source.
    EXPECT_EQ(RowsAfter(source), (std::vector<std::string>{"C " + Normal("2*x=7+(-3)"),
                                                           "C " + Normal("x=(1/2)*(7+(-3))")}));
}

TEST_F(IsolateTest, WithTheOptionKeyTheStatementChangesInPlaceAndUndoes) {
    struct Case {
        const char* given;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"2*x+3=7", {"A " + Normal("x=(1/2)*(7+(-3))")}},
        {"x^2=4", {"T{A " + Normal("x=4^(1/2)") + "}", "T{A " + Normal("x=-(4^(1/2))") + "}"}},
    };
    Options(false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Clear();
        MathObj source = Given(c.given);
        MathObj x = FirstVar(StatementExpr(source));
        ASSERT_NE(x, nullptr);
        SelectOnly(x);
        _optionKeyDown = 1;
        ManipIsolate();
        _optionKeyDown = 0;
        std::vector<std::string> rows;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                rows.push_back(RowText(GetSubObj(root(), i)));
            }
        }
        EXPECT_EQ(rows, c.rows);
        DoUndo();
        ASSERT_EQ(RowCount(), 1);
        EXPECT_EQ(Text(Row(0)), Normal(c.given));
    }
}

struct ReplayCase {
    const char* name = "";
    const char* given = "";
    std::initializer_list<int32_t> path;
    bool isolate = true;
    const char* edited = "";
    const char* expected = "";
};

const ReplayCase REPLAY_CASES[] = {
    {"Isolation", "2*x+3=7", {0, 0, 1}, true, "5*x+1=11", "x=(1/5)*(11+(-1))"},
    {"MoveOver", "2*x+3=7", {0, 1}, false, "2*x+4=9", "2*x=9+(-4)"},
    {"MoveOverFromTheRight", "7=2*x+3", {1, 1}, false, "9=x+4", "9+(-4)=x"},
    {"RunOfTerms", "a+b+c=d", {0}, true, "e+b+c=f", "b+c=f+(-e)"},
    {"Conjunction", "x^2<4", {0, 0}, true, "x^2<9", "(-3<x)*(x<3)"},
};

TEST_F(IsolateTest, AConclusionFollowsItsEditedSource) {
    SetReComputeOptions(true);
    for (const ReplayCase& c : REPLAY_CASES) {
        SCOPED_TRACE(c.name);
        MathObj source = Given(c.given);
        const bool run = std::string(c.name) == "RunOfTerms";
        SelectOnly(At(source, c.path), run ? (1 << SEL_RANGE_SHIFT) | 3 : SEL_WHOLE);
        Run(c.isolate);
        ASSERT_EQ(RowsAfter(source).size(), 1U);
        MathObj conclusion = GetSubObj(ParentOf(source), IndexInParent(source) + 1);
        Edit(source, c.edited);
        RebuildKnowledge(root());
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        EXPECT_EQ(Text(conclusion), Normal(c.expected));
        // The same command on the edited statement makes the same conclusion.
        MathObj fresh = Given(c.edited);
        SelectOnly(At(fresh, c.path), run ? (1 << SEL_RANGE_SHIFT) | 3 : SEL_WHOLE);
        Run(c.isolate);
        ASSERT_EQ(RowsAfter(fresh).size(), 1U);
        EXPECT_EQ(Text(GetSubObj(ParentOf(fresh), IndexInParent(fresh) + 1)), Text(conclusion));
    }
}

// A part dropped onto a relation is recorded as the command with the drop mark; it is derived
// again as the command.
TEST_F(IsolateTest, DroppedStepsReplayAsTheirCommands) {
    SetReComputeOptions(true);
    for (const bool isolate : {true, false}) {
        SCOPED_TRACE(isolate ? "isolate" : "move over");
        Clear();
        MathObj source = Given("2*x+3=7");
        SelectOnly(At(source, isolate ? std::initializer_list<int32_t>{0, 0, 1}
                                      : std::initializer_list<int32_t>{0, 1}));
        Run(isolate);
        const std::vector<MathObj> made = AllConclusions();
        ASSERT_EQ(made.size(), 1U);
        const int32_t kind = isolate ? STEP_ISOLATE : STEP_MOVE_OVER;
        StepNode* step = FirstStep(made[0]);
        while (step != nullptr && step->kind != kind) {
            step = step->next.get();
        }
        ASSERT_NE(step, nullptr);
        step->kind = kind + STEP_BY_DROP;
        Edit(source, "5*x+1=11");
        RebuildKnowledge(root());
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(made[0]).error, 0);
        EXPECT_EQ(Text(made[0]), Normal(isolate ? "x=(1/5)*(11+(-1))" : "5*x=11+(-1)"));
    }
}

struct CaseReplay {
    const char* name = "";
    const char* given = "";
    // Paths of the selected entries; an empty path selects the first variable down the left
    // side.
    std::vector<std::vector<int32_t>> entries;
    bool simplify = false;
    const char* edited = "";
    size_t cases = 0;
};

TEST_F(IsolateTest, EachCaseKeepsItsCaseWhenDerivedAgain) {
    const CaseReplay replays[] = {
        {"BothRootsOfAQuadratic",
         "a*x^2+b*x+c=0",
         {{0, 0, 1, 0}, {0, 1, 1}},
         true,
         "a*x^2+d*x+c=0",
         2},
        // Two levels split: every case must take its own case at each level again.
        {"NestedSquares", "(x^2)^2=y", {{}}, false, "(x^2)^2=z", 4},
        {"ConditionsOfAnInequality", "y*x<4", {{0, 1}}, false, "y*x<5", 2},
    };
    SetReComputeOptions(true);
    const auto select = [](MathObj row, const std::vector<std::vector<int32_t>>& entries) {
        UnselectAll();
        for (const std::vector<int32_t>& path : entries) {
            MathObj obj = StatementExpr(row);
            if (path.empty()) {
                obj = FirstVar(obj);
            }
            for (const int32_t i : path) {
                obj = GetSubObj(obj, i);
            }
            SelectObj(obj, SEL_WHOLE);
        }
    };
    for (const CaseReplay& c : replays) {
        SCOPED_TRACE(c.name);
        Clear();
        Options(c.simplify, true);
        MathObj source = Given(c.given);
        select(source, c.entries);
        ManipIsolate();
        const std::vector<MathObj> made = AllConclusions();
        ASSERT_EQ(made.size(), c.cases);
        Edit(source, c.edited);
        RebuildKnowledge(root());
        EXPECT_GE(IdleUntilQuiet(), 1);
        std::vector<std::string> replayed;
        for (MathObj row : made) {
            EXPECT_EQ(StatementFields(row).error, 0) << Text(row);
            replayed.push_back(Text(row));
        }
        Clear();
        MathObj fresh = Given(c.edited);
        select(fresh, c.entries);
        ManipIsolate();
        std::vector<std::string> expected;
        for (MathObj row : AllConclusions()) {
            expected.push_back(Text(row));
        }
        EXPECT_EQ(replayed, expected);
        // Each case is a different result.
        for (size_t i = 1; i < expected.size(); ++i) {
            EXPECT_NE(expected[i], expected[i - 1]);
        }
    }
}

TEST_F(IsolateTest, ARecordedCaseThatNoLongerFitsIsAnError) {
    struct Case {
        const char* given;
        const char* edited;
        // The error of each case's conclusion after the edit.
        std::vector<int32_t> errors;
    };
    const Case cases[] = {
        // Fewer cases: the third and fourth fourth roots have no square-root counterpart.
        {"x^4=y", "x^2=y", {0, 0, WrapCaseTooHighError, WrapCaseTooHighError}},
        // More cases: the last of two is no longer the last.
        {"x^2=y", "x^3=y", {0, WrapCaseTooLowError}},
    };
    Options(false, true);
    SetReComputeOptions(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        MathObj source = Given(c.given);
        const size_t before = AllConclusions().size();
        SelectOnly(At(source, {0, 0}));
        ManipIsolate();
        std::vector<MathObj> made = AllConclusions();
        made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(made.size(), c.errors.size());
        Edit(source, c.edited);
        RebuildKnowledge(root());
        EXPECT_GE(IdleUntilQuiet(), 1);
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(StatementFields(made[i]).error, c.errors[i]) << i;
        }
    }
}

TEST_F(IsolateTest, AStepWithoutItsModeWordIsAnError) {
    MathObj source = Given("2*x+3=7");
    SelectOnly(At(source, {0, 0, 1}));
    ManipIsolate();
    MathObj conclusion = GetSubObj(ParentOf(source), IndexInParent(source) + 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    // Only the selection record: the words that follow it were lost.
    ForgetRemembered();
    (void)RememberPath(conclusion, At(conclusion, {0}), SEL_WHOLE);
    StepNode step;
    step.kind = STEP_ISOLATE;
    step.words = SaveRemember();
    EXPECT_EQ(test::ThrownCode([&] { ReIsolate(conclusion, step); }), ReManipSelectionError);
    ClearCurrentTheory();
    SetCascadeTarget(nullptr);
}

TEST_F(IsolateTest, DamagedStepWordsAreRefusedWithoutHarm) {
    struct Case {
        const char* name;
        // What follows the first selection record in the step.
        std::vector<int32_t> tail;
        int32_t error;
    };
    const Case cases[] = {
        {"NoModeWord", {}, ReManipSelectionError},
        {"QuadraticWithoutItsSecondEntry", {WRAP_MODE_QUADRATIC}, ReManipSelectionError},
        {"RecordedCaseBeyondTheCount", {WRAP_MODE_ORDINARY, 3, 4, 0, 1}, WrapCaseTooHighError},
        {"ImpossiblePairIsNoCase", {WRAP_MODE_ORDINARY, 9, 2, 0, 1}, 0},
        {"NegativePairIsNoCase", {WRAP_MODE_ORDINARY, -1, -7}, 0},
        {"NoTerminator", {WRAP_MODE_ORDINARY, 1}, 0},
    };
    Options(false, true);
    SetReComputeOptions(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        MathObj source = Given("x^2=y");
        SelectOnly(At(source, {0, 0}));
        ManipIsolate();
        const std::vector<MathObj> made = AllConclusions();
        ASSERT_EQ(made.size(), 2U);
        StepNode* step = FirstStep(made[0]);
        while (step != nullptr && step->kind != STEP_ISOLATE) {
            step = step->next.get();
        }
        ASSERT_NE(step, nullptr);
        const size_t end = LocateRemembered(source, step->words, 0).next;
        step->words.resize(end);
        step->words.insert(step->words.end(), c.tail.begin(), c.tail.end());
        Edit(source, "x^2=z");
        RebuildKnowledge(root());
        EXPECT_GE(IdleUntilQuiet(), 1);
        EXPECT_EQ(StatementFields(made[0]).error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(Text(made[0]), Normal("x=z^(1/2)"));
        }
    }
}

// Step words come from notebook files: any words after the selection record are read
// without harm, ending in a result or in one of the replay's own errors.
TEST_F(IsolateTest, RandomStepWordsNeverBreakTheReplay) {
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int32_t> length(0, 9);
    std::uniform_int_distribution<int32_t> small(-2, 6);
    std::uniform_int_distribution<int32_t> kind(0, 9);
    Options(false, true);
    SetReComputeOptions(true);
    int32_t derived = 0;
    int32_t refused = 0;
    for (int round = 0; round < 200; ++round) {
        Clear();
        MathObj source = Given(round % 2 == 0 ? "x^4=y" : "y*x<4");
        MathObj x = FirstVar(StatementExpr(source));
        ASSERT_NE(x, nullptr);
        if (round % 2 != 0) {
            x = At(source, {0, 1});
        }
        SelectOnly(x);
        ManipIsolate();
        const std::vector<MathObj> made = AllConclusions();
        ASSERT_FALSE(made.empty());
        StepNode* step = FirstStep(made.back());
        while (step != nullptr && step->kind != STEP_ISOLATE) {
            step = step->next.get();
        }
        ASSERT_NE(step, nullptr);
        step->words.resize(LocateRemembered(source, step->words, 0).next);
        const int32_t n = length(random);
        for (int32_t i = 0; i < n; ++i) {
            step->words.push_back(kind(random) != 0 ? small(random)
                                                    : (small(random) < 2 ? INT32_MIN : INT32_MAX));
        }
        Edit(source, round % 4 < 2 ? "x^2=y" : "y*x>5");
        RebuildKnowledge(root());
        EXPECT_GE(IdleUntilQuiet(), 1);
        const int32_t error = StatementFields(made.back()).error;
        (error == 0 ? derived : refused) += 1;
        EXPECT_TRUE(error == 0 || error == ReManipSelectionError || error == WrapCaseTooHighError ||
                    error == WrapCaseTooLowError || error == IsolateNonEquationError)
            << error;
    }
    // Both outcomes were reached.
    EXPECT_GT(derived, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// An even root or an absolute value equal to a negative number has no solution: squaring the
// other side would make one up. Isolate says so and concludes nothing.
TEST_F(IsolateTest, NoRootIsMadeUpForAnEvenRootOrAbsoluteValueOfANegative) {
    struct Case {
        const char* given;
        std::initializer_list<int32_t> path;
    };
    const Case cases[] = {
        {"sqrt(x)=-2", {0, 0}},    {"sqrt(x)+1=0", {0, 0, 0}},  {"abs(x)=-1", {0, 0}},
        {"abs(x)+2=1", {0, 0, 0}}, {"sqrt(x^2)=-3", {0, 0, 0}}, {"root(x):(4)=-2", {0, 0}},
        {"x^(1/2)=-5", {0, 0}},    {"sqrt(x)<-1", {0, 0}},      {"sqrt(x)>-1", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        MathObj source = Given(c.given);
        ExpectRefused(source, At(source, c.path), c.given);
    }
}

// sqrt(x) + c = d, root(x, 4) + c = d and x^(1/2) + c = d for random c and d: the conclusion's
// value satisfies the equation, and a refusal comes exactly when d - c is negative.
TEST_F(IsolateTest, EvenRootSolutionsSatisfyTheirEquation) {
    std::mt19937 random(56);
    std::uniform_int_distribution<int32_t> number(-5, 5);
    const char* const sides[] = {"sqrt(x)", "root(x):(4)", "x^(1/2)"};
    int32_t solved = 0;
    int32_t refused = 0;
    for (int32_t round = 0; round < 30; ++round) {
        const int32_t c = number(random);
        const int32_t d = number(random);
        const std::string text = std::string(sides[round % 3]) + (c < 0 ? "-" : "+") +
                                 std::to_string(std::abs(c)) + "=" + std::to_string(d);
        SCOPED_TRACE(text);
        MathObj source = Given(text);
        SelectOnly(FirstVar(StatementExpr(source)));
        const int32_t code = test::ThrownCode([] { ManipIsolate(); });
        if (d - c < 0) {
            EXPECT_EQ(code, CantIsolateFurtherError);
            EXPECT_TRUE(RowsAfter(source).empty());
            ++refused;
            continue;
        }
        ASSERT_EQ(code, 0);
        const std::vector<MathObj> made = AllConclusions();
        ASSERT_FALSE(made.empty());
        MathObj relation = StatementExpr(made.back());
        const std::optional<NumericScalar> root = TryNumericScalar(GetSubObj(relation, 1));
        ASSERT_TRUE(root.has_value());
        const OwnedObj at(ReplaceAllObj(DupObj(GetSubObj(StatementExpr(source), 0)),
                                        FirstVar(StatementExpr(source)),
                                        OwnedObj(NewRealObj(root->re)).get()));
        const std::optional<NumericScalar> left = TryNumericScalar(at.get());
        ASSERT_TRUE(left.has_value());
        EXPECT_NEAR(left->re, d, 1e-9 * std::max(1, std::abs(d)));
        EXPECT_NEAR(left->im, 0, 1e-9);
        ++solved;
    }
    EXPECT_GT(solved, 0);
    EXPECT_GT(refused, 0);
}

// The x of f(x) = d: the argument of a call, else the base or radicand.
MathObj Unknown(MathObj source) {
    MathObj side = GetSubObj(StatementExpr(source), 0);
    return GetSubObj(side, ObjType(side) == OBJ_APPLY ? 1 : 0);
}

// An inverse function, a root or a power with an exponent below 1 equal to a value it never
// takes has no solution: undoing it would make one up (arcsin x = 2 is no x = sin 2, since
// arcsin(sin 2) is pi - 2). Isolate says so and concludes nothing; inside the range it
// isolates as before.
TEST_F(IsolateTest, NoRootIsMadeUpOutsideTheRangeOfAnInverse) {
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        DeclareSpecialSymbol(root(), symbol.code);
    }
    for (const char* given : {"arcsin(x)=2", "arctan(x)=2", "arccos(x)=-1", "arcsec(x)=-1",
                              "arcosh(x)=-1", "arccot(x)=-1", "sqrt(x)=-i", "x^(2/3)=-4"}) {
        SCOPED_TRACE(given);
        MathObj source = Given(given);
        ExpectRefused(source, Unknown(source), given);
    }
    // The knowledge keeps the other side out of the range: y > 2 for arcsin, z < 0 for arcosh.
    (void)Given("y>2");
    (void)Given("z<0");
    for (const char* given : {"arcsin(x)=y", "arcosh(x)=z", "arccos(x)=-y"}) {
        SCOPED_TRACE(given);
        MathObj source = Given(given);
        SelectOnly(Unknown(source));
        EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), CantIsolateFurtherError);
        EXPECT_TRUE(RowsAfter(source).empty());
    }
    for (const char* given :
         {"arcsin(x)=1/2", "arctan(x)=2/3", "arcsin(x)=z", "arcosh(x)=y", "arcsin(x)=w"}) {
        MathObj source = Given(given);
        SelectOnly(Unknown(source));
        EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), 0) << given;
        EXPECT_EQ(RowsAfter(source).size(), 1U) << given;
    }
}

// f(x) = d for each inverse function, root and fractional power and random d, negative ones
// and ones beyond +-1 among them: a conclusion x = r has f(r) = d by value, and where Isolate
// refuses, no x has: the value class keeps d out of f's range.
TEST_F(IsolateTest, InverseSolutionsSatisfyTheirEquation) {
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        DeclareSpecialSymbol(root(), symbol.code);
    }
    const char* const sides[] = {
        "arcsin(x)", "arccos(x)", "arctan(x)", "arccot(x)",   "arcsec(x)",
        "arccsc(x)", "arsinh(x)", "arcosh(x)", "artanh(x)",   "arsech(x)",
        "arcsch(x)", "arcoth(x)", "ln(x)",     "sqrt(x)",     "root(x):(3)",
        "x^(2/3)",   "x^(1/3)",   "x^(-1/2)",  "root(x):(4)", "exp(x)",
    };
    std::mt19937 random(66);
    std::uniform_int_distribution<int32_t> quarter(-16, 16);
    int32_t solved = 0;
    int32_t refused = 0;
    for (const char* side : sides) {
        for (int32_t round = 0; round < 4; ++round) {
            const int32_t k = quarter(random);
            const std::string text = std::string(side) + "=" + std::to_string(k) + "/4";
            SCOPED_TRACE(text);
            MathObj source = Given(text);
            MathObj x = Unknown(source);
            SelectOnly(x);
            const int32_t code = test::ThrownCode([] { ManipIsolate(); });
            if (code == CantIsolateFurtherError) {
                EXPECT_TRUE(RowsAfter(source).empty());
                ++refused;
                continue;
            }
            ASSERT_EQ(code, 0);
            ASSERT_EQ(RowsAfter(source).size(), 1U);
            MathObj relation = StatementExpr(GetSubObj(root(), IndexInParent(source) + 1));
            const std::optional<NumericScalar> r = TryNumericScalar(GetSubObj(relation, 1));
            if (!r || !std::isfinite(r->re) || !std::isfinite(r->im)) {
                continue; // a root at infinity, as for ln(x) = -infinity, is not compared
            }
            const OwnedObj value(r->im == 0 ? NewRealObj(r->re) : NewComplexObj(r->re, r->im));
            const OwnedObj at(
                ReplaceAllObj(DupObj(GetSubObj(StatementExpr(source), 0)), x, value.get()));
            const std::optional<NumericScalar> left = TryNumericScalar(at.get());
            ASSERT_TRUE(left.has_value());
            const double d = k / 4.0;
            EXPECT_NEAR(left->re, d, 1e-9 * std::max(1.0, std::abs(d)))
                << test::WriteExpr(relation);
            EXPECT_NEAR(left->im, 0, 1e-9 * std::max(1.0, std::abs(d)))
                << test::WriteExpr(relation);
            ++solved;
        }
    }
    EXPECT_GT(solved, 20);
    EXPECT_GT(refused, 10);
}

// The conclusion rows after `from`, those inside case sub-theories included, in row order.
std::vector<MathObj> ConclusionsAfter(MathObj from) {
    std::vector<MathObj> rows;
    MathObj theory = ParentOf(from);
    for (int32_t i = IndexInParent(from) + 1; i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_SUB_THEORY) {
            test::CollectConclusions(row, rows);
        } else if (ObjType(row) == OBJ_CONCLUSION) {
            rows.push_back(row);
        }
    }
    return rows;
}

// The value of expr with each var in vars replaced by the number beside it.
std::optional<NumericScalar> ValueAt(MathObj expr,
                                     const std::vector<std::pair<MathObj, double>>& vars) {
    OwnedObj at(DupObj(expr));
    for (const auto& [var, value] : vars) {
        const OwnedObj number(NewRealObj(value));
        at.reset(ReplaceAllObj(at.release(), var, number.get()));
    }
    return TryNumericScalar(at.get());
}

// The first variable below obj that is not x.
MathObj OtherVar(MathObj obj, MathObj x) {
    MathObj found = nullptr;
    ForEachObj(obj, [&](MathObj o) {
        if (found == nullptr && ObjType(o) == OBJ_VAR && !SameObj(o, x)) {
            found = o;
        }
    });
    return found;
}

// sqrt(x) and |x| equal to a*y^2 + b for random a and b: where the knowledge keeps the other
// side below 0 (a < 0 and b < 0, as in -y^2 - 1) Isolate refuses and concludes nothing, and
// indeed that side is negative at every point; otherwise each conclusion satisfies the equation
// at every point where the other side is not negative.
TEST_F(IsolateTest, NoRootIsMadeUpForASymbolicOtherSideKnownNegative) {
    Options(false, true);
    (void)Given("z<0");
    const struct {
        const char* given;
        std::initializer_list<int32_t> path;
    } fixed[] = {
        {"abs(x)=-y^2-1", {0, 0}},        {"sqrt(x)=-y^2-1", {0, 0}},
        {"root(x):(4)=-2*y^2-3", {0, 0}}, {"x^(2/3)=-y^2-1", {0, 0}},
        {"abs(x)+y^2=-1", {0, 0, 0}},     {"sqrt(x)=z-1", {0, 0}},
        {"x^(-2/3)=-y^4-1/2", {0, 0}},
    };
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.given);
        MathObj source = Given(c.given);
        ExpectRefused(source, At(source, c.path), c.given);
    }
    std::mt19937 random(762);
    std::uniform_int_distribution<int32_t> coefficient(-3, 3);
    std::uniform_real_distribution<double> point(-3.5, 3.5);
    int32_t refused = 0;
    int32_t checked = 0;
    for (int32_t round = 0; round < 24; ++round) {
        const int32_t a = coefficient(random) | 1;
        const int32_t b = coefficient(random);
        const std::string side = round % 2 == 0 ? "sqrt(x)" : "abs(x)";
        const std::string text = side + "=" + (a < 0 ? "-" : "") + std::to_string(std::abs(a)) +
                                 "*y^2" + (b < 0 ? "-" : "+") + std::to_string(std::abs(b));
        SCOPED_TRACE(text);
        MathObj source = Given(text);
        MathObj relation = StatementExpr(source);
        MathObj x = FirstVar(relation);
        MathObj y = OtherVar(relation, x);
        ASSERT_NE(y, nullptr);
        SelectOnly(x);
        const int32_t code = test::ThrownCode([] { ManipIsolate(); });
        if (a < 0 && b < 0) {
            EXPECT_EQ(code, CantIsolateFurtherError);
            EXPECT_TRUE(RowsAfter(source).empty());
            for (int32_t k = 0; k < 5; ++k) {
                const std::optional<NumericScalar> q =
                    ValueAt(GetSubObj(relation, 1), {{y, point(random)}});
                ASSERT_TRUE(q.has_value());
                EXPECT_LT(q->re, 0);
            }
            ++refused;
            continue;
        }
        ASSERT_EQ(code, 0);
        const std::vector<MathObj> rows = ConclusionsAfter(source);
        ASSERT_FALSE(rows.empty());
        for (MathObj row : rows) {
            MathObj result = StatementExpr(row);
            // The second case of |x| = q is -x = q.
            MathObj left = GetSubObj(result, 0);
            const bool negated = IsNegation(left);
            ASSERT_TRUE(SameObj(negated ? GetSubObj(left, 0) : left, x)) << test::WriteExpr(result);
            for (int32_t k = 0; k < 5; ++k) {
                const double yv = point(random);
                const std::optional<NumericScalar> q = ValueAt(GetSubObj(relation, 1), {{y, yv}});
                const std::optional<NumericScalar> r = ValueAt(GetSubObj(result, 1), {{y, yv}});
                ASSERT_TRUE(q.has_value() && r.has_value());
                if (q->re < 0) {
                    continue;
                }
                const std::optional<NumericScalar> at =
                    ValueAt(GetSubObj(relation, 0), {{x, negated ? -r->re : r->re}});
                ASSERT_TRUE(at.has_value());
                EXPECT_NEAR(at->re, q->re, 1e-9 * std::max(1.0, q->re)) << test::WriteExpr(result);
                ++checked;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(checked, 0);
}

// An even power of an odd root takes each value at two opposite real bases, as a square does:
// x^(2/3) = 4 has the roots 8 and -8, since (-8)^(2/3) = ((-8)^(1/3))^2 = 4. Every conclusion
// satisfies its equation by value and none is missing; a sign the knowledge gives leaves one.
TEST_F(IsolateTest, AnEvenPowerOfAnOddRootGivesBothRoots) {
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        DeclareSpecialSymbol(root(), symbol.code);
    }
    Options(false, true);
    struct Case {
        std::string given;
        std::vector<double> roots;
    };
    std::vector<Case> cases = {
        {"x^(2/3)=4", {-8, 8}},    {"x^(4/3)=16", {-8, 8}},  {"x^(2/5)=4", {-32, 32}},
        {"x^(-2/3)=1/4", {-8, 8}}, {"x^(6/9)=9", {-27, 27}}, {"x^2=4", {-2, 2}},
        {"x^(1/3)=-2", {-8}},      {"sqrt(x)=4", {16}},      {"arcsin(x)=1/2", {std::sin(0.5)}},
    };
    std::mt19937 random(763);
    std::uniform_int_distribution<int32_t> pick(0, 2);
    std::uniform_int_distribution<int32_t> quarter(1, 20);
    const int32_t evens[] = {2, 4, 8};
    const int32_t odds[] = {3, 5, 7};
    for (int32_t round = 0; round < 8; ++round) {
        const int32_t p = evens[pick(random)];
        const int32_t q = odds[pick(random)];
        const int32_t k = quarter(random);
        const double r = std::pow(k / 4.0, static_cast<double>(q) / p);
        cases.push_back(
            {"x^(" + std::to_string(p) + "/" + std::to_string(q) + ")=" + std::to_string(k) + "/4",
             {-r, r}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        MathObj source = Given(c.given);
        MathObj relation = StatementExpr(source);
        MathObj x = Unknown(source);
        SelectOnly(x);
        ASSERT_EQ(test::ThrownCode([] { ManipIsolate(); }), 0);
        std::vector<double> found;
        const std::optional<NumericScalar> want = TryNumericScalar(GetSubObj(relation, 1));
        ASSERT_TRUE(want.has_value());
        for (MathObj row : ConclusionsAfter(source)) {
            MathObj result = StatementExpr(row);
            const std::optional<NumericScalar> r = TryNumericScalar(GetSubObj(result, 1));
            ASSERT_TRUE(r.has_value()) << test::WriteExpr(result);
            EXPECT_NEAR(r->im, 0, 1e-9) << test::WriteExpr(result);
            const std::optional<NumericScalar> left = ValueAt(GetSubObj(relation, 0), {{x, r->re}});
            ASSERT_TRUE(left.has_value());
            EXPECT_NEAR(left->re, want->re, 1e-9 * std::max(1.0, want->re))
                << test::WriteExpr(result);
            EXPECT_NEAR(left->im, 0, 1e-9) << test::WriteExpr(result);
            found.push_back(r->re);
        }
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found.size(), c.roots.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i], c.roots[i], 1e-9 * std::max(1.0, std::abs(c.roots[i])));
        }
    }
    // A base the knowledge keeps negative or positive has one root.
    (void)Given("u<0");
    (void)Given("v>0");
    for (const auto& [given, expected] :
         {std::pair{"u^(2/3)=4", -8.0}, std::pair{"v^(2/3)=4", 8.0}}) {
        SCOPED_TRACE(given);
        MathObj source = Given(given);
        SelectOnly(FirstVar(StatementExpr(source)));
        ASSERT_EQ(test::ThrownCode([] { ManipIsolate(); }), 0);
        const std::vector<MathObj> rows = ConclusionsAfter(source);
        ASSERT_EQ(rows.size(), 1U);
        const std::optional<NumericScalar> r =
            TryNumericScalar(GetSubObj(StatementExpr(rows.front()), 1));
        ASSERT_TRUE(r.has_value());
        EXPECT_NEAR(r->re, expected, 1e-9);
    }
}

// Of the cases a level splits into, only those concluding a point where the equation is
// undefined go: (x^2-1)/(x+1) = 0 keeps x = 1 and drops x = -1, (x^2-4)/(x-2) = 0 keeps x = -2.
// The value kept satisfies the equation by value, and Undo takes the conclusion away.
TEST_F(IsolateTest, OnlyTheCasesWhereTheEquationIsUndefinedGo) {
    const struct {
        const char* given;
        double root;
    } cases[] = {{"(x^2-1)/(x+1)=0", 1}, {"(x^2-4)/(x-2)=0", -2}, {"(x^2-9)/(x+3)=0", 3}};
    for (const bool simplify : {false, true}) {
        Options(simplify, true);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.given) + (simplify ? " simplified" : " as derived"));
            Clear();
            MathObj source = Given(c.given);
            MathObj relation = StatementExpr(source);
            MathObj x = FirstVar(relation);
            SelectOnly(x);
            ASSERT_EQ(test::ThrownCode([] { ManipIsolate(); }), 0);
            const std::vector<MathObj> rows = ConclusionsAfter(source);
            ASSERT_EQ(rows.size(), 1U) << ::testing::PrintToString(RowsAfter(source));
            EXPECT_EQ(RowsAfter(source).size(), 1U);
            // As derived, the value may still hold x times 0: it is simplified first.
            OwnedObj value(DupObj(GetSubObj(StatementExpr(rows.front()), 1)));
            {
                const AutoSimplifyForced forced;
                value.reset(SimplifyRepeated(value.release()));
            }
            const std::optional<NumericScalar> r = TryNumericScalar(value.get());
            ASSERT_TRUE(r.has_value()) << Text(rows.front());
            EXPECT_NEAR(r->re, c.root, 1e-12);
            EXPECT_NEAR(r->im, 0, 1e-12);
            const std::optional<NumericScalar> left = ValueAt(GetSubObj(relation, 0), {{x, r->re}});
            ASSERT_TRUE(left.has_value());
            ASSERT_TRUE(std::isfinite(left->re));
            EXPECT_NEAR(left->re, 0, 1e-12);
            DoUndo();
            EXPECT_TRUE(RowsAfter(source).empty());
            EXPECT_EQ(Text(source), Normal(c.given));
        }
    }
}

// An equation with no solution at all concludes nothing and says so: 1/x = 0 isolates to a
// value that is no number (x = 1/0).
TEST_F(IsolateTest, NoConclusionWhereTheValueIsNoNumber) {
    for (const bool simplify : {false, true}) {
        for (const bool arbitrary : {false, true}) {
            Options(simplify, arbitrary);
            for (const char* given : {"1/x=0", "5/x=0"}) {
                SCOPED_TRACE(given);
                Clear();
                MathObj source = Given(given);
                SelectOnly(FirstVar(StatementExpr(source)));
                EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), IsolateNoSolutionError);
                EXPECT_TRUE(RowsAfter(source).empty())
                    << ::testing::PrintToString(RowsAfter(source));
                EXPECT_EQ(Text(source), Normal(given));
            }
        }
    }
}

// Undoing a division multiplies by the divisor as though it were never 0: a value found that
// way where the equation divides by 0 (x/(x-1) = 1/(x-1) gives x = 1) is no solution. Isolate
// says why and concludes nothing; a value where the divisors are not 0 is concluded, and it
// satisfies the equation by value.
TEST_F(IsolateTest, NoConclusionWhereTheEquationIsUndefined) {
    for (const bool simplify : {false, true}) {
        SCOPED_TRACE(simplify ? "simplified" : "as derived");
        Options(simplify, false);
        for (const char* given : {"x/(x-1)=1/(x-1)", "x/(x-a)=a/(x-a)", "(x+2)/(x+3)=(-1)/(x+3)",
                                  "x*(x-1)^(-1)=(x-1)^(-1)"}) {
            SCOPED_TRACE(given);
            MathObj source = Given(given);
            SelectOnly(FirstVar(StatementExpr(source)));
            EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), IsolateUndefinedPointError);
            EXPECT_TRUE(RowsAfter(source).empty());
            EXPECT_EQ(Text(source), Normal(given));
        }
    }
    // A level split into cases before the point was found: the case at the point goes, the
    // other (x = -1, where both sides are -1/2) stays.
    Options(false, true);
    MathObj split = Given("x^2/(x-1)=1/(x-1)");
    SelectOnly(At(split, {0, 0, 0}));
    EXPECT_EQ(test::ThrownCode([] { ManipIsolate(); }), 0);
    const std::vector<MathObj> kept = ConclusionsAfter(split);
    ASSERT_EQ(kept.size(), 1U) << ::testing::PrintToString(RowsAfter(split));
    OwnedObj keptValue(DupObj(GetSubObj(StatementExpr(kept.front()), 1)));
    {
        const AutoSimplifyForced forced;
        keptValue.reset(SimplifyRepeated(keptValue.release()));
    }
    const std::optional<NumericScalar> minusOne = TryNumericScalar(keptValue.get());
    ASSERT_TRUE(minusOne.has_value());
    EXPECT_NEAR(minusOne->re, -1, 1e-12);
    EXPECT_EQ(Text(split), Normal("x^2/(x-1)=1/(x-1)"));
    Options(true, false);
    std::mt19937 random(764);
    std::uniform_int_distribution<int32_t> number(-5, 5);
    int32_t refused = 0;
    int32_t solved = 0;
    for (int32_t round = 0; round < 30; ++round) {
        const int32_t c = number(random);
        const int32_t d = round % 5 == 0 ? c : number(random);
        const std::string text = "x/(x" + std::string(c < 0 ? "+" : "-") +
                                 std::to_string(std::abs(c)) + ")=(" + std::to_string(d) + ")/(x" +
                                 (c < 0 ? "+" : "-") + std::to_string(std::abs(c)) + ")";
        SCOPED_TRACE(text);
        MathObj source = Given(text);
        MathObj relation = StatementExpr(source);
        MathObj x = FirstVar(relation);
        SelectOnly(x);
        const int32_t code = test::ThrownCode([] { ManipIsolate(); });
        if (c == d) {
            EXPECT_EQ(code, IsolateUndefinedPointError);
            EXPECT_TRUE(RowsAfter(source).empty());
            ++refused;
            continue;
        }
        ASSERT_EQ(code, 0);
        const std::vector<MathObj> rows = ConclusionsAfter(source);
        ASSERT_EQ(rows.size(), 1U);
        const std::optional<NumericScalar> r =
            TryNumericScalar(GetSubObj(StatementExpr(rows.front()), 1));
        ASSERT_TRUE(r.has_value());
        const std::optional<NumericScalar> left = ValueAt(GetSubObj(relation, 0), {{x, r->re}});
        const std::optional<NumericScalar> right = ValueAt(GetSubObj(relation, 1), {{x, r->re}});
        ASSERT_TRUE(left.has_value() && right.has_value());
        ASSERT_TRUE(std::isfinite(left->re));
        EXPECT_NEAR(left->re, right->re, 1e-9 * std::max(1.0, std::abs(right->re)));
        ++solved;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(solved, 0);
}

} // namespace
} // namespace qv
