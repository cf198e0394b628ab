// A numerically solved conclusion with its companion graph, written through the notebook file
// writer and read back: editing its equation solves it again and moves the graph with it.

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/evaluate.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::WriteExpr;

constexpr int32_t SOLVE_PORT_SIZE = 1000;

// Builds the solved notebook and measures where its graph plots the marker. Drawing changes the
// global display metrics and current port, so the constructor copies the metrics and the
// destructor puts them back.
class NumSolveFile : public test::ManipFixture {
protected:
    NumSolveFile()
        : saved(_dispMetrics) {
        (void)DeclareVar("x", CLASS_VARIABLE, root());
        for (int32_t code = 64; code <= 67; ++code) {
            DeclareSpecialSymbol(root(), code);
        }
        SetReComputeOptions(true);
    }
    ~NumSolveFile() override {
        _dispMetrics = saved;
        // The port is a member and dies right after this body, so the global pointer must not keep
        // its address.
        _curPort = nullptr;
    }
    NumSolveFile(const NumSolveFile&) = delete;
    NumSolveFile& operator=(const NumSolveFile&) = delete;
    NumSolveFile(NumSolveFile&&) = delete;
    NumSolveFile& operator=(NumSolveFile&&) = delete;

    // The notebook a file brings: x^2 = 2 solved over 0...3 into x = root, its graph showing
    // both sides and the solution marked.
    void Build() {
        MathObj equation = AddStatement("x^2=2");
        MathObj range = AddStatement("x=0...3");
        MathObj graph = NewGraphObj(ReadExpr("-5...5"), ReadExpr("-5...5"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        AppendRow(graph, root());
        // Both curves start as the same line at height 0 and the marker at the origin; solving the
        // conclusion gives them their real expressions.
        MathObj left = NewLineElem(ReadExpr("(x,0)"), ReadExpr("x=left...right"), 5);
        MathObj right = NewLineElem(ReadExpr("(x,0)"), ReadExpr("x=left...right"), 5);
        MathObj marker = NewPointSetObj(ReadExpr("(0,0)"), NewPlaceholderObj(), ReadExpr("4"), 5);
        for (MathObj elem : {left, right, marker}) {
            AppendRow(elem, graph);
        }
        RebuildKnowledge(root());
        // The 0 is only a starting value: the conclusion is marked out of date and queued below,
        // and the idle run replaces it with the root.
        MathObj c = AddStatement("x=0");
        txconc(c, nullptr);
        // The order matters to the test, which expects the graph at index 2 of the dependency list
        // and the marker at index 5.
        for (MathObj row : {equation, range, graph, left, right, marker}) {
            (void)ContingIndex(c, row);
        }
        (void)RememberPath(c, GetSubObj(Expr(c), 0), SEL_WHOLE);
        LogStep(STEP_NUM_SOLVE, c);
        StatementFields(c).flags |= STATEMENT_OUT_OF_DATE;
        QueueReCompute(c);
        EXPECT_GE(IdleUntilQuiet(), 1);
    }

    // Looks only at the direct rows of the given theory, so elements of a graph are found by
    // passing the graph itself. Null when no row matches.
    template <typename Pred>
    static MathObj Find(MathObj theory, Pred pred) {
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            MathObj row = GetSubObj(theory, i);
            if (row != nullptr && pred(row)) {
                return row;
            }
        }
        return nullptr;
    }
    // Skip counts down only on rows of the right type, because the type test comes first. With
    // skip 1 the first curve compares 1 with 0 and is passed over, and the second compares 0 with
    // 0 and is returned.
    static MathObj OfType(MathObj theory, char type, int32_t skip = 0) {
        return Find(theory,
                    [type, &skip](MathObj row) { return ObjType(row) == type && skip-- == 0; });
    }

    // Draws the graph's contents on the recording port; answers the marker's plotted point.
    std::array<double, 2> DrawnMarker(MathObj graph, MathObj marker) {
        auto& m = _dispMetrics;
        m[M_SCALE] = 16;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 400;
        m[M_ABS_BOTTOM] = 300;
        SetCurPort(&port);
        SetGraphGeometry(graph);
        // Empties the port so that its lines afterwards come from this drawing alone.
        port.clear();
        DrawGraphContents(graph);
        EXPECT_FALSE(port.lines().empty());
        if (CurveSampleCount(ElemBuffer(marker)) < 1) {
            ADD_FAILURE() << "the marker was not computed";
            return {NAN, NAN};
        }
        const PlotPoint p = GetCurveSample(ElemBuffer(marker), 0).point;
        // Plotted coordinates run from -4096 at an axis's low end to 4096 at its high end; this
        // turns them back into axis values. On an axis from -5 to 5, 1159 gives about 1.4148. One
        // plotted unit is there about 0.0012, which is why the test compares with a tolerance of
        // 2e-3.
        const auto& a = _graphGeom.axes;
        return {(p.at[0] / 4096.0 + 1) / 2 * a[0].width + a[0].low,
                (p.at[1] / 4096.0 + 1) / 2 * a[1].width + a[1].low};
    }

    test::RecordingPort port{SOLVE_PORT_SIZE, SOLVE_PORT_SIZE};

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

TEST_F(NumSolveFile, TheCompanionGraphIsReadBackAndFollowsTheEquation) {
    // The file's head names the version by its real text.
    const ScopedSeam<StringProvider> strings(test::compiledStrings());
    Build();
    const std::string text = test::WriteNotebookText(*notebook);
    const std::unique_ptr<Notebook> read = test::ReadNotebookText(text);
    // From here on the test works on the notebook read back, not on the fixture's; this local
    // hides the fixture's root().
    MathObj root = read->root;
    RebuildKnowledge(root);
    MathObj equation = Find(root, [](MathObj row) {
        return ObjType(row) == OBJ_STATEMENT && WriteExpr(StatementExpr(row)) == "x^2=2";
    });
    MathObj conclusion = OfType(root, OBJ_CONCLUSION);
    MathObj graph = OfType(root, OBJ_GRAPH_2D);
    ASSERT_NE(equation, nullptr) << text;
    ASSERT_NE(conclusion, nullptr) << text;
    ASSERT_NE(graph, nullptr) << text;
    // The second curve shows the equation's right side.
    MathObj right = OfType(graph, OBJ_CURVE, 1);
    MathObj marker = OfType(graph, OBJ_POINT_SET);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(marker, nullptr);
    // The conclusion still depends on the six rows, the graph's among them.
    const ObjHandle* list = ContingListOf(conclusion);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ContingCount(list), 6);
    EXPECT_EQ(ContingItem(list, 2), graph);
    EXPECT_EQ(ContingItem(list, 5), marker);
    const std::array<double, 2> before = DrawnMarker(graph, marker);
    // The marker sits where the two sides meet: x is the root and the height is the right side's
    // value, 2.
    EXPECT_NEAR(before[0], std::sqrt(2.0), 2e-3);
    EXPECT_NEAR(before[1], 2, 2e-3);
    // A copy, since the next DrawnMarker call clears the port.
    const std::vector<std::string> linesBefore = port.lines();

    SetSubObj(equation, 0, ReadExpr("x^2=3"));
    // Reported after the replacement, with the expression fetched again, so that the new one is
    // passed.
    NoteObjChanged(StatementExpr(equation));
    int32_t steps = 0;
    // The limit of 20 ends the loop even if recomputing never settles.
    while (steps < 20 && ReComputeStep(*read)) {
        ++steps;
    }
    EXPECT_GE(steps, 1);
    const double root3 = std::sqrt(3.0);
    EXPECT_NEAR(CalcReal(GetSubObj(StatementExpr(conclusion), 1)), root3, root3 * 1e-12);
    // The right curve has become the constant line at the new right side.
    EXPECT_EQ(WriteExpr(GetSubObj(right, 1)), "x,3");
    const std::array<double, 2> after = DrawnMarker(graph, marker);
    EXPECT_NEAR(after[0], root3, 2e-3);
    EXPECT_NEAR(after[1], 3, 2e-3);
    EXPECT_NE(port.lines(), linesBefore);
    // The notebook read back is destroyed when this test body ends, so the fixture's own is made
    // current first.
    notebook->makeCurrent();
}

} // namespace
} // namespace qv
