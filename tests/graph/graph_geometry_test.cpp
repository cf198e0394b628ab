/*
 * Checks how a graph's frame, cropping, ranges and aspect ratio become pixel geometry, how plot
 * values become 4.12 fixed-point coordinates, and how hues and blends become RGB. The graph tests
 * build a graph object, run SetGraphGeometry or SetGraphScales on it, and read the result from the
 * shared _graphGeom, which the next such call overwrites. StorePlotPoint and PlotPointToPixel take
 * no graph, so the scales must be set before them. The colour test needs neither graph nor
 * metrics.
 */
#include "graph/graph_geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "display/pix_hash.h"
#include "gen/rids.h"
#include "graph/plot_coords.h"
#include "math/store.h"
#include "notebook/graph_objects.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;

// The display metrics at one scale, with the object at the origin; restored after.
class GraphGeometryTest : public ::testing::Test {
protected:
    // The whole metrics array is copied before the body changes it, so the destructor can put back
    // every entry.
    GraphGeometryTest()
        : saved(_dispMetrics) {
        setScale(16);
    }
    ~GraphGeometryTest() override { _dispMetrics = saved; }
    // A copy would write the saved metrics back a second time when destroyed.
    GraphGeometryTest(const GraphGeometryTest&) = delete;
    GraphGeometryTest& operator=(const GraphGeometryTest&) = delete;
    GraphGeometryTest(GraphGeometryTest&&) = delete;
    GraphGeometryTest& operator=(GraphGeometryTest&&) = delete;

    // Changes three entries only; the zero left and top let expected coordinates be written
    // relative to the object.
    static void setScale(int32_t scale) {
        _dispMetrics[M_SCALE] = scale;
        _dispMetrics[M_ABS_LEFT] = 0;
        _dispMetrics[M_ABS_TOP] = 0;
    }
    static ObjPtr graph(const char* x, const char* y, const oZone& frame, int32_t cropping) {
        ObjPtr g(NewGraphObj(ReadExpr(x), ReadExpr(y)));
        GraphFields& f = *GraphFieldsOf(g.get());
        f.frame = frame;
        SetOptionValue(f.cropping, rid_CroppingMenu, cropping);
        return g;
    }

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

TEST_F(GraphGeometryTest, FrameScalesWithTheResolutionAndMarginsWithTheUnit) {
    setScale(32);
    const ObjPtr g = graph("0...1", "0...1", oZone{0, 0, 352, 160, 0, 0}, 3);
    SetGraphGeometry(g.get());
    // The frame scales by 32 / 16: 352 by 160 becomes 704 by 320.
    EXPECT_EQ(_graphGeom.frame, (oZone{0, 0, 704, 320, 0, 0}));
    EXPECT_EQ(_graphGeom.plotArea, (oZone{80, 20, 704 - 40, 320 - 50, 0, 0}));
    setScale(16);
    // This graph uses cropping 4 instead of 3, so its margins are not simply half of those above.
    const ObjPtr normal = graph("0...1", "0...1", oZone{0, 0, 352, 160, 0, 0}, 4);
    SetGraphGeometry(normal.get());
    EXPECT_EQ(_graphGeom.plotArea, (oZone{54, 24, 352 - 40, 160 - 37, 0, 0}));
}

TEST_F(GraphGeometryTest, EqualRangeEndsAreWidenedAndReported) {
    struct Case {
        const char* range;
        double low;
        double high;
    };
    // A range with equal ends grows by 1 each way, so 5...5 becomes 4 to 6. The error is thrown
    // only after the widened ends are stored, which lets them be read afterwards.
    for (const Case& c : {Case{"0...0", -1, 1}, Case{"5...5", 4, 6}}) {
        SCOPED_TRACE(c.range);
        const ObjPtr g = graph(c.range, "0...1", oZone{0, 0, 352, 160, 0, 0}, 4);
        EXPECT_EQ(test::ThrownCode([&] { SetGraphScales(g.get()); }), GraphRangeZeroError);
        EXPECT_NEAR(_graphGeom.axes[0].low, c.low, 1e-9);
        EXPECT_NEAR(_graphGeom.axes[0].high, c.high, 1e-9);
    }
    const ObjPtr fine = graph("1...2", "0...1", oZone{0, 0, 352, 160, 0, 0}, 4);
    EXPECT_EQ(test::ThrownCode([&] { SetGraphScales(fine.get()); }), 0);
    const ObjPtr notRange = graph("x", "0...1", oZone{0, 0, 352, 160, 0, 0}, 4);
    EXPECT_EQ(test::ThrownCode([&] { SetGraphScales(notRange.get()); }), BadRangeError);
}

TEST_F(GraphGeometryTest, TrueAspectCentresTheDrawnArea) {
    const ObjPtr g = graph("0...10", "0...1", oZone{0, 0, 200, 100, 0, 0}, 0);
    SetOptionValue(GraphFieldsOf(g.get())->aspect, rid_AspectRatioMenu, ASPECT_TRUE);
    SetGraphScales(g.get());
    // 10 units over 200 pixels give 0.05 per pixel. With the same step in y, 1 unit takes 20
    // pixels, leaving (100 - 20) / 2 = 40 above.
    EXPECT_DOUBLE_EQ(_graphGeom.axes[0].perPixel, 0.05);
    EXPECT_DOUBLE_EQ(_graphGeom.axes[1].perPixel, 0.05);
    EXPECT_EQ(_graphGeom.drawnArea.bottom - _graphGeom.drawnArea.top, 20);
    EXPECT_EQ(_graphGeom.drawnArea.top, 40);
}

// 2-D points store -1..1 across the plot; beyond 3 plot widths there is no value.
TEST_F(GraphGeometryTest, PointsStoreNormalisedFixedPoint) {
    const ObjPtr g = graph("0...10", "0...1", oZone{0, 0, 200, 100, 0, 0}, 0);
    SetGraphScales(g.get());
    struct Case {
        double x;
        int32_t stored;
        bool noValue;
    };
    // The normalised value is x / 10 * 2 - 1: x = 20 gives 3, stored as 3 * 4096 = 0x3000, the
    // last one accepted. 20.1 gives 3.02 and stores -32768 with the no-value flag, yet still
    // counts as computed.
    for (const Case& c : {Case{0, -4096, false}, Case{10, 4096, false}, Case{20, 0x3000, false},
                          Case{20.1, -32768, true}}) {
        SCOPED_TRACE(c.x);
        PlotPoint p;
        StorePlotPoint(c.x, 0.5, 0, p);
        EXPECT_EQ(p.at[0], c.stored);
        EXPECT_EQ((p.flags & POINT_NO_VALUE) != 0, c.noValue);
        EXPECT_NE(p.flags & POINT_COMPUTED, 0);
    }
    PlotPoint middle;
    StorePlotPoint(5, 0.5, 0, middle);
    int32_t px = 0;
    int32_t py = 0;
    ASSERT_TRUE(PlotPointToPixel(middle, px, py, -1));
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 50);
}

// The stored coordinate is the clamp of the 4.12 rounding, at every half step where the
// rounding turns, beside each of them, at the clamp's edges and beyond, and for points
// without a value.
TEST_F(GraphGeometryTest, StoredCoordinatesRoundAndClampAsTheFixedPoint) {
    const ObjPtr g = graph("0...10", "0...1", oZone{0, 0, 200, 100, 0, 0}, 0);
    SetGraphScales(g.get());
    const GraphAxisScale& axis = _graphGeom.axes[0];
    // A failed ASSERT leaves only this lambda, so the loops below go on to the remaining values.
    const auto check = [&](double x) {
        PlotPoint p;
        StorePlotPoint(x, 0.5, 0, p);
        const int32_t expected = Fix12Clamp(To412((x - axis.low) / axis.width * 2 - 1));
        ASSERT_EQ(p.at[0], static_cast<int16_t>(expected)) << x;
    };
    // 12400 / 4096 is about 3.03, so the sweep passes the limit of 3 on both sides.
    for (int32_t k = -12400; k <= 12400; ++k) {
        // The normalised value (k + 0.5) / 4096 is x = 5 + 5 (k + 0.5) / 4096.
        const double x = 5 + 5 * ((k + 0.5) / 4096);
        check(x);
        check(std::nextafter(x, -1e300));
        check(std::nextafter(x, 1e300));
        check(5 + 5 * (k / 4096.0));
    }
    constexpr double INF = std::numeric_limits<double>::infinity();
    for (const double x :
         {-1e300, -40.0, 40.0, 1e300, INF, -INF, std::numeric_limits<double>::quiet_NaN()}) {
        check(x);
    }
}

TEST_F(GraphGeometryTest, EvaluatedPointsAreCountedOnce) {
    const ObjPtr g = graph("0...10", "0...10", oZone{0, 0, 200, 100, 0, 0}, 0);
    SetGraphScales(g.get());
    const ObjPtr expr = test::ReadOwned("(5,10)");
    PlotPoint p;
    // The counter is a running total, so only its difference is checked; the second evaluation
    // into the same point must not add to it.
    const uint64_t before = PlotPointEvaluations();
    EvalPlotPoint(expr.get(), p);
    EvalPlotPoint(expr.get(), p);
    EXPECT_EQ(PlotPointEvaluations(), before + 1);
    EXPECT_EQ(p.at[0], 0);
    EXPECT_EQ(p.at[1], 4096);
}

TEST(PlotColours, HueWrapsNegativeAngles) {
    // This angle is 90 degrees, halfway from yellow to green, so red is about 127.5 and may round
    // either way.
    const Rgb sextant1 = HueColor(1.5 * std::numbers::pi / 3);
    EXPECT_NEAR(sextant1[0], 128, 1);
    EXPECT_EQ(sextant1[1], 255);
    EXPECT_EQ(sextant1[2], 0);
    // -60 degrees wraps to 300, which is magenta.
    EXPECT_EQ(HueColor(-std::numbers::pi / 3), (Rgb{255, 0, 255}));
    // A blend fraction above 1 gives the end colour, and NaN clamps to 1.
    EXPECT_EQ(BlendColor({0, 0, 0}, {255, 255, 255}, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(Clamp01(std::nan("")), 1);
}

} // namespace
} // namespace qv
