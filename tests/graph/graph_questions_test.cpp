// A graph made from the menus in a notebook that declares nothing yet: the user is asked about
// the names typed and about nothing else (not about the pi of the graph's animation, which is
// the built-in constant), and the variable named x runs along the horizontal axis even when
// another independent name comes first.

#include <numbers>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "math/equiv.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/notebook_fixture.h"
#include "x11/runner_seam.h"

struct _WidgetRec;

namespace qv {

using Widget = _WidgetRec*;
using XtPointer = void*;

// The interface file binds it; the generated table declares it the same way.
void Graph2DLinearCB(Widget, XtPointer, XtPointer);

namespace {

// Answers as a user taking every proposal: a name is declared with the kind proposed, a name
// of a built-in gets the built-in meaning. Records the names asked about and every other
// dialog, which it cancels.
class ProposalsTaken final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        if (runner.starts_with("RunDeclare")) {
            auto* r = static_cast<DeclareDialogRecord*>(record);
            names.push_back(ObjText(r->name));
            return runner == "RunDeclareNormalDialog" ? 0 : DECLARE_FIRST_SYMBOL;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            // A built-in symbol's name proposed: none is typed here, so this is a fault.
            names.emplace_back("(named " +
                               std::to_string(static_cast<PredefNameRecord*>(record)->code) + ")");
            return static_cast<PredefNameRecord*>(record)->editText[0] != '\0' ? PREDEF_ACCEPT
                                                                               : PREDEF_CANCEL;
        }
        others.emplace_back(runner);
        return 0;
    }
    std::vector<std::string> names;
    std::vector<std::string> others;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

struct GraphCase {
    const char* equation;
    std::vector<std::string> asked;
    const char* point;
    const char* range;
};

void PrintTo(const GraphCase& c, std::ostream* out) {
    *out << c.equation;
}

// The built-in pi's declarations among the theory's own rows.
std::vector<MathObj> PiDecls(MathObj theory) {
    std::vector<MathObj> found;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_DECLARATION && DeclSymbolCode(row) == PI_CODE) {
            found.push_back(row);
        }
    }
    return found;
}

// The value of a graph setting's part, where the graph's names mean what they mean there.
double ValueIn(MathObj graph, MathObj part) {
    const TheoryScope scope(graph);
    return CalcReal(part);
}

// Each case in a notebook of its own, which declares nothing.
class GraphQuestions : public test::NotebookFixture,
                       public ::testing::WithParamInterface<GraphCase> {};

class NewGraphPi : public test::NotebookFixture {};

TEST_P(GraphQuestions, ANewGraphAsksAboutTheTypedNamesAndPlotsAgainstX) {
    const GraphCase& c = GetParam();
    ProposalsTaken answers;
    MathObj row = AddStatement(c.equation);
    UnselectAll();
    SelectObj(Expr(row), SEL_WHOLE);
    Graph2DLinearCB(nullptr, nullptr, nullptr);
    EXPECT_EQ(answers.names, c.asked);
    EXPECT_TRUE(answers.others.empty()) << answers.others.front();
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj graph = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    MathObj curve = GetSubObj(graph, SubObjCount(graph) - 1);
    ASSERT_EQ(ObjType(curve), OBJ_CURVE);
    EXPECT_EQ(test::WriteExpr(GetSubObj(curve, 1)), c.point);
    EXPECT_EQ(test::WriteExpr(GetSubObj(curve, 2)), c.range);
    // The animation runs 0 ... 2 pi in steps of pi / 5, by value: its pi is the built-in
    // constant, declared once, in the root.
    ASSERT_EQ(PiDecls(root()).size(), 1U);
    EXPECT_TRUE(PiDecls(graph).empty());
    const int32_t animation = GraphSettingsIndex(graph) + 2;
    MathObj range = GetSubObj(GetSubObj(graph, animation), 1);
    ASSERT_EQ(ObjType(range), OBJ_RANGE) << test::WriteExpr(GetSubObj(graph, animation));
    EXPECT_NEAR(ValueIn(graph, GetSubObj(range, 0)), 0, 1e-15);
    EXPECT_NEAR(ValueIn(graph, GetSubObj(range, 1)), 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(ValueIn(graph, GetSubObj(graph, animation + 1)), std::numbers::pi / 5, 1e-12);
}

// The new graph written to a notebook file and read back is equal to the graph itself, and
// Undo takes back the graph and the pi it declared together.
TEST_F(NewGraphPi, ANewGraphReadsBackEqualAndUndoesWithItsPi) {
    ProposalsTaken answers;
    MathObj row = AddStatement("y=a*sin(x)");
    UnselectAll();
    SelectObj(Expr(row), SEL_WHOLE);
    Graph2DLinearCB(nullptr, nullptr, nullptr);
    const int32_t rows = SubObjCount(root());
    MathObj graph = GetSubObj(root(), rows - 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    ASSERT_EQ(PiDecls(root()).size(), 1U);

    // The file's header is written from the program's own texts.
    const ScopedSeam<StringProvider> fileTexts(test::compiledStrings());
    const std::string text = test::WriteNotebookText(*notebook);
    const std::unique_ptr<Notebook> again = test::ReadNotebookText(text);
    notebook->makeCurrent();
    MathObj read = GetSubObj(again->root, SubObjCount(again->root) - 1);
    ASSERT_EQ(ObjType(read), OBJ_GRAPH_2D);
    EXPECT_EQ(PiDecls(again->root).size(), 1U);
    EXPECT_TRUE(EquivObj(graph, read));
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;

    DoUndo();
    EXPECT_EQ(SubObjCount(root()), rows - 2);
    EXPECT_TRUE(PiDecls(root()).empty());
    EXPECT_EQ(ObjType(GetSubObj(root(), SubObjCount(root()) - 1)), OBJ_STATEMENT);
}

INSTANTIATE_TEST_SUITE_P(
    Equations, GraphQuestions,
    ::testing::Values(
        // The order the names are written in does not put a on the horizontal axis.
        GraphCase{"y=a*sin(x)", {"y", "a", "sin", "x"}, "x,y", "x=left...right"},
        GraphCase{"y=x*sin(a)", {"y", "x", "sin", "a"}, "x,y", "x=left...right"},
        GraphCase{"y=x^2", {"y", "x"}, "x,y", "x=left...right"},
        // Nothing named x: the first name of the right side is the horizontal one.
        GraphCase{"y=b*t^2", {"y", "b", "t"}, "b,y", "b=left...right"}));

} // namespace
} // namespace qv
