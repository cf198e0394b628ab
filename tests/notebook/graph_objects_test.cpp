/*
 * Tests how graph objects and their plotted elements are built, copied, compared and reset. A
 * graph holds a fixed run of slots that ends in its settings, and its element rows follow from
 * FirstProp on. Curves keep a buffer of samples, surfaces and contours a square grid, and a grid
 * family a table of line buffers. Samples are read and written as whole values, so a changed
 * sample reaches its buffer only through SetCurveSample. Counts of the handles in use, taken
 * before and after, show whether copies and refused buffers are freed.
 */
#include "notebook/graph_objects.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "gen/rids.h"
#include "graph/recompute.h"
#include "math/equiv.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;

// The settings are the last of the fixed slots: two ranges and three animation slots from 82 on
// end at 87, three ranges and three animation slots from 110 on end at 116. SubObjCount equals
// FirstProp here because a new graph has no element rows yet.
TEST(GraphObjects, NewGraphsHaveTheirSlotsSettingsAndFirstRow) {
    struct Case {
        bool solid;
        int32_t slots;
        int32_t settings;
        const char* ranges;
    };
    for (const Case& c :
         {Case{false, 87, 82, "(: (- (i 3)) (i 3)) (: (i 0) (i 9))"},
          Case{true, 116, 110, "(: (- (i 3)) (i 3)) (: (i 0) (i 9)) (: (- (i 1)) (i 1))"}}) {
        SCOPED_TRACE(c.solid);
        ObjPtr graph(c.solid
                         ? NewGraph3DObj(ReadExpr("-3...3"), ReadExpr("0...9"), ReadExpr("-1...1"))
                         : NewGraphObj(ReadExpr("-3...3"), ReadExpr("0...9")));
        MathObj g = graph.get();
        EXPECT_EQ(SubObjCount(g), c.slots);
        EXPECT_EQ(FirstProp(g), c.slots);
        EXPECT_EQ(FirstSubObjIndex(g), c.settings);
        std::string ranges;
        // The animation follows the ranges, so it starts at settings + count: 84 for the flat
        // graph and 113 for the solid one.
        const int32_t count = c.solid ? 3 : 2;
        for (int32_t i = 0; i < count; ++i) {
            ranges += (i > 0 ? " " : "") + test::DumpObj(GetSubObj(g, c.settings + i));
        }
        EXPECT_EQ(ranges, c.ranges);
        // The animation: ? = 0 : 2 pi, step pi / 5, 10 frames.
        EXPECT_EQ(ObjType(GetSubObj(g, c.settings + count)), OBJ_EQUAL);
        EXPECT_EQ(ObjType(GetSubObj(g, c.settings + count + 1)), OBJ_QUOTIENT);
        EXPECT_EQ(test::DumpObj(GetSubObj(g, c.settings + count + 2)), "(i 10)");
        const GraphFields& f = *GraphFieldsOf(g);
        // Compared exactly, not masked: a new graph asks to be drawn and has no other flag set.
        EXPECT_EQ(f.flags, GRAPH_DRAW_REQUESTED);
        EXPECT_EQ(f.exponent, 5);
        EXPECT_EQ(f.speed.value, 10);
        EXPECT_EQ(f.speed.item, rid_AnimationSpeedS10);
        EXPECT_EQ(f.upTo.value, 1);
        EXPECT_EQ(f.aspect.value, 1);
        EXPECT_EQ(f.cropping.item, rid_CroppingNormal);
        if (c.solid) {
            EXPECT_EQ(f.frame, (oZone{1, 1, 208, 208, 0, 0}));
            EXPECT_EQ(f.perspective.item, rid_PerspectiveNormal);
            EXPECT_FLOAT_EQ(f.rotation[0], 0.907306F);
            EXPECT_FLOAT_EQ(f.rotation[8], -0.101980F);
        } else {
            EXPECT_EQ(f.frame, (oZone{1, 1, 352, 160, 0, 0}));
        }
    }
}

// Buffers are sized by the resolution exponent: 3 << e samples and (2^e + 1)-square grids.
TEST(GraphObjects, ExponentSizesBuffersAndGrids) {
    struct Case {
        int32_t exponent;
        int32_t samples;
        int32_t side;
    };
    // Exponent 0 is the edge case: 3 << 0 is still three samples, and 2^0 + 1 still makes a grid
    // of 2 by 2.
    for (const Case& c : {Case{5, 96, 33}, Case{0, 3, 2}}) {
        SCOPED_TRACE(c.exponent);
        ObjPtr curve(NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=0...1"), c.exponent));
        EXPECT_EQ(CurveSampleCount(ElemBuffer(curve.get())), c.samples);
        // Null expressions are enough here, since the size of the grid comes from the exponent.
        ObjPtr surface(NewDataObj(nullptr, nullptr, nullptr, nullptr, c.exponent));
        EXPECT_EQ(PlotGridRows(ElemBuffer(surface.get())), c.side);
        EXPECT_EQ(PlotGridColumns(ElemBuffer(surface.get())), c.side);
        ObjPtr contour(NewContourElem(nullptr, nullptr, nullptr, nullptr, c.exponent));
        EXPECT_EQ(PlotGridRows(ElemBuffer(contour.get())), c.side);
    }
}

TEST(GraphObjects, ResetBufferHasNoPointsAndSpreadParameters) {
    // This buffer belongs to no element, so the test has to free it itself at the end.
    ObjHandle* buffer = NewCurveSamples(96);
    CurveSample s = GetCurveSample(buffer, 10);
    // Sample 10 gets flags and coordinates that the reset must clear, and 0x40, a bit outside
    // POINT_FLAG_BITS that must survive it.
    s.point.flags = POINT_COMPUTED | POINT_NO_VALUE | 0x40;
    s.point.at = {1, 2, 3};
    SetCurveSample(buffer, 10, s);
    // Gives the reset a state to undo, so the check after it cannot pass merely on the state a new
    // buffer starts with.
    SetCurveSamplesState(buffer, SAMPLES_ALONG_RANGE);
    ResetCurveSamples(buffer);
    EXPECT_EQ(CurveSamplesState(buffer), SAMPLES_NOT_SET_UP);
    for (int32_t i = 0; i < 96; ++i) {
        const CurveSample r = GetCurveSample(buffer, i);
        // -32768 is the lowest int16_t; all three coordinates hold it while a point has not been
        // computed.
        EXPECT_EQ(r.point.at, (std::array<int16_t, 3>{-32768, -32768, -32768})) << i;
        EXPECT_EQ(r.point.flags & POINT_FLAG_BITS, 0) << i;
    }
    // Flags above the low four bits are kept.
    EXPECT_EQ(GetCurveSample(buffer, 10).point.flags, 0x40);
    // Evenly spread, with samples 1, 4, ... 94 moved by 86 off the grid.
    EXPECT_EQ(GetCurveSample(buffer, 0).parameter, 0);
    EXPECT_EQ(GetCurveSample(buffer, 95).parameter, 65535);
    // Integer division makes 65535 / 95 equal 689, so sample 1 is expected at 775, moved up.
    EXPECT_EQ(GetCurveSample(buffer, 1).parameter, 65535 / 95 + 86);
    // The product comes before the division, so rounding does not add up along the buffer: 131070
    // / 95 is 1379, where twice 689 would be 1378.
    EXPECT_EQ(GetCurveSample(buffer, 2).parameter, 2 * 65535 / 95);
    // Moved down where sample 1 moved up, so both shift towards the middle: 94 * 65535 / 95 is
    // 64845, which leaves 64759.
    EXPECT_EQ(GetCurveSample(buffer, 94).parameter, 94 * 65535 / 95 - 86);
    FreeObjHandle(buffer);
}

// The defaults differ by element type, so each constructor is checked for the option that sets it
// apart. No expressions are needed for this.
TEST(GraphObjects, ElementDefaultsFollowTheirMenus) {
    ObjPtr curve(NewLineElem(nullptr, nullptr, 5));
    const ElemOptions& l = *ElemOptionsOf(curve.get());
    EXPECT_EQ(l.popups[OPT_STYLE].item, rid_LinestyleNormal);
    EXPECT_EQ(l.colour.popup.item, rid_ColorBlack);
    ObjPtr points(NewPointSetObj(nullptr, nullptr, nullptr, 5));
    const ElemOptions& p = *ElemOptionsOf(points.get());
    EXPECT_EQ(p.popups[OPT_MARKER].item, rid_MarkerTypeTriangles);
    EXPECT_EQ(ColourOptionRGB(p.colour), 0x0000FF);
    ObjPtr tag(NewYElem(nullptr, nullptr, 5));
    EXPECT_EQ(ElemOptionsOf(tag.get())->popups[OPT_ALIGNMENT].value, 22);
    // A colour in no entry is "Other" and keeps its bytes.
    ColourOption odd;
    SetColourOption(odd, 0x123456);
    EXPECT_EQ(odd.popup.value, COLOUR_OTHER);
    EXPECT_EQ(ColourOptionRGB(odd), 0x123456);
}

// A copy owns its own settings and buffers, and is marked to be computed again.
TEST(GraphObjects, CopiesOwnTheirBuffersAndRecompute) {
    // Counted outside the inner scope, whose end frees both graphs; a handle leaked by either one
    // then shows up as a difference.
    const size_t before = ObjHandlesInUse();
    {
        ObjPtr graph(NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1")));
        MathObj curve = NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 5);
        // The graph takes over the row: nothing here frees the raw pointer, and the final handle
        // count would reveal a leak.
        AppendRow(curve, graph.get());
        MathObj family = NewRElem(nullptr, nullptr, nullptr, nullptr);
        AppendRow(family, graph.get());
        SetLineBuffer(family, 0, NewCurveSamples(3));
        // A new table has room for 20 lines, so index 25 forces it to grow to at least 26.
        SetLineBuffer(family, 25, NewCurveSamples(3));
        EXPECT_GE(LineTableCapacity(family), 26);
        CurveSample s = GetCurveSample(ElemBuffer(curve), 5);
        s.point.flags = POINT_COMPUTED;
        SetCurveSample(ElemBuffer(curve), 5, s);
        // Overwrites the draw request a new graph starts with, so the one found in the copy must
        // come from the copying.
        GraphFieldsOf(graph.get())->flags = GRAPH_DETAILS_SHOWN;

        ObjPtr copy(DupObj(graph.get()));
        EXPECT_NE(GraphFieldsOf(copy.get()), GraphFieldsOf(graph.get()));
        EXPECT_EQ(GraphFieldsOf(copy.get())->flags, GRAPH_DETAILS_SHOWN | GRAPH_DRAW_REQUESTED);
        MathObj copiedCurve = GetSubObj(copy.get(), FirstProp(copy.get()));
        EXPECT_NE(ElemBuffer(copiedCurve), ElemBuffer(curve));
        EXPECT_EQ(GetCurveSample(ElemBuffer(copiedCurve), 5).point.flags & POINT_COMPUTED, 0);
        // The original keeps its computed point, which shows that clearing the copy did not reach
        // a shared buffer.
        EXPECT_EQ(GetCurveSample(ElemBuffer(curve), 5).point.flags & POINT_COMPUTED,
                  POINT_COMPUTED);
        MathObj copiedFamily = GetSubObj(copy.get(), FirstProp(copy.get()) + 1);
        EXPECT_NE(LineBuffer(copiedFamily, 25), LineBuffer(family, 25));
        EXPECT_NE(LineBuffer(copiedFamily, 25), nullptr);
    }
    EXPECT_EQ(ObjHandlesInUse(), before);
}

TEST(GraphObjects, GridLineTablesStopAtTheirLimit) {
    ObjPtr family(NewRElem(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(LineTableCapacity(family.get()), 20);
    // The highest index allowed, as the limit is a count and indices start at 0.
    SetLineBuffer(family.get(), MAX_GRID_LINES - 1, NewCurveSamples(3));
    // Counted after the accepted buffer is stored and before the refused one is made, so an equal
    // count at the end means SetLineBuffer freed the buffer it refused.
    const size_t before = ObjHandlesInUse();
    try {
        SetLineBuffer(family.get(), MAX_GRID_LINES, NewCurveSamples(3));
        // ADD_FAILURE does not leave the test, so the handle count is still checked when no error
        // is thrown.
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, 66302);
    }
    EXPECT_EQ(ObjHandlesInUse(), before);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Graphs and elements compare the settings they keep, as listed per type; the others (a
// contour's colour, a grid family's style, a copy's pending redraw) do not count.
TEST(GraphObjects, EquivalenceComparesTheSettingsEachTypeKeeps) {
    ObjPtr a(NewGraph3DObj(ReadExpr("0...1"), ReadExpr("0...1"), ReadExpr("0...1")));
    // The contour becomes row 0 and the grid family row 1; the changes below find them by that
    // order.
    AppendRow(NewContourElem(ReadExpr("(x,y)"), nullptr, nullptr, nullptr, 5), a.get());
    AppendRow(NewRElem(nullptr, nullptr, nullptr, nullptr), a.get());
    ObjPtr b(DupObj(a.get()));
    EXPECT_TRUE(EquivObj(a.get(), b.get()));
    const auto rowOf = [](const ObjPtr& g, int32_t i) {
        return ElemOptionsOf(GetSubObj(g.get(), FirstProp(g.get()) + i));
    };
    // The changes to b pile up, so each later check covers the earlier ones as well.
    SetColourOption(rowOf(b, 0)->colour, 0x00FF00);
    SetOptionValue(rowOf(b, 1)->popups[OPT_STYLE], rid_LinestyleMenu, 3);
    EXPECT_TRUE(EquivObj(a.get(), b.get()));
    // A difference of 0.00005 in entry 5 falls within the tolerance, while entry 0 is not compared
    // at all, since even 0.5 goes unnoticed. A change of 0.001 in entry 7 does count below.
    GraphFieldsOf(b.get())->rotation[5] += 0.00005F;
    GraphFieldsOf(b.get())->rotation[0] += 0.5F;
    EXPECT_TRUE(EquivObj(a.get(), b.get()));
    struct Change {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(MathObj);
    };
    const Change changes[] = {
        {"rotation 7",
         [](MathObj g) {
             GraphFieldsOf(g)->rotation[7] += 0.001F;
         }},
        {"perspective",
         [](MathObj g) {
             SetOptionValue(GraphFieldsOf(g)->perspective, rid_PerspectiveMenu, 2);
         }},
        {"details",
         [](MathObj g) {
             // Adds one bit and leaves the draw request alone, so the two graphs differ in the
             // shown details only.
             GraphFieldsOf(g)->flags |= GRAPH_DETAILS_SHOWN;
         }},
        {"exponent",
         [](MathObj g) {
             GraphFieldsOf(g)->exponent = 6;
         }},
        {"frame right",
         [](MathObj g) {
             GraphFieldsOf(g)->frame.right += 1;
         }},
        {"spacing",
         [](MathObj g) {
             SetOptionValue(ElemOptionsOf(GetSubObj(g, FirstProp(g)))->popups[OPT_SPACING],
                            rid_ContourSpacingMenu, 2);
         }},
        {"grid colour",
         [](MathObj g) {
             // The same field that is ignored on the contour counts on a grid family.
             SetColourOption(ElemOptionsOf(GetSubObj(g, FirstProp(g) + 1))->colour, 0xFF0000);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each change, so that every setting has to break the equivalence on its
        // own.
        ObjPtr changed(DupObj(a.get()));
        c.apply(changed.get());
        EXPECT_FALSE(EquivObj(a.get(), changed.get()));
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Recomputing a graph drops its computed points and asks for a redraw.
TEST(GraphObjects, RecomputingDropsComputedPoints) {
    ObjPtr graph(NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1")));
    // Exponent 0 gives three samples, which makes index 1 the middle one.
    MathObj curve = NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 0);
    AppendRow(curve, graph.get());
    CurveSample s = GetCurveSample(ElemBuffer(curve), 1);
    s.point.flags = POINT_COMPUTED;
    SetCurveSample(ElemBuffer(curve), 1, s);
    SetCurveSamplesState(ElemBuffer(curve), SAMPLES_ALONG_RANGE);
    // Cleared first, so the exact comparison at the end proves that RecomputeGraph itself asks for
    // the redraw.
    GraphFieldsOf(graph.get())->flags = 0;
    RecomputeGraph(graph.get());
    EXPECT_EQ(GetCurveSample(ElemBuffer(curve), 1).point.flags & POINT_COMPUTED, 0);
    EXPECT_EQ(CurveSamplesState(ElemBuffer(curve)), SAMPLES_NOT_SET_UP);
    EXPECT_EQ(GraphFieldsOf(graph.get())->flags, GRAPH_DRAW_REQUESTED);
}

} // namespace
} // namespace qv
