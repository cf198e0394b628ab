// A graph made from the menus in a notebook that declares nothing yet: the user is asked about
// the names typed and to name pi, which the graph's animation runs over, and the variable named
// x runs along the horizontal axis even when another independent name comes first.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "math/numbers.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/selection.h"
#include "support/expr_text.h"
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
            // The name of the built-in pi a new graph's animation runs over, proposed.
            names.emplace_back("(pi)");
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

// Each case in a notebook of its own, which declares nothing.
class GraphQuestions : public test::NotebookFixture,
                       public ::testing::WithParamInterface<GraphCase> {};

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
}

INSTANTIATE_TEST_SUITE_P(
    Equations, GraphQuestions,
    ::testing::Values(
        // The order the names are written in does not put a on the horizontal axis.
        GraphCase{"y=a*sin(x)", {"y", "a", "sin", "x", "(pi)"}, "x,y", "x=left...right"},
        GraphCase{"y=x*sin(a)", {"y", "x", "sin", "a", "(pi)"}, "x,y", "x=left...right"},
        // Nothing named x: the first name of the right side is the horizontal one.
        GraphCase{"y=b*t^2", {"y", "b", "t", "(pi)"}, "b,y", "b=left...right"}));

} // namespace
} // namespace qv
