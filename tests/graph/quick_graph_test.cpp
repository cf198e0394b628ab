// Graphs made the quick way (the new-graph commands on a selection) and lines added to a
// graph: each graph keeps its bounds to itself, so any number of them live in one notebook,
// and every curve asked for is drawn.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "dialogs/name_dialogs.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "framework/measure_port.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "support/compiled_texts.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/fixed_metrics.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using test::WriteExpr;

constexpr int32_t GRAPH_2D_COMMAND = 30465;
constexpr int32_t GRAPH_3D_COMMAND = 30466;
constexpr int32_t PORT_SIZE = 2000;
constexpr int32_t RESOLUTION = 21;
constexpr LevelFonts FONTS = {101, 102, 103};
constexpr std::array<int32_t, 3> LEVEL_PX = {18, 13, 11};

double Square(double x) {
    return x * x;
}
double Cube(double x) {
    return x * x * x;
}

// A notebook without graph bounds at its root (each graph declares its own), x, y and z
// declared, drawing to a recording port on fixed metrics.
class QuickGraphs : public test::PlotFixture {
protected:
    QuickGraphs() {
        for (const char* name : {"x", "y", "z"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        NotebookSettings& s = notebook->settings;
        s.mainSize = 14;
        s.smallSize = 10;
        s.tinySize = 9;
        s.plainFonts = FONTS;
        s.variableFonts = FONTS;
        s.boldFonts = FONTS;
        s.symbolFonts = FONTS;
        for (size_t l = 0; l < FONTS.size(); ++l) {
            metrics.setSize(FONTS[l], LEVEL_PX[l]);
        }
        SetNotebookFonts(&s);
        SetCurPort(&port);
        _updateBox = oZone{-PORT_SIZE, -PORT_SIZE, PORT_SIZE, PORT_SIZE, 0, 0};
    }
    ~QuickGraphs() override {
        ForgetNotebookFonts(&notebook->settings);
        _curPort = nullptr;
    }
    QuickGraphs(const QuickGraphs&) = delete;
    QuickGraphs& operator=(const QuickGraphs&) = delete;
    QuickGraphs(QuickGraphs&&) = delete;
    QuickGraphs& operator=(QuickGraphs&&) = delete;

    MathObj SelectStatement(std::string_view text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
        return row;
    }
    std::vector<MathObj> Graphs() const {
        std::vector<MathObj> graphs;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            if (IsGraphObj(GetSubObj(root(), i))) {
                graphs.push_back(GetSubObj(root(), i));
            }
        }
        return graphs;
    }
    static std::vector<MathObj> Rows(MathObj graph, char type) {
        std::vector<MathObj> rows;
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
            if (ObjType(GetSubObj(graph, i)) == type) {
                rows.push_back(GetSubObj(graph, i));
            }
        }
        return rows;
    }
    // The theory's own declaration of the built-in symbol, if any.
    static MathObj OwnSymbolDecl(MathObj theory, int32_t code) {
        for (MathObj row : Rows(theory, OBJ_DECLARATION)) {
            if (DeclSymbolCode(row) == code) {
                return row;
            }
        }
        return nullptr;
    }
    // The declarations of the graph bounds the variables in obj refer to.
    static std::vector<MathObj> BoundsIn(MathObj obj) {
        std::vector<MathObj> found;
        if (ObjType(obj) == OBJ_VAR) {
            MathObj decl = getvardef(obj);
            const int32_t code = decl != nullptr ? DeclSymbolCode(decl) : -1;
            if (code >= FIRST_GRAPH_BOUND && code <= LAST_GRAPH_BOUND) {
                found.push_back(decl);
            }
            return found;
        }
        if (IsLeafType(obj)) {
            return found;
        }
        for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
            for (MathObj d : BoundsIn(GetSubObj(obj, i))) {
                found.push_back(d);
            }
        }
        return found;
    }
    // The root's declarations of graph bounds (left ... radius).
    int32_t RootBounds() const {
        int32_t n = 0;
        for (int32_t code = FIRST_GRAPH_BOUND; code <= LAST_GRAPH_BOUND; ++code) {
            n += OwnSymbolDecl(root(), code) != nullptr ? 1 : 0;
        }
        return n;
    }
    // Computes and draws the graph at the origin.
    void Draw(MathObj graph) {
        RebuildKnowledge(root());
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 600;
        m[M_ABS_BOTTOM] = 400;
        SetGraphGeometry(graph);
        port.clear();
        DrawGraphContents(graph);
    }
    // The (x, y) value a curve sample stands for.
    static std::array<double, 2> SampleValue(const CurveSample& s) {
        const auto& a = _graphGeom.axes;
        return {(s.point.at[0] / 4096.0 + 1) / 2 * a[0].width + a[0].low,
                (s.point.at[1] / 4096.0 + 1) / 2 * a[1].width + a[1].low};
    }
    // Every sample of the drawn curve lies on y = f(x), and there are more than the two ends.
    static void ExpectCurveOf(MathObj curve, double (*f)(double)) {
        const ObjHandle* buffer = ElemBuffer(curve);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(CurveSamplesState(buffer), SAMPLES_ALONG_RANGE);
        ASSERT_GT(CurveSampleCount(buffer), 2);
        for (int32_t i = 0; i < CurveSampleCount(buffer); ++i) {
            const auto [x, y] = SampleValue(GetCurveSample(buffer, i));
            EXPECT_NEAR(y, f(x), 0.01 * (1 + std::fabs(f(x)))) << "x = " << x;
        }
    }

    test::ScriptedAnswers answers;
    test::FixedMetrics metrics;
    test::RecordingPort port{PORT_SIZE, PORT_SIZE, RESOLUTION};
};

// Control+G on y = x^2 plots it, and so does a second one on z = x^3: two graphs, each with
// its own curve and its own bounds, nothing declared at the root and no alert.
TEST_F(QuickGraphs, EachQuickGraphDrawsItsCurveAndKeepsItsBounds) {
    (void)SelectStatement("y=x^2");
    ASSERT_TRUE(NewGraphCommand(GRAPH_2D_COMMAND));
    (void)SelectStatement("z=x^3");
    ASSERT_TRUE(NewGraphCommand(GRAPH_2D_COMMAND));
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    EXPECT_EQ(RootBounds(), 0);
    const std::vector<MathObj> graphs = Graphs();
    ASSERT_EQ(graphs.size(), 2U);
    const std::array<double (*)(double), 2> curves = {&Square, &Cube};
    for (size_t g = 0; g < graphs.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(Rows(graphs[g], OBJ_DECLARATION).size(), 4U);
        const std::vector<MathObj> lines = Rows(graphs[g], OBJ_CURVE);
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(WriteExpr(GetSubObj(lines[0], 1)), g == 0 ? "x,y" : "x,z");
        Draw(graphs[g]);
        ExpectCurveOf(lines[0], curves[g]);
    }
}

// In a notebook that has no pi yet, a new graph's animation settings (0 : 2 pi, step pi / 5)
// name the built-in constant: the user never typed pi, so it is declared with its meaning in
// the root without a question, once for both graphs, and the step is pi / 5 by value.
TEST_F(QuickGraphs, ANewGraphAnimatesOverTheBuiltInPi) {
    MathObj pi = OwnSymbolDecl(root(), PI_CODE);
    ASSERT_NE(pi, nullptr);
    DeleteSubObjs(root(), IndexInParent(pi), IndexInParent(pi) + 1);
    for (const int32_t code : {GRAPH_2D_COMMAND, GRAPH_3D_COMMAND}) {
        SCOPED_TRACE(code);
        (void)SelectStatement(code == GRAPH_2D_COMMAND ? "y=x^2" : "z=x^2-y^2");
        if (code == GRAPH_3D_COMMAND) {
            answers.expect("RunGraphVar3Dialog", 1);
        }
        ASSERT_TRUE(NewGraphCommand(code));
        RebuildKnowledge(root());
        MathObj declared = OwnSymbolDecl(root(), PI_CODE);
        ASSERT_NE(declared, nullptr);
        MathObj graph = Graphs().back();
        EXPECT_EQ(OwnSymbolDecl(graph, PI_CODE), nullptr);
        const int32_t animation = GraphSettingsIndex(graph) + (code == GRAPH_2D_COMMAND ? 2 : 3);
        MathObj step = GetSubObj(graph, animation + 1);
        ASSERT_EQ(ObjType(step), OBJ_QUOTIENT);
        ASSERT_EQ(ObjType(GetSubObj(step, 0)), OBJ_VAR) << WriteExpr(step);
        EXPECT_EQ(getvardef(GetSubObj(step, 0)), declared);
        const TheoryScope scope(graph);
        EXPECT_NEAR(CalcReal(step), 3.14159265358979 / 5, 1e-12);
    }
    for (const std::string& asked : answers.calls()) {
        EXPECT_EQ(asked.find("RunDeclare"), std::string::npos) << asked;
        EXPECT_EQ(asked.find("PredefName"), std::string::npos) << asked;
    }
}

// Without a statement selected the command makes the bare graph (axes and grids, no curve);
// made twice in one notebook, each keeps its bounds to itself (2-D and 3-D alike).
TEST_F(QuickGraphs, BareGraphsKeepTheirBoundsToThemselves) {
    for (const int32_t code :
         {GRAPH_2D_COMMAND, GRAPH_2D_COMMAND, GRAPH_3D_COMMAND, GRAPH_3D_COMMAND}) {
        UnselectAll();
        ASSERT_TRUE(NewGraphCommand(code));
    }
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    EXPECT_EQ(RootBounds(), 0);
    const std::vector<MathObj> graphs = Graphs();
    ASSERT_EQ(graphs.size(), 4U);
    for (MathObj graph : graphs) {
        EXPECT_TRUE(Rows(graph, OBJ_CURVE).empty());
        EXPECT_FALSE(Rows(graph, OBJ_AXES).empty());
        EXPECT_NE(OwnSymbolDecl(graph, SYMBOL_BOTTOM), nullptr);
        // The axes' ranges run between the graph's own bounds.
        for (MathObj axis : Rows(graph, OBJ_AXES)) {
            const std::vector<MathObj> bounds = BoundsIn(GetSubObj(axis, 2));
            EXPECT_EQ(bounds.size(), 2U) << WriteExpr(GetSubObj(axis, 2));
            for (MathObj decl : bounds) {
                EXPECT_EQ(ParentOf(decl), graph);
            }
        }
    }
}

// Control+K on z = x^2 - y^2 makes a surface graph of it; a second beside it meets no name
// twice.
TEST_F(QuickGraphs, QuickSurfacesCoexist) {
    // The surface's variables are confirmed in their dialog, as it opens.
    answers.expect("RunGraphVar3Dialog", 1);
    answers.expect("RunGraphVar3Dialog", 1);
    (void)SelectStatement("z=x^2-y^2");
    ASSERT_TRUE(NewGraphCommand(GRAPH_3D_COMMAND));
    (void)SelectStatement("z=x*y");
    ASSERT_TRUE(NewGraphCommand(GRAPH_3D_COMMAND));
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    EXPECT_EQ(RootBounds(), 0);
    const std::vector<MathObj> graphs = Graphs();
    ASSERT_EQ(graphs.size(), 2U);
    for (MathObj graph : graphs) {
        EXPECT_EQ(ObjType(graph), OBJ_GRAPH_3D);
        EXPECT_EQ(Rows(graph, OBJ_SURFACE).size(), 1U);
    }
}

// Two lines in one graph as a lesson makes them, in a notebook that has a graph already:
// y_1 = x^2 - 3 graphed, then y_2 = 2x + 1 (the statement after the graph) added as a line.
// Both are in the graph just above y_2 and both are drawn.
TEST_F(QuickGraphs, ASecondLineAddedToAGraphIsDrawn) {
    UnselectAll();
    ASSERT_TRUE(NewGraphCommand(GRAPH_2D_COMMAND));
    MathObj first = AddStatement("y_1=x^2-3");
    (void)AddStatement("y_2=2*x+1");
    RebuildKnowledge(root());
    SelectObj(Expr(first), SEL_WHOLE);
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    MathObj second = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(second), OBJ_STATEMENT);
    UnselectAll();
    SelectObj(Expr(second), SEL_WHOLE);
    ASSERT_EQ(NewGraph(WHAT_LINE, 0), 1);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    const std::vector<MathObj> graphs = Graphs();
    ASSERT_EQ(graphs.size(), 2U);
    EXPECT_TRUE(Rows(graphs[0], OBJ_CURVE).empty());
    const std::vector<MathObj> lines = Rows(graphs[1], OBJ_CURVE);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(WriteExpr(GetSubObj(lines[0], 1)), "x,y_1");
    EXPECT_EQ(WriteExpr(GetSubObj(lines[1], 1)), "x,y_2");
    Draw(graphs[1]);
    ExpectCurveOf(lines[0], [](double x) { return Square(x) - 3; });
    ExpectCurveOf(lines[1], [](double x) { return 2 * x + 1; });
}

// Escape at any point of making a graph, of a selected equation or a bare one, leaves no
// graph the current theory: a later command would read its names from a half-made graph.
TEST_F(QuickGraphs, AnInterruptedGraphLeavesNoGraphCurrent) {
    struct Case {
        int32_t command;
        const char* equation; // null: a bare graph
    };
    for (const Case& c : {Case{GRAPH_2D_COMMAND, "y=x^2"}, Case{GRAPH_2D_COMMAND, nullptr},
                          Case{GRAPH_3D_COMMAND, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.command << " " << (c.equation ? c.equation : "bare"));
        int32_t interrupted = 0;
        for (int32_t poll = 1;; ++poll) {
            if (c.equation == nullptr) {
                UnselectAll();
            } else {
                (void)SelectStatement(c.equation);
            }
            test::EscapeOnPoll keys;
            const ScopedSeam<KeyEventSource> installed(keys);
            keys.armAtPoll(poll);
            try {
                (void)NewGraphCommand(c.command);
            } catch (const QvError& e) {
                EXPECT_EQ(e.code, oUserInterruptError);
                EXPECT_EQ(_curTheory, nullptr) << "Escape at poll " << poll;
                ++interrupted;
                continue;
            }
            EXPECT_EQ(_curTheory, nullptr);
            break;
        }
        EXPECT_GT(interrupted, 0);
    }
}

} // namespace
} // namespace qv
