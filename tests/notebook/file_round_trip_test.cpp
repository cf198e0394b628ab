#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/manip_commands.h"
#include "math/conclusions.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/rederive.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ReadNotebookText;
using test::WriteNotebookText;

class NotebookFileRoundTrip : public test::NotebookFileTest {};

MathObj Row(const Notebook& nb, int32_t i) {
    return GetSubObj(nb.root, FirstProp(nb.root) + i);
}

MathObj LastRow(const Notebook& nb) {
    return GetSubObj(nb.root, SubObjCount(nb.root) - 1);
}

// A notebook read from a file, a part simplified into a conclusion, saved and read again:
// the same rows, and the conclusion still depends on its source.
TEST_F(NotebookFileRoundTrip, SimplifiedPartSurvivesSavingAndReading) {
    auto first = ReadNotebookText(test::NotebookFixtureText("milestone.pld"));
    first->makeCurrent();
    // Opening starts an undo record before the knowledge rebuild declares names.
    UndoReset();
    RebuildKnowledge(first->root);
    // Opening declared x and y in two rows before the statements.
    const int32_t rows = SubObjCount(first->root) - FirstProp(first->root);
    ASSERT_EQ(rows, 4);
    MathObj statement = Row(*first, 3);
    MathObj product = GetSubObj(GetSubObj(statement, 0), 1);
    ASSERT_EQ(ObjType(product), OBJ_PRODUCT);
    MathObj part = GetSubObj(product, 1);
    UnselectAll();
    SelectObj(part, SEL_WHOLE);
    UndoReset();
    ManipSimplify();
    ASSERT_EQ(SubObjCount(first->root), FirstProp(first->root) + rows + 1);
    ASSERT_EQ(ObjType(Row(*first, 4)), OBJ_CONCLUSION);
    const std::string text = WriteNotebookText(*first);

    auto second = ReadNotebookText(text);
    ASSERT_EQ(SubObjCount(second->root), SubObjCount(first->root));
    for (int32_t i = 0; i <= rows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ObjType(Row(*second, i)), ObjType(Row(*first, i)));
        EXPECT_EQ(Blk(Row(*second, i)).indent, Blk(Row(*first, i)).indent);
        EXPECT_TRUE(EquivObj(GetSubObj(Row(*second, i), 0), GetSubObj(Row(*first, i), 0)));
    }
    ObjHandle* list = ContingListOf(Row(*second, 4));
    ASSERT_NE(list, nullptr);
    bool dependsOnSource = false;
    for (int32_t k = 0; k < ContingCount(list); ++k) {
        dependsOnSource = dependsOnSource || ContingItem(list, k) == Row(*second, 3);
    }
    EXPECT_TRUE(dependsOnSource);
    EXPECT_EQ(WriteNotebookText(*second), text);
    EXPECT_TRUE(alerts.entries().empty());
}

// A conclusion read from a file keeps the result stored there. When its source changes, a
// step kind this program can replay derives it again; a step that cannot be replayed marks
// the conclusion as failing to re-derive, never the unchanged part as a success.
TEST_F(NotebookFileRoundTrip, ConclusionsReadFromAFileReDeriveOrSayTheyCannot) {
    // A Taylor series step recorded without the words that name its terms and variable: the
    // steps before it are replayed, then it fails.
    struct Case {
        int32_t kind;
        const char* afterEdit;
        int32_t error;
    };
    for (const Case& c : {Case{STEP_SIMPLIFY, "y=8", 0}, Case{STEP_EXPAND, "y=8", 0},
                          Case{STEP_TAYLOR, "y=7+1", ReManipSelectionError}}) {
        SCOPED_TRACE(c.kind);
        auto made = ReadNotebookText("~v356 200\n~w143 5 289 549 0 0 0 0 ~A(y=2+3)~p0\n0 ~e\n");
        made->makeCurrent();
        UndoReset();
        RebuildKnowledge(made->root);
        MathObj given = LastRow(*made);
        UnselectAll();
        SelectObj(GetSubObj(StatementExpr(given), 1), SEL_WHOLE);
        UndoReset();
        ApplyToSelections(SimplifyForCommand, c.kind);
        ASSERT_EQ(ObjType(LastRow(*made)), OBJ_CONCLUSION);
        ASSERT_EQ(test::WriteExpr(StatementExpr(LastRow(*made))), "y=5");
        UndoReset();
        const std::string text = WriteNotebookText(*made);
        made.reset();

        auto nb = ReadNotebookText(text);
        nb->makeCurrent();
        UndoReset();
        RebuildKnowledge(nb->root);
        MathObj conclusion = LastRow(*nb);
        MathObj source = GetSubObj(nb->root, IndexInParent(conclusion) - 1);
        ASSERT_EQ(ObjType(source), OBJ_STATEMENT);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        // The first step takes the source's relation, the second is the manipulation.
        ASSERT_NE(FirstStep(conclusion), nullptr);
        ASSERT_NE(FirstStep(conclusion)->next, nullptr);
        EXPECT_EQ(FirstStep(conclusion)->next->kind, c.kind);
        // Opened, nothing is derived again: the stored result stands.
        RunReComputeQueue();
        while (ReComputeStep(*nb)) {
        }
        EXPECT_EQ(test::WriteExpr(StatementExpr(conclusion)), "y=5");
        EXPECT_EQ(StatementFields(conclusion).error, 0);

        SetSubObj(source, 0, test::ReadExpr("y=7+1"));
        NoteObjChanged(StatementExpr(source));
        EXPECT_TRUE(IsOutOfDate(conclusion));
        RunReComputeQueue();
        int32_t steps = 0;
        while (steps < 10 && ReComputeStep(*nb)) {
            ++steps;
        }
        EXPECT_FALSE(IsOutOfDate(conclusion));
        EXPECT_EQ(StatementFields(conclusion).error, c.error);
        EXPECT_EQ(test::WriteExpr(StatementExpr(conclusion)), c.afterEdit);
        UndoReset();
    }
}

// A derivative operator in fraction form is written with each of its children as a slot:
// one written with its variable only (d/dx applied by a product) reads back with that one
// child, and one written with its slots keeps them; both write back as they were read. (The
// names and parentheses are as typed: the knowledge rebuild binds and strips them later.)
TEST_F(NotebookFileRoundTrip, FractionDerivativeOperatorsKeepTheirChildren) {
    struct Case {
        const char* row;
        const char* dump;
    };
    const std::vector<Case> cases = {
        {"DOverDx(x)*x^3", R"((* (p u (( (' "x"))) (^ (' "x") (n "3"))))"},
        {"POverPx(t)*f", R"((* (p v (( (' "t"))) (' "f")))"},
        {"DOverDx(DOverDx(x)*x)*x", R"((* (p u (( (* (p u (( (' "x"))) (' "x")))) (' "x")))"},
        {"DOverDx(x):(?):(?)", R"((p u (( (' "x")) (( (?)) (( (?))))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string text =
            std::string("~v356 200\n~w143 5 289 549 0 0 0 0 ~A(") + c.row + ")~p0\n0 ~e\n";
        auto first = ReadNotebookText(text);
        ASSERT_NE(first, nullptr);
        first->makeCurrent();
        MathObj row = LastRow(*first);
        ASSERT_EQ(ObjType(row), OBJ_STATEMENT);
        EXPECT_EQ(test::DumpObj(GetSubObj(row, 0)), c.dump);
        const std::string written = WriteNotebookText(*first);
        auto second = ReadNotebookText(written);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(WriteNotebookText(*second), written);
        EXPECT_EQ(test::DumpObj(GetSubObj(LastRow(*second), 0)), c.dump);
    }
}

std::string RowFile(const std::string& row) {
    return "~v356 200\n~w143 5 289 549 0 0 0 0 ~A(" + row + ")~p0\n0 ~e\n";
}

// Function forms are written with every child: integrals and bars with their limits, sums
// and products over an index with their bounds. Each reads back with exactly those children,
// also beside and inside other terms, and saved again writes the same text.
TEST_F(NotebookFileRoundTrip, FunctionFormsReadBackWithEveryChild) {
    struct Case {
        const char* row;
        const char* dump;
    };
    const std::vector<Case> cases = {
        {"L=Integral(1/x^2*d*x):(-1):(1)",
         R"((= (' "L") (j (( (* (/ (n "1") (^ (' "x") (n "2"))) (' "d") (' "x"))) (( (- (n "1"))) (( (n "1")))))"},
        {"L=EvaluateAt(x^2):(x=1):(x=3)",
         R"((= (' "L") () (( (^ (' "x") (n "2"))) (( (= (' "x") (n "1"))) (( (= (' "x") (n "3"))))))"},
        {"y=EvaluateAt(x^2+1):(x=0):(x=2)+1",
         R"((= (' "y") (+ () (( (+ (^ (' "x") (n "2")) (n "1"))) (( (= (' "x") (n "0"))) (( (= (' "x") (n "2")))) (n "1"))))"},
        {"L=Integral(x*d*x):(0):(1)+Integral(x^2*d*x):(1):(2)",
         R"((= (' "L") (+ (j (( (* (' "x") (' "d") (' "x"))) (( (n "0")) (( (n "1"))) (j (( (* (^ (' "x") (n "2")) (' "d") (' "x"))) (( (n "1")) (( (n "2"))))))"},
        {"L=2*EvaluateAt(x^3):(x=0):(x=1)",
         R"((= (' "L") (* (n "2") () (( (^ (' "x") (n "3"))) (( (= (' "x") (n "0"))) (( (= (' "x") (n "1")))))))"},
        {"Integral(Integral(x*y*d*x):(0):(1)*d*y):(0):(2)",
         R"((j (( (* (j (( (* (' "x") (' "y") (' "d") (' "x"))) (( (n "0")) (( (n "1"))) (' "d") (' "y"))) (( (n "0")) (( (n "2"))))"},
        // One limit typed so far; a bar with one; sums and products with fewer bounds than
        // their names make when typed.
        {"Integral(f):(a)", R"((j (( (' "f")) (( (' "a"))))"},
        {"EvaluateAt(f):(a)", R"(() (( (' "f")) (( (' "a"))))"},
        {"Summation(k):(k=1)", R"((s (( (' "k")) (( (= (' "k") (n "1")))))"},
        {"PiProduct(k):(k):(1)", R"((x (( (' "k")) (( (' "k")) (( (n "1"))))"},
        {"2*Summation(k):(k=1)+1",
         R"((+ (* (n "2") (s (( (' "k")) (( (= (' "k") (n "1"))))) (n "1")))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto first = ReadNotebookText(RowFile(c.row));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(test::DumpObj(GetSubObj(LastRow(*first), 0)), c.dump);
        // Saved (operands in brackets as the writer puts them) and opened again: the same.
        const std::string written = WriteNotebookText(*first);
        auto second = ReadNotebookText(written);
        EXPECT_EQ(WriteNotebookText(*second), written);
    }
}

// A function form with a number of children no object of its kind has is a damaged text:
// the file is refused, never read as another formula.
TEST_F(NotebookFileRoundTrip, FunctionFormsWithAChildCountOfNoObjectAreRefused) {
    for (const char* row : {"Summation(k)", "Integral(f):(a):(b):(c)", "EvaluateAt(f)",
                            "EvaluateAt(f):(a):(b):(c)", "root(x)", "Limit(x):(0)", "sqrt(x):(2)",
                            "PiProduct(k)", "y=abs(x):(1)+2", "Diff(f):(x):(2)"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(test::ThrownCode([&] { (void)ReadNotebookText(RowFile(row)); }),
                  oBadEncodingError);
    }
}

// A divergent definite integral that Simplify leaves is saved as the integral itself: opened
// again and simplified again, it is left again rather than taken as F(b) - F(a) (-1/x
// between -1 and 1 would say -2).
TEST_F(NotebookFileRoundTrip, ALeftImproperIntegralIsStillLeftAfterSavingAndOpening) {
    const std::string file = "~v356 200\n~w143 5 289 549 0 0 0 0 ~A(L=0)~p0\n0 ~e\n";
    const auto simplifyRight = [](Notebook& nb) {
        nb.makeCurrent();
        UndoReset();
        RebuildKnowledge(nb.root);
        MathObj statement = LastRow(nb);
        UnselectAll();
        SelectObj(GetSubObj(GetSubObj(statement, 0), 1), SEL_WHOLE);
        UndoReset();
        ManipSimplify();
    };
    auto first = ReadNotebookText(file);
    first->makeCurrent();
    // The statement's right side becomes the integral, as typed, its d the differential.
    DeclareSpecialSymbol(first->root, DIFFERENTIAL_CODE);
    MathObj equation = GetSubObj(LastRow(*first), 0);
    DisposeObj(DetachSubObj(equation, 1));
    SetSubObj(equation, 1, test::ReadExpr("Integral(x^(-2)*d*x):(-1):(1)"));
    simplifyRight(*first);
    EXPECT_TRUE(test::HasAlert(alerts, ImproperIntegralError));
    const std::string text = WriteNotebookText(*first);
    const size_t shown = alerts.entries().size();
    // Closed, and opened again.
    first.reset();

    auto second = ReadNotebookText(text);
    simplifyRight(*second);
    ASSERT_GT(alerts.entries().size(), shown);
    const std::string message = xErrorMessageText(ImproperIntegralError);
    EXPECT_NE(alerts.entries().back().text.find(message.substr(0, 24)), std::string::npos);
    const std::string written = test::WriteExpr(GetSubObj(LastRow(*second), 0));
    // Simplified again, the integrand may be written another way; the limits stay.
    EXPECT_EQ(written.rfind("L=Integral(", 0), 0U) << written;
    EXPECT_NE(written.find("*d*x):(-1):(1)"), std::string::npos) << written;
    EXPECT_EQ(written.find("EvaluateAt"), std::string::npos) << written;
}

} // namespace
} // namespace qv
