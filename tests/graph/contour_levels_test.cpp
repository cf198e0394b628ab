/*
 * Compares contour levels, segments, labels and edge crossings with values worked out by hand.
 * Sample evaluates a function on a 33 by 33 grid and keeps its finite range, from which
 * ChooseContourLevels picks the levels. Walk then codes the corners of each cell against those
 * levels and gathers the segments. The later tests pass fixed inputs straight to the code, label
 * and crossing functions.
 */
#include "graph/contour_levels.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr int32_t SIDE = 33;
constexpr double LOW = -3;
constexpr double HIGH = 3;
constexpr int32_t CELL_PIXELS = 10;

// Values are stored row by row, x changing with i and y with j. The range starts reversed so that
// the first finite value sets both ends; without one it stays reversed.
struct Grid {
    std::vector<double> values;
    double low = INFINITY;
    double high = -INFINITY;
};

template <class F>
Grid Sample(F f) {
    Grid g;
    for (int32_t i = 0; i < SIDE; ++i) {
        for (int32_t j = 0; j < SIDE; ++j) {
            const double x = LOW + (HIGH - LOW) * i / (SIDE - 1);
            const double y = LOW + (HIGH - LOW) * j / (SIDE - 1);
            const double v = f(x, y);
            g.values.push_back(v);
            // A NaN or infinite sample keeps its place in values, because Walk finds nodes by
            // index, but must not stretch the range.
            if (std::isfinite(v)) {
                g.low = std::fmin(g.low, v);
                g.high = std::fmax(g.high, v);
            }
        }
    }
    return g;
}

// Every cell walked as the contour drawing walks them, on pixels CELL_PIXELS apart.
std::vector<ContourSegment> Walk(const Grid& g, const ContourLevels& levels) {
    std::vector<ContourSegment> segments;
    std::vector<ContourCrossing> scratch;
    const auto corner = [&](int32_t i, int32_t j) {
        return ContourCorner{ContourLevelCode(g.values[static_cast<size_t>(i * SIDE + j)], levels),
                             {j * CELL_PIXELS, i * CELL_PIXELS}};
    };
    for (int32_t i = 0; i + 1 < SIDE; ++i) {
        for (int32_t j = 1; j < SIDE; ++j) {
            // The corners go round the cell, so neighbours in the list share an edge; another
            // order would march along diagonals.
            MarchCellSegments(
                {corner(i, j - 1), corner(i, j), corner(i + 1, j), corner(i + 1, j - 1)}, scratch,
                segments);
        }
    }
    return segments;
}

TEST(ContourLevels, RingsOfASquareSumStepByTwo) {
    const Grid g = Sample([](double x, double y) { return x * x + y * y; });
    const ContourLevels levels = ChooseContourLevels(g.low, g.high, 4);
    EXPECT_EQ(levels.step, 2);
    EXPECT_EQ(levels.base, 0);
    std::set<double> drawn;
    // The function is 0 at the centre node and 18 at the grid's four corners. Both are multiples
    // of the step but are met only at single nodes, so no segment is expected there.
    for (const ContourSegment& s : Walk(g, levels)) {
        drawn.insert(ContourLevelValue(s.level, levels));
    }
    EXPECT_EQ(drawn, (std::set<double>{2, 4, 6, 8, 10, 12, 14, 16}));
}

TEST(ContourLevels, AnImplicitCircleIsOneClosedRing) {
    const Grid g = Sample([](double x, double y) { return x * x + y * y - 4; });
    const ContourLevels levels = ChooseContourLevels(g.low, g.high, CONTOUR_SPACING_ZERO);
    const std::vector<ContourSegment> segments = Walk(g, levels);
    ASSERT_FALSE(segments.empty());
    // Radius 2 is 2 / (6 / 32) cells from the centre.
    const double centre = (SIDE - 1) / 2.0 * CELL_PIXELS;
    // This gives 10.67 cells, or 106.7 pixels, around pixel 160.
    const double radius = 2 / ((HIGH - LOW) / (SIDE - 1)) * CELL_PIXELS;
    std::map<std::pair<int32_t, int32_t>, int32_t> degree;
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> parent;
    for (const ContourSegment& s : segments) {
        EXPECT_EQ(s.level, BASE_LEVEL + 1);
        for (const auto& p : {s.from, s.to}) {
            EXPECT_NEAR(std::hypot(p[0] - centre, p[1] - centre), radius, 2.0);
            // Ends are matched by exact pixel, so neighbouring cells must round a crossing on
            // their shared edge alike, or the counts turn odd.
            ++degree[{p[0], p[1]}];
        }
    }
    // A closed curve: every end is shared by two segments, and all segments connect.
    for (const auto& [point, n] : degree) {
        EXPECT_EQ(n % 2, 0) << point.first << "," << point.second;
    }
    // Union-find: each point starts as its own root, and each segment hangs one end's root under
    // the other's. If the roots are already equal, the root is assigned to itself, so find still
    // ends.
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> root;
    const auto find = [&](std::pair<int32_t, int32_t> p) {
        while (root.contains(p) && root[p] != p) {
            p = root[p];
        }
        return p;
    };
    for (const auto& [point, n] : degree) {
        root[point] = point;
    }
    for (const ContourSegment& s : segments) {
        root[find({s.from[0], s.from[1]})] = find({s.to[0], s.to[1]});
    }
    std::set<std::pair<int32_t, int32_t>> rings;
    for (const auto& [point, n] : degree) {
        rings.insert(find(point));
    }
    EXPECT_EQ(rings.size(), 1U);
}

TEST(ContourLevels, ConstantDataHasNoLevels) {
    const Grid g = Sample([](double, double) { return 5.0; });
    for (const int32_t spacing : {1, 4}) {
        const ContourLevels levels = ChooseContourLevels(g.low, g.high, spacing);
        EXPECT_TRUE(Walk(g, levels).empty()) << spacing;
        // With spacing 1 the value 5 has a code, yet nothing is drawn, since equal corner codes
        // leave no level to cross.
        EXPECT_EQ(ContourLevelCode(5, levels) == NO_LEVEL, spacing != 1);
    }
    const ContourLevels zero = ChooseContourLevels(0, 0, CONTOUR_SPACING_ZERO);
    EXPECT_EQ(ContourLevelCode(0, zero), NO_LEVEL);
}

TEST(ContourLevels, CodesLeaveOutValuesFarFromTheLevels) {
    const ContourLevels levels{0, 2, 18};
    struct Case {
        double v;
        uint16_t code;
    };
    // The high byte counts steps, with 16 at the base, and the low byte holds the fraction in
    // 256ths. So 3 is 1.5 steps up, 17.5 or 0x1180, and -32 is 16 steps down, the lowest code.
    for (const Case c :
         {Case{0, 0x1000}, Case{3, 0x1180}, Case{-32, 0}, Case{-32.5, NO_LEVEL}, Case{50, 0x2900},
          Case{50.5, NO_LEVEL}, Case{NAN, NO_LEVEL}, Case{INFINITY, NO_LEVEL}, Case{-1, 0x0F80}}) {
        EXPECT_EQ(ContourLevelCode(c.v, levels), c.code) << c.v;
    }
}

TEST(ContourLevels, LabelsAreSpreadOverTheGrid) {
    int32_t allowed = 0;
    for (int32_t i = 0; i + 1 < SIDE; ++i) {
        for (int32_t j = 1; j < SIDE; ++j) {
            if (ContourLabelAllowed(i, j, SIDE)) {
                EXPECT_EQ((i + 1) % 4, 0);
                EXPECT_EQ(j % 4, 0);
                ++allowed;
            }
        }
    }
    EXPECT_EQ(allowed, 8 * 8);
    const ContourLevels levels{-1, 0.5, 1};
    EXPECT_EQ(ContourLabelValue(18, levels), 0);
    EXPECT_EQ(ContourLabelValue(19, levels), 0.5);
    // Level 18 is two steps above the base. Here the plain sum is about -1e-10, but the label must
    // be exactly 0.
    const ContourLevels rounded{-1.0000000001, 0.5, 1};
    EXPECT_EQ(ContourLabelValue(18, rounded), 0);
}

TEST(ContourLevels, CrossingsOnAnEdgeWalkFromItsFirstCorner) {
    std::vector<ContourCrossing> crossings;
    // Codes 16.5 and 19.5 lie 300 pixels apart, 100 for each level, so level 17 falls at pixel 50.
    EdgeCrossings({0x1080, {0, 0}}, {0x1380, {300, 0}}, crossings);
    ASSERT_EQ(crossings.size(), 3U);
    EXPECT_EQ(crossings[0].level, 17);
    EXPECT_EQ(crossings[0].at[0], 50);
    EXPECT_EQ(crossings[2].level, 19);
    crossings.clear();
    EdgeCrossings({0x1380, {300, 0}}, {0x1080, {0, 0}}, crossings);
    ASSERT_EQ(crossings.size(), 3U);
    EXPECT_EQ(crossings[0].level, 19);
    EXPECT_EQ(crossings[2].at[0], 50);
    crossings.clear();
    EdgeCrossings({0x1080, {0, 0}}, {NO_LEVEL, {300, 0}}, crossings);
    EdgeCrossings({0x1080, {0, 0}}, {0x10FF, {300, 0}}, crossings);
    EXPECT_TRUE(crossings.empty());
    // Pixels far outside the frame do not overflow the interpolation.
    EdgeCrossings({0x0000, {-2000000000, 0}}, {0xFE00, {2000000000, 0}}, crossings);
    EXPECT_EQ(crossings.size(), static_cast<size_t>(MAX_CELL_CROSSINGS));
}

} // namespace
} // namespace qv
