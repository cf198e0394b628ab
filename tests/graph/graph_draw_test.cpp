// Graphs computed and drawn on the recording port: curves, axes, grid families, contours,
// fields, point sets, surfaces and tags in a 2-D graph, the errors shown in the frame, and
// the draw queue of the notebook's idle work.

#include "graph/graph_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/pointer_hints.h"
#include "framework/measure_port.h"
#include "gen/rids.h"
#include "graph/contour_levels.h"
#include "graph/curve_draw.h"
#include "graph/curve_trace.h"
#include "graph/graph_draw_fixture.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/graph_rows.h"
#include "graph/plot_coords.h"
#include "graph/plot_sampler.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/peak_memory.h"
#include "support/recording_port.h"
#include "support/test_paths.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::RecordingPort;

size_t CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The texts drawn, in order.
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
    std::vector<std::string> texts;
    const std::string prefix = "drawDeluxeString(\"";
    for (const std::string& l : lines) {
        if (l.rfind(prefix, 0) == 0) {
            texts.push_back(l.substr(prefix.size(), l.find('"', prefix.size()) - prefix.size()));
        }
    }
    return texts;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A current notebook declaring x, y and n, on fixed metrics at 96 dots per inch, drawing to a
// recording port.
class GraphDrawTest : public test::GraphDrawFixture {
protected:
    GraphDrawTest()
        : GraphDrawFixture("n") {}

    // A 2-D graph over the ranges, with a 352 x 160 frame, in the notebook.
    MathObj AddGraph(const char* xRange, const char* yRange) {
        MathObj graph = NewGraphObj(ReadExpr(xRange), ReadExpr(yRange));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        AppendRow(graph, root());
        return graph;
    }
    static void RemoveLastRow(MathObj parent) {
        DeleteSubObjs(parent, SubObjCount(parent) - 1, SubObjCount(parent));
    }
    static MathObj Add(MathObj graph, MathObj elem) {
        AppendRow(elem, graph);
        return elem;
    }
    // Computes and draws the graph at the origin; answers the recorded calls.
    const std::vector<std::string>& Plot(MathObj graph) {
        RebuildKnowledge(root());
        PlaceAtOrigin();
        SetGraphGeometry(graph);
        port.clear();
        DrawGraphContents(graph);
        return port.lines();
    }
    static void PlaceAtOrigin() {
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 600;
        m[M_ABS_BOTTOM] = 400;
    }
    // The values a curve sample stands for, from its 4.12 coordinates.
    static std::array<double, 2> SampleValue(const PlotPoint& p) {
        const auto& a = _graphGeom.axes;
        return {(Fix12ToRealForTest(p.at[0]) + 1) / 2 * a[0].width + a[0].low,
                (Fix12ToRealForTest(p.at[1]) + 1) / 2 * a[1].width + a[1].low};
    }
    static double Fix12ToRealForTest(int32_t v) { return v / 4096.0; }
};

// --- Curves --------------------------------------------------------------------------------

// A straight line along the pixels keeps only its end samples: every interior sample has
// turn 0. (A slanted line is bent by the rounding to pixels, and its samples where that
// bend reaches a degree are kept, as the turn rule says.)
TEST_F(GraphDrawTest, AStraightLineKeepsOnlyItsEndSamples) {
    MathObj graph = AddGraph("-1...1", "-2...2");
    MathObj curve = Add(graph, NewLineElem(ReadExpr("(x,1+0*x)"), ReadExpr("x=-1...1"), 5));
    const uint64_t before = PlotPointEvaluations();
    const std::vector<std::string> lines = Plot(graph);
    // The first pass of 4 << 5 samples, each evaluated once, and nothing inserted.
    EXPECT_EQ(PlotPointEvaluations() - before, 128U);
    ASSERT_EQ(CurveSampleCount(ElemBuffer(curve)), 2);
    EXPECT_EQ(GetCurveSample(ElemBuffer(curve), 0).parameter, 0);
    EXPECT_EQ(GetCurveSample(ElemBuffer(curve), 1).parameter, 65535);
    EXPECT_EQ(CountPrefixed(lines, "moveTo"), 1U);
    EXPECT_EQ(CountPrefixed(lines, "lineTo"), 1U);
    // Drawn again, the kept samples are not evaluated again; only the middle of the two is
    // tried, as for any curve of two samples.
    const uint64_t again = PlotPointEvaluations();
    (void)Plot(graph);
    EXPECT_EQ(PlotPointEvaluations(), again + 1);
    EXPECT_EQ(CurveSampleCount(ElemBuffer(curve)), 2);
}

// 1/x leaves the plot near 0: samples are inserted where it does, each parameter evaluated
// once, and the pen is lifted once.
TEST_F(GraphDrawTest, AReciprocalGetsSamplesNearItsPoleAndOnePenLift) {
    MathObj graph = AddGraph("-1...1", "-1...1");
    MathObj curve = Add(graph, NewLineElem(ReadExpr("(x,1/x)"), ReadExpr("x=-1...1"), 5));
    const std::vector<uint16_t> firstPass = ResetCurveParameters(128);
    const uint64_t before = PlotPointEvaluations();
    const std::vector<std::string> lines = Plot(graph);
    const uint64_t evaluated = PlotPointEvaluations() - before;
    ObjHandle* buffer = ElemBuffer(curve);
    std::set<uint16_t> parameters;
    int32_t nearPole = 0;
    for (int32_t i = 0; i < CurveSampleCount(buffer); ++i) {
        const uint16_t p = GetCurveSample(buffer, i).parameter;
        parameters.insert(p);
        // Inserted between the first pass's samples where the curve leaves the plot for good:
        // beyond a plot height on either side of the box (|1/x| = 3) a point has no value.
        const bool inserted = std::find(firstPass.begin(), firstPass.end(), p) == firstPass.end();
        const double x = -1 + 2.0 * p / 65535;
        nearPole += inserted && std::fabs(std::fabs(x) - 1.0 / 3) < 0.02 ? 1 : 0;
    }
    EXPECT_EQ(parameters.size(), static_cast<size_t>(CurveSampleCount(buffer)));
    EXPECT_GT(evaluated, 128U);
    EXPECT_GE(nearPole, 2);
    EXPECT_EQ(CountPrefixed(lines, "moveTo"), 2U);
}

// A point free of the range variable is constant: two samples in 2-D. A horizontal line
// along the range ends with two samples too.
TEST_F(GraphDrawTest, AConstantCurveUsesTwoSamples) {
    MathObj graph = AddGraph("-1...1", "0...5");
    MathObj constant = Add(graph, NewLineElem(ReadExpr("(1,3)"), ReadExpr("x=-1...1"), 5));
    MathObj level = Add(graph, NewLineElem(ReadExpr("(x,3)"), ReadExpr("x=-1...1"), 5));
    (void)Plot(graph);
    EXPECT_EQ(CurveSamplesState(ElemBuffer(constant)), SAMPLES_CONSTANT);
    EXPECT_EQ(CurveSampleCount(ElemBuffer(constant)), 2);
    EXPECT_EQ(CurveSamplesState(ElemBuffer(level)), SAMPLES_ALONG_RANGE);
    EXPECT_EQ(CurveSampleCount(ElemBuffer(level)), 2);
}

// A constant point cannot follow its range when the declarations forbid it: a range
// variable independent of every variable (66296), or coordinates that are all variables
// independent of the range variable (66297). Anything else is an ordinary constant curve.
TEST_F(GraphDrawTest, AConstantPointOfIndependentVariablesIsRefused) {
    for (const char* name : {"a", "b", "s", "t"}) {
        DeclareVar(name, CLASS_VARIABLE, root());
    }
    AppendRow(NewIndependenceRow(ReadExpr("(s,b)"), 2), root());
    AppendRow(NewIndependenceRow(ReadExpr("(a,t)"), 1), root());
    struct Case {
        const char* point;
        const char* range;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"(1,3)", "s=0...1", GraphRangeVarIndepError},
        {"(a,s)", "t=0...1", GraphDepVarIndepError},
        {"(s,b)", "x=0...1", GraphDepVarIndepError},
        {"(a,a)", "t=0...1", GraphDepVarIndepError},
        {"(a,s)", "x=0...1", 0},
        {"(a,3)", "t=0...1", 0},
        {"(a,y)", "t=0...1", 0},
        {"(1,3)", "x=0...1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.point) + " over " + c.range);
        MathObj graph = AddGraph("-1...4", "-1...4");
        MathObj curve = Add(graph, NewLineElem(ReadExpr(c.point), ReadExpr(c.range), 5));
        const std::vector<std::string> lines = Plot(graph);
        for (const int32_t code : {GraphRangeVarIndepError, GraphDepVarIndepError}) {
            const std::string text = test::CodeText(code).substr(0, 24);
            EXPECT_EQ(Contains(lines, text), code == c.code) << code;
        }
        if (c.code == 0) {
            EXPECT_EQ(CurveSamplesState(ElemBuffer(curve)), SAMPLES_CONSTANT);
            EXPECT_EQ(CurveSampleCount(ElemBuffer(curve)), 2);
        }
        RemoveLastRow(root());
    }
}

TEST_F(GraphDrawTest, AResetBufferOf96SamplesShiftsEveryThirdSample) {
    ObjHandle* buffer = NewCurveSamples(96);
    for (const int32_t i : {1, 4, 7, 94}) {
        SCOPED_TRACE(i);
        const int32_t even = i * 65535 / 95;
        EXPECT_EQ(GetCurveSample(buffer, i).parameter, even + (i % 2 == 1 ? 86 : -86));
    }
    FreeObjHandle(buffer);
}

// A family draws one member per sixth of its range per exponent step, each from fresh samples.
TEST_F(GraphDrawTest, AFamilyDrawsOneCurvePerMember) {
    MathObj graph = AddGraph("-1...1", "-2...2");
    Add(graph, NewLineElem(ReadExpr("(x,y*x)"), ReadExpr("(x=-1...1)*(y=0...1)"), 2));
    GraphFieldsOf(graph)->exponent = 2;
    const std::vector<std::string> lines = Plot(graph);
    EXPECT_EQ(CountPrefixed(lines, "moveTo"), 12U);
}

// Over 10,000 points the sampler gives the interpreter's points bit for bit: curve points,
// graph bounds, a piecewise point, a family member, and a point only the interpreter takes.
TEST_F(GraphDrawTest, TheSamplerGivesTheInterpretersPoints) {
    MathObj graph = AddGraph("-5...5", "-30...30");
    RebuildKnowledge(root());
    PlaceAtOrigin();
    SetGraphScales(graph);
    SetTheoryImmature(graph);
    struct Case {
        const char* point;
        bool compiled;
    };
    const Case cases[] = {
        {"(x,sin(x)*x^2+exp(-x/3))", true},
        {"(x*left+right,x-top*bottom)", true},
        {"(x,Conditional((x^2,x<0;sqrt(x),x>=0))+1)", true},
        {"(x,y*x^2-y)", true},
        {"(x,x!+mod(x,2))", false},
    };
    const test::ObjPtr x = test::ReadOwned("x");
    const test::ObjPtr y = test::ReadOwned("y");
    BindNumberOrName(x.get());
    BindNumberOrName(y.get());
    BindVarReal(y.get(), 0.375);
    const MathObj var = x.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const test::ObjPtr point = test::ReadOwned(c.point);
        PlotSampler sampler(point.get(), std::span<const MathObj>(&var, 1), 2);
        EXPECT_EQ(sampler.compiled(), c.compiled);
        int32_t differing = 0;
        for (int32_t i = 0; i < 10'000 && differing < 5; ++i) {
            const double v = -5 + i * 0.001000137;
            PlotPoint ours;
            PlotPoint theirs;
            sampler.evaluate(std::span<const double>(&v, 1), ours);
            BindVarReal(x.get(), v);
            EvalPlotPoint(point.get(), theirs);
            UnbindVar(x.get());
            if (!(ours == theirs)) {
                ++differing;
                ADD_FAILURE() << "at " << v;
            }
        }
    }
    UnbindVar(y.get());
    ClearCurrentTheory();
}

// Sampling a curve makes the same heap blocks (its program, its range) at eight times the
// points: none per point.
TEST_F(GraphDrawTest, SamplingACurveMakesNoHeapBlockPerPoint) {
    if (!test::CanWatchPeakMemory()) {
        GTEST_SKIP() << "blocks are counted through the address sanitizer";
    }
    MathObj graph = AddGraph("-1...1", "-1...1");
    MathObj curve = Add(graph, NewLineElem(ReadExpr("(x,1/x+sin(9*x))"), ReadExpr("x=-1...1"), 8));
    (void)Plot(graph);
    SetTheoryImmature(graph);
    const auto blocksAt = [&](int32_t exponent) {
        GraphFieldsOf(graph)->exponent = static_cast<uint8_t>(exponent);
        ResetCurveSamples(ElemBuffer(curve));
        const uint64_t before = PlotPointEvaluations();
        const int64_t blocks = test::AllocationsOf(
            [&] { PrepareCurve(ElemBuffer(curve), Child(curve, 1), Child(curve, 2)); });
        EXPECT_GE(PlotPointEvaluations() - before, 4U << exponent);
        return blocks;
    };
    (void)blocksAt(8);
    const int64_t fewer = blocksAt(5);
    const int64_t more = blocksAt(8);
    EXPECT_EQ(fewer, more);
    ClearCurrentTheory();
}

// --- Axes and grid lines -------------------------------------------------------------------

TEST_F(GraphDrawTest, AnAxisLabelsItsRoundTicks) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    Add(graph, NewXElem(ReadExpr("(x,0)"), ReadExpr("x=-3...3"), ReadExpr("x"), 5));
    const std::vector<std::string> texts = Texts(Plot(graph));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "-2"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "0"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "2"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "-3"), 0);
    // The axis name.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "x"), 1);
}

TEST_F(GraphDrawTest, AGridFamilyDrawsMajorAndMinorLines) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    MathObj family = Add(graph, NewRElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"),
                                         ReadExpr("y=-3...3"), ReadExpr("0")));
    const std::vector<std::string> lines = Plot(graph);
    EXPECT_NE(LineBuffer(family, 2), nullptr);
    EXPECT_EQ(LineBuffer(family, 3), nullptr);
    // Two minor lines in the quarter pen and one major line in the element's own.
    std::vector<std::string> pens;
    for (const std::string& l : lines) {
        if (l.rfind("startDeluxeLine", 0) == 0) {
            pens.push_back(l);
        }
    }
    ASSERT_EQ(pens.size(), 3U);
    EXPECT_EQ(pens[0], pens[2]);
    EXPECT_NE(pens[0], pens[1]);
}

TEST_F(GraphDrawTest, ErrorsAreDrawnInTheFrame) {
    MathObj graph = AddGraph("0...10", "0...10");
    MathObj family = Add(graph, NewRElem(ReadExpr("(x,y)"), ReadExpr("x=0...10"),
                                         ReadExpr("y=0...10"), ReadExpr("0.01")));
    const std::vector<std::string> lines = Plot(graph);
    EXPECT_TRUE(Contains(lines, test::CodeText(TooManyGridLinesError)));
    EXPECT_TRUE(Contains(lines, test::CodeText(65774)));
    // The frame is drawn last, and nothing is left bound or current.
    EXPECT_EQ(lines.back().rfind("frameZone", 0), 0U);
    EXPECT_EQ(_curTheory, nullptr);
    ASSERT_EQ(GetSubObj(graph, SubObjCount(graph) - 1), family);
    RemoveLastRow(graph);
    // A tag without its comment.
    Add(graph, NewYElem(ReadExpr("(1,2)"), ReadExpr("(2,3)"), 5));
    EXPECT_TRUE(Contains(Plot(graph), test::CodeText(NoTagTextError)));
}

// --- Contours, fields, point sets and surfaces ---------------------------------------------

TEST_F(GraphDrawTest, ContourRingsAreSpacedByRoundSteps) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    MathObj contour = Add(graph, NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"),
                                                ReadExpr("y=-3...3"), ReadExpr("x^2+y^2"), 5));
    const uint64_t before = PlotPointEvaluations();
    const std::vector<std::string> lines = Plot(graph);
    EXPECT_EQ(PlotPointEvaluations() - before, 33U * 33U);
    EXPECT_EQ(PlotGridStep(ElemBuffer(contour)), 2);
    EXPECT_EQ(PlotGridBase(ElemBuffer(contour)), 0);
    EXPECT_GT(CountPrefixed(lines, "lineTo"), 100U);
    const std::vector<std::string> labels = Texts(lines);
    ASSERT_FALSE(labels.empty());
    for (const std::string& t : labels) {
        const int32_t v = std::stoi(t);
        EXPECT_TRUE(v >= 2 && v <= 16 && v % 2 == 0) << t;
    }
}

TEST_F(GraphDrawTest, AnImplicitCircleIsOneUnlabelledRing) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    MathObj contour = Add(graph, NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"),
                                                ReadExpr("y=-3...3"), ReadExpr("x^2+y^2-4"), 5));
    SetOptionValue(ElemOptionsOf(contour)->popups[OPT_SPACING], rid_ContourSpacingMenu,
                   CONTOUR_SPACING_ZERO);
    const std::vector<std::string> lines = Plot(graph);
    EXPECT_TRUE(Texts(lines).empty());
    const oZone& d = _graphGeom.drawnArea;
    const double cx = (d.left + d.right) / 2.0;
    const double cy = (d.top + d.bottom) / 2.0;
    const double rx = (d.right - d.left) / 3.0;
    const double ry = (d.bottom - d.top) / 3.0;
    int32_t points = 0;
    for (const std::string& l : lines) {
        int32_t px = 0;
        int32_t py = 0;
        if (std::sscanf(l.c_str(), "lineTo(%d, %d)", &px, &py) == 2) {
            const double r = std::hypot((px - cx) / rx, (py - cy) / ry);
            EXPECT_NEAR(r, 1.0, 0.03) << l;
            ++points;
        }
    }
    EXPECT_GT(points, 50);
}

TEST_F(GraphDrawTest, AConstantContourDrawsNoLine) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    Add(graph, NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"), ReadExpr("y=-3...3"),
                              ReadExpr("5"), 5));
    const std::vector<std::string> lines = Plot(graph);
    EXPECT_EQ(CountPrefixed(lines, "lineTo"), 0U);
    EXPECT_FALSE(Contains(lines, test::CodeText(65774)));
}

TEST_F(GraphDrawTest, AFieldScalesItsArrowsTogether) {
    MathObj graph = AddGraph("-3...3", "-3...3");
    MathObj field = Add(graph, NewFieldElem(ReadExpr("(x,y)"), ReadExpr("(-y,x)"),
                                            ReadExpr("(x=-3...3)*(y=-3...3)"), 5));
    const std::vector<std::string> lines = Plot(graph);
    ObjHandle* buffer = ElemBuffer(field);
    ASSERT_EQ(CurveSampleCount(buffer), 81);
    // (x, y) = (3, 0) is the last row's middle point: its y component 3 is byte 223.
    const CurveSample s = GetCurveSample(buffer, 8 * 9 + 4);
    EXPECT_EQ(s.point.data[0], 128);
    EXPECT_EQ(s.point.data[1], 223);
    // The arrow at the origin has no length; the other 80 have a head.
    EXPECT_GE(CountPrefixed(lines, "lineTo"), 80U * 3U);
}

TEST_F(GraphDrawTest, APointSetMarksTheWholeNumbersOfItsRanges) {
    MathObj graph = AddGraph("0...4", "0...4");
    MathObj one =
        Add(graph, NewPointSetObj(ReadExpr("(n,n)"), ReadExpr("n=0.5...3.7"), ReadExpr("4"), 5));
    MathObj two = Add(graph, NewPointSetObj(ReadExpr("(x,y)"), ReadExpr("(x=1...3)*(y=1...2)"),
                                            ReadExpr("4"), 5));
    (void)Plot(graph);
    ASSERT_EQ(CurveSampleCount(ElemBuffer(one)), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(SampleValue(GetCurveSample(ElemBuffer(one), i).point)[0], i + 1, 1e-3);
    }
    ASSERT_EQ(CurveSampleCount(ElemBuffer(two)), 6);
    const std::array<std::array<double, 2>, 6> order = {
        {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}};
    for (int32_t i = 0; i < 6; ++i) {
        const auto v = SampleValue(GetCurveSample(ElemBuffer(two), i).point);
        EXPECT_NEAR(v[0], order[static_cast<size_t>(i)][0], 1e-3);
        EXPECT_NEAR(v[1], order[static_cast<size_t>(i)][1], 1e-3);
    }
}

// Without ranges a point set marks the one point its expression gives (a placeholder in the
// ranges slot is no range, not no point).
TEST_F(GraphDrawTest, APointSetWithoutRangesMarksItsOnePoint) {
    MathObj graph = AddGraph("0...4", "0...4");
    MathObj set =
        Add(graph, NewPointSetObj(ReadExpr("(1.5,2.5)"), NewPlaceholderObj(), ReadExpr("4"), 5));
    (void)Plot(graph);
    ASSERT_EQ(CurveSampleCount(ElemBuffer(set)), 1);
    const auto v = SampleValue(GetCurveSample(ElemBuffer(set), 0).point);
    EXPECT_NEAR(v[0], 1.5, 1e-3);
    EXPECT_NEAR(v[1], 2.5, 1e-3);
}

TEST_F(GraphDrawTest, ASurfaceDrawsOneQuadrilateralPerCell) {
    struct Case {
        const char* what;
        const char* point;
        size_t polygons;
    };
    const Case cases[] = {
        {"every node defined", "(x,y)", 64},
        {"one node undefined", "(x,Conditional((1/0,(x-0.000025)^2+(y-0.000025)^2<0.0001;y,1)))",
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MathObj graph = AddGraph("-1...1", "-1...1");
        Add(graph, NewDataObj(ReadExpr(c.point), ReadExpr("x=-1...1"), ReadExpr("y=-1...1"),
                              ReadExpr("x"), 3));
        const uint64_t before = PlotPointEvaluations();
        EXPECT_EQ(CountPrefixed(Plot(graph), "paintPolygon"), c.polygons);
        EXPECT_EQ(PlotPointEvaluations() - before, 81U);
    }
}

// --- Recorded drawings -----------------------------------------------------------------------

// The recorded drawing of each graph against its golden dump; QV_UPDATE_GOLDENS=1 writes the
// dumps instead (review them before committing).
TEST_F(GraphDrawTest, DrawingsMatchTheirGoldenDumps) {
    struct Case {
        const char* name;
        const char* xRange;
        const char* yRange;
        MathObj (*make)();
    };
    const Case cases[] = {
        {"curve_2x", "-1...1", "-2...2",
         [] {
             return NewLineElem(ReadExpr("(x,2*x)"), ReadExpr("x=-1...1"), 5);
         }},
        {"curve_reciprocal", "-1...1", "-1...1",
         [] {
             return NewLineElem(ReadExpr("(x,1/x)"), ReadExpr("x=-1...1"), 5);
         }},
        {"contour_rings", "-3...3", "-3...3",
         [] {
             return NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=-3...3"), ReadExpr("y=-3...3"),
                                   ReadExpr("x^2+y^2"), 3);
         }},
        {"field_rotation", "-3...3", "-3...3",
         [] {
             return NewFieldElem(ReadExpr("(x,y)"), ReadExpr("(-y,x)"),
                                 ReadExpr("(x=-3...3)*(y=-3...3)"), 5);
         }},
    };
    const bool update = std::getenv("QV_UPDATE_GOLDENS") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj graph = AddGraph(c.xRange, c.yRange);
        MathObj elem = Add(graph, c.make());
        if (ObjType(elem) == OBJ_CONTOUR) {
            GraphFieldsOf(graph)->exponent = 3;
        }
        std::string dump;
        for (const std::string& line : Plot(graph)) {
            dump += line + "\n";
        }
        const std::string path =
            qv::test::SourceFolder() + "/tests/fixtures/graph/" + c.name + ".txt";
        if (update) {
            std::ofstream(path, std::ios::binary) << dump;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file.good()) << path;
        const std::string golden((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
        EXPECT_EQ(dump, golden);
    }
}

// The curves of a graph whose details are hidden take no pointer of their own: over a curve
// the pointer shows what it shows anywhere in the plot area.
TEST_F(GraphDrawTest, OverACurveThePointerShowsTheGraphsHint) {
    MathObj graph = AddGraph("-1...1", "-2...2");
    Add(graph, NewLineElem(ReadExpr("(x,2*x)"), ReadExpr("x=-1...1"), 5));
    RebuildKnowledge(root());
    ResizeObj(root(), 0);
    GetObjBox(graph);
    SetGraphScales(graph);
    const auto hintAt = [&](double x, double y) {
        PlotPoint p;
        StorePlotPoint(x, y, 0, p);
        int32_t px = 0;
        int32_t py = 0;
        EXPECT_TRUE(PlotPointToPixel(p, px, py, -1));
        return PointerHintAt(root(), oPoint{px, py}, PORT_SIZE, PORT_SIZE, false).hint;
    };
    const int32_t onCurve = hintAt(0.5, 1);
    EXPECT_NE(onCurve, 0);
    EXPECT_EQ(onCurve, hintAt(0.5, -1));
}

// --- The draw queue ----------------------------------------------------------------------

TEST_F(GraphDrawTest, GraphsWaitingToBeDrawnAreQueuedOnceAndDrawnLastFirst) {
    MathObj a = AddGraph("0...1", "0...1");
    MathObj b = AddGraph("0...1", "0...1");
    MathObj c = AddGraph("0...1", "0...1");
    RebuildKnowledge(root());
    PlaceAtOrigin();
    for (MathObj g : {a, b, c, a}) {
        DrawGraphInPane(g);
    }
    ASSERT_EQ(notebook->graphDrawQueue.size(), 3U);
    // The standby text shows meanwhile.
    EXPECT_TRUE(Contains(port.lines(), test::CodeText(65773)));
    std::vector<MathObj> drawn;
    while (!notebook->graphDrawQueue.empty()) {
        drawn.push_back(notebook->graphDrawQueue.back());
        EXPECT_TRUE(notebook->idleDrawGraphs());
    }
    EXPECT_EQ(drawn, (std::vector<MathObj>{c, b, a}));
    EXPECT_FALSE(notebook->idleDrawGraphs());
}

TEST_F(GraphDrawTest, AGraphRemovedWhileQueuedIsSkipped) {
    MathObj a = AddGraph("0...1", "0...1");
    QueueGraph(*notebook, a);
    RemoveLastRow(root());
    EXPECT_TRUE(notebook->idleDrawGraphs());
    EXPECT_TRUE(notebook->graphDrawQueue.empty());
}

// Idle work waits while a command (or a question it asks) runs.
TEST_F(GraphDrawTest, NoGraphIsDrawnWhileACommandRuns) {
    MathObj a = AddGraph("0...1", "0...1");
    QueueGraph(*notebook, a);
    {
        const CommandRunning running;
        EXPECT_FALSE(notebook->idle());
        EXPECT_EQ(notebook->graphDrawQueue.size(), 1U);
    }
    EXPECT_TRUE(notebook->idle());
    EXPECT_TRUE(notebook->graphDrawQueue.empty());
}

TEST_F(GraphDrawTest, PrintingDrawsTheGraphAndNeverQueues) {
    MathObj graph = AddGraph("-1...1", "-2...2");
    Add(graph, NewLineElem(ReadExpr("(x,2*x)"), ReadExpr("x=-1...1"), 5));
    RebuildKnowledge(root());
    PlaceAtOrigin();
    _printMode = true;
    port.clear();
    DrawGraphInPane(graph);
    EXPECT_TRUE(notebook->graphDrawQueue.empty());
    EXPECT_GE(CountPrefixed(port.lines(), "lineTo"), 1U);
}

TEST_F(GraphDrawTest, WithAutomaticRedrawOffAChangedGraphShowsItsPlaceholder) {
    MathObj graph = AddGraph("-1...1", "-2...2");
    RebuildKnowledge(root());
    PlaceAtOrigin();
    notebook->settings.graphRedrawOff = 1;
    GraphFieldsOf(graph)->flags = 0;
    port.clear();
    DrawGraphInPane(graph);
    EXPECT_TRUE(notebook->graphDrawQueue.empty());
    EXPECT_TRUE(Contains(port.lines(), test::CodeText(65775)));
    // A request to draw queues it all the same.
    GraphFieldsOf(graph)->flags = GRAPH_DRAW_REQUESTED;
    DrawGraphInPane(graph);
    EXPECT_EQ(notebook->graphDrawQueue.size(), 1U);
}

// Refresh computes every graph again: its samples are reset and evaluated once more.
TEST_F(GraphDrawTest, RefreshComputesEveryGraphAgain) {
    MathObj graph = AddGraph("-1...1", "-2...2");
    MathObj curve = Add(graph, NewLineElem(ReadExpr("(x,2*x)"), ReadExpr("x=-1...1"), 5));
    const uint64_t first = PlotPointEvaluations();
    (void)Plot(graph);
    const uint64_t evaluated = PlotPointEvaluations() - first;
    EXPECT_GE(evaluated, 128U);
    RefreshNotebook();
    EXPECT_EQ(CurveSamplesState(ElemBuffer(curve)), SAMPLES_NOT_SET_UP);
    const uint64_t before = PlotPointEvaluations();
    (void)Plot(graph);
    EXPECT_EQ(PlotPointEvaluations() - before, evaluated);
}

} // namespace
} // namespace qv
