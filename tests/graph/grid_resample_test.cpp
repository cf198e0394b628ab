/*
 * Checks the plan that maps a resampled table onto the old one: for each new point, row by row, it
 * holds the index of the old point to reuse, or -1 where nothing old falls there.
 */
#include "graph/grid_resample.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

int64_t Kept(const GridPlan& plan) {
    return std::count_if(plan.from.begin(), plan.from.end(), [](int32_t k) { return k >= 0; });
}

TEST(GridResample, DoublingKeepsEveryOldPoint) {
    const GridPlan plan = TableResamplePlan(9, 9, 1);
    EXPECT_EQ(plan.rows, 17);
    EXPECT_EQ(plan.columns, 17);
    EXPECT_EQ(Kept(plan), 81);
    // New row 2, column 4 is old row 1, column 2, so entry 38 holds 11; new row 1 lies between two
    // old rows.
    EXPECT_EQ(plan.from[static_cast<size_t>(2 * 17 + 4)], 1 * 9 + 2);
    EXPECT_EQ(plan.from[static_cast<size_t>(1 * 17 + 4)], -1);
}

TEST(GridResample, HalvingAnOddGridEvaluatesNothing) {
    const GridPlan plan = TableResamplePlan(9, 9, -1);
    EXPECT_EQ(plan.rows, 5);
    EXPECT_EQ(plan.columns, 5);
    EXPECT_EQ(Kept(plan), 25);
    EXPECT_EQ(plan.from.back(), 80);
    EXPECT_EQ(plan.from[static_cast<size_t>(1 * 5 + 2)], 2 * 9 + 4);
    // An even side does not fall on the new lines: every point is new.
    const GridPlan even = TableResamplePlan(8, 9, -1);
    EXPECT_EQ(even.rows, 5);
    EXPECT_EQ(Kept(even), 0);
}

TEST(GridResample, AnEmptyGridStaysEmpty) {
    EXPECT_TRUE(TableResamplePlan(0, 9, 1).from.empty());
}

} // namespace
} // namespace qv
