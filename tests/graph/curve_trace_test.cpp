/*
 * Traces test curves in two passes and checks which samples survive and how many evaluations they
 * cost. TraceOf evaluates the parameters from ResetCurveParameters, then hands those points to
 * RefineCurve with the same callback, so evaluated lists the parameters of both passes in call
 * order. Tests compare that list with the refined points in out. The last two tests check the
 * starting parameters and the turn angles on their own.
 */
#include "graph/curve_trace.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr int32_t FIRST_PASS = 128;
// 90 / (1 << 5): the angle limit of a graph at exponent 5.
constexpr int32_t LIMIT = 2;

// A curve traced as a graph traces it: the first pass at the reset parameters, then the
// refinement, every point evaluated through one counting callback.
struct Trace {
    std::vector<TracePoint> first;
    std::vector<TracePoint> out;
    std::vector<uint16_t> evaluated;
};

template <class F>
Trace TraceOf(F pointAt, int32_t n = FIRST_PASS) {
    Trace t;
    // The callback writes into the local t, so it is only usable until TraceOf returns.
    const EvaluateTracePoint evaluate = [&](uint16_t p) {
        t.evaluated.push_back(p);
        return pointAt(p);
    };
    for (const uint16_t p : ResetCurveParameters(n)) {
        t.first.push_back(evaluate(p));
    }
    RefineCurve(t.first, LIMIT, evaluate, t.out);
    return t;
}

double XOf(uint16_t p) {
    return -1 + 2.0 * p / CURVE_PARAMETER_END;
}

// 1/x over -1:1 on a 600 x 400 frame over y = -1:1; points beyond four heights have no pixel.
TracePoint Reciprocal(uint16_t p) {
    const double x = XOf(p);
    const double y = 1 / x;
    // The limit itself is visible: x = 0.25 gives y = 4 and the pixel (375, -600). Larger or
    // infinite values stay at (0, 0) and are never rounded to a pixel.
    TracePoint t{p, std::fabs(y) <= 4, 0, 0};
    if (t.visible) {
        t.x = static_cast<int32_t>(std::lround((x + 1) * 300));
        t.y = static_cast<int32_t>(std::lround((1 - y) * 200));
    }
    return t;
}

void ExpectNoPointEvaluatedTwice(const Trace& t) {
    // A set drops duplicates, so the sizes differ as soon as one parameter is evaluated again, in
    // either pass.
    const std::set<uint16_t> distinct(t.evaluated.begin(), t.evaluated.end());
    EXPECT_EQ(distinct.size(), t.evaluated.size());
}

TEST(CurveTrace, AStraightLineKeepsItsEnds) {
    // Dividing before doubling keeps y exactly twice x in whole pixels. Rounding each on its own
    // could add small bends and so extra samples.
    const Trace t = TraceOf([](uint16_t p) { return TracePoint{p, true, p / 64, 2 * (p / 64)}; });
    ASSERT_EQ(t.out.size(), 2U);
    EXPECT_EQ(t.out.front().parameter, 0);
    EXPECT_EQ(t.out.back().parameter, CURVE_PARAMETER_END);
    EXPECT_EQ(t.evaluated.size(), static_cast<size_t>(FIRST_PASS));
}

TEST(CurveTrace, AConstantCurveOfTwoSamplesStaysTwo) {
    const Trace t = TraceOf([](uint16_t p) { return TracePoint{p, true, p / 100, 300}; }, 2);
    EXPECT_EQ(t.out.size(), 2U);
    // The middle sample was tried once and dropped.
    EXPECT_EQ(t.evaluated.size(), 3U);
}

TEST(CurveTrace, APoleGetsSamplesNearItAndOneGap) {
    const Trace t = TraceOf(Reciprocal);
    // New samples gather where the curve leaves the plot, near x = -0.25 and 0.25.
    std::set<uint16_t> firstPass;
    for (const TracePoint& p : t.first) {
        firstPass.insert(p.parameter);
    }
    int32_t nearExits = 0;
    for (const TracePoint& p : t.out) {
        // Folding x by its absolute value counts both exits together. First-pass samples are about
        // 2 / 127 = 0.016 apart in x and are left out of the count, so only refinement can reach
        // the eight required.
        const double distance = std::fabs(std::fabs(XOf(p.parameter)) - 0.25);
        nearExits += !firstPass.contains(p.parameter) && distance < 0.01 ? 1 : 0;
    }
    EXPECT_GE(nearExits, 8);
    int32_t gaps = 0;
    for (size_t i = 1; i < t.out.size(); ++i) {
        EXPECT_LT(t.out[i - 1].parameter, t.out[i].parameter);
        // Only the change from visible to hidden counts, so a run of hidden points is one gap.
        gaps += t.out[i - 1].visible && !t.out[i].visible ? 1 : 0;
    }
    EXPECT_EQ(gaps, 1);
    // The pen lifts within a few parameter units of where |1/x| passes 4 on each side.
    for (size_t i = 1; i < t.out.size(); ++i) {
        if (t.out[i - 1].visible != t.out[i].visible) {
            EXPECT_LE(t.out[i].parameter - t.out[i - 1].parameter, 5);
        }
    }
    ExpectNoPointEvaluatedTwice(t);
}

TEST(CurveTrace, BendsGetMoreSamplesThanStraightParts) {
    const Trace t = TraceOf([](uint16_t p) {
        // Over x = -3 to 3 the sine runs through almost four waves, which gives the refinement
        // several crests and troughs to follow.
        const double x = XOf(p) * 3;
        return TracePoint{p, true, static_cast<int32_t>(std::lround((x + 3) * 100)),
                          static_cast<int32_t>(std::lround(200 - 150 * std::sin(4 * x)))};
    });
    EXPECT_GT(t.out.size(), 20U);
    EXPECT_GT(t.evaluated.size(), static_cast<size_t>(FIRST_PASS));
    ExpectNoPointEvaluatedTwice(t);
}

TEST(CurveTrace, AResetBufferMovesEveryThirdSample) {
    const std::vector<uint16_t> p = ResetCurveParameters(96);
    ASSERT_EQ(p.size(), 96U);
    for (int32_t i = 0; i < 96; ++i) {
        const int32_t grid = static_cast<int32_t>(int64_t{i} * 65535 / 95);
        // Samples 1, 4, 7 and so on move by 86, about an eighth of the spacing of 689, up for odd
        // indexes and down for even ones: sample 1 goes from 689 to 775, sample 4 from 2759 to
        // 2673. Both ends stay put.
        const int32_t shift = i % 3 == 1 && i < 95 ? (i % 2 == 1 ? 86 : -86) : 0;
        EXPECT_EQ(p[static_cast<size_t>(i)] - grid, shift) << i;
    }
    EXPECT_EQ(ResetCurveParameters(1), (std::vector<uint16_t>{0}));
}

TEST(CurveTrace, TurnsFarOutsideTheFrameDoNotOverflow) {
    struct Case {
        TracePoint prev, mid, next;
        int32_t degrees;
    };
    // The angle is the change of direction at mid, so doubling back is 180. Offsets of 100000000
    // have squares far beyond 32 bits, and a rise of 70 over that distance must still count as 0.
    // A hidden point yields a gap code instead of an angle, and coinciding points, which have no
    // direction, yield 0.
    const Case cases[] = {
        {{0, true, 0, 0}, {1, true, 10, 0}, {2, true, 20, 0}, 0},
        {{0, true, 0, 0}, {1, true, 10, 0}, {2, true, 10, 10}, 90},
        {{0, true, 0, 0}, {1, true, 10, 0}, {2, true, 0, 0}, 180},
        {{0, true, 0, 0}, {1, true, 100000000, 0}, {2, true, 200000000, 100000000}, 45},
        {{0, true, -100000000, 0}, {1, true, 0, 70}, {2, true, 100000000, 0}, 0},
        {{0, false, 0, 0}, {1, true, 10, 0}, {2, true, 20, 0}, TURN_GAP},
        {{0, false, 0, 0}, {1, false, 10, 0}, {2, false, 20, 0}, TURN_ALL_GAP},
        {{0, true, 5, 5}, {1, true, 5, 5}, {2, true, 20, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TurnAt(c.prev, c.mid, c.next).degrees, c.degrees) << c.mid.x;
    }
}

} // namespace
} // namespace qv
