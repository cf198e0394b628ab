/*
 * Checks how the components of a vector field are reduced to one scale and then to bytes, and how
 * ranges become grid points. Components are first noted in a MagnitudeHistogram; FieldScale then
 * derives the scale from it and the number of points, and ComponentByte places a component against
 * that scale. Reading the histogram's run advances it, so the order of calls matters.
 */
#include "graph/field_scale.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "graph/point_grid.h"

namespace qv {
namespace {

struct Field {
    std::vector<double> components;
    int64_t points = 0;
};

// (-y, x) over -3:3 in both variables at a density.
Field Rotation(int32_t density) {
    // At density 3 the step is 0.75, so -3 and 3 are both whole steps and each axis gets 9 points.
    const double step = FieldGridStep(2, 6, density);
    const SnappedRange r = SnapPointRange(-3, 3, step);
    Field f;
    for (int64_t i = 0; i < r.points; ++i) {
        for (int64_t j = 0; j < r.points; ++j) {
            const double x = r.start + step * static_cast<double>(i);
            const double y = r.start + step * static_cast<double>(j);
            f.components.push_back(-y);
            f.components.push_back(x);
        }
    }
    // Counts points, not components: each point put two values in the vector.
    f.points = r.points * r.points;
    return f;
}

TEST(FieldScale, ARotationAtDensityThreeScalesByFour) {
    EXPECT_EQ(FieldGridStep(2, 6, 3), 0.75);
    const Field f = Rotation(3);
    EXPECT_EQ(f.points, 81);
    MagnitudeHistogram h;
    for (const double c : f.components) {
        h.note(c);
    }
    double scale = 0;
    ASSERT_TRUE(FieldScale(h, f.points, scale));
    EXPECT_EQ(scale, 4);
    // 3 / 4 of 127 is 95.25, taken as 95, so 3 gives 128 + 95 = 223 and -3 gives 128 - 95 = 33.
    EXPECT_EQ(ComponentByte(3, scale), 223);
    EXPECT_EQ(ComponentByte(-3, scale), 33);
    EXPECT_EQ(ComponentByte(0, scale), ZERO_COMPONENT);
}

TEST(FieldScale, AnOutlierIsSkippedAndClamped) {
    MagnitudeHistogram h;
    std::vector<double> components(96, 1.5);
    components[7] = 1e6;
    components[8] = 3e5;
    for (const double c : components) {
        h.note(c);
    }
    double scale = 0;
    ASSERT_TRUE(FieldScale(h, 48, scale));
    // The two huge values are passed over; 1.5 has the binary exponent 1, and 2^1 = 2.
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(ComponentByte(1e6, scale), 255);
    EXPECT_EQ(ComponentByte(-1e6, scale), 1);
    EXPECT_EQ(ComponentByte(1.5, scale), 128 + 95);
    // NaN gets 0, outside the 1 to 255 that clamped values end at.
    EXPECT_EQ(ComponentByte(NAN, scale), 0);
}

TEST(FieldScale, ASmallFieldStillGetsAScale) {
    MagnitudeHistogram h;
    for (const double c : {1.0, 0.75, 1.5, 3.0}) {
        h.note(c);
    }
    double scale = 0;
    ASSERT_TRUE(FieldScale(h, 2, scale));
    // Exponents 1, 0, 1, 2 average to 1.
    EXPECT_EQ(scale, 2);
    EXPECT_NE(ComponentByte(1.5, scale), ZERO_COMPONENT);
    MagnitudeHistogram empty;
    empty.note(0);
    empty.note(1e-200);
    EXPECT_FALSE(FieldScale(empty, 2, scale));
}

TEST(FieldScale, TheHistogramKeepsTheFiveLargestExponents) {
    MagnitudeHistogram h;
    for (const double c : {1.0, 4.0, 16.0, 64.0, 256.0, 0.25, 1024.0, 4.0}) {
        h.note(c);
    }
    ASSERT_EQ(h.entries(), MAGNITUDE_ENTRIES);
    std::vector<int32_t> run;
    for (int32_t i = 0; i < 7; ++i) {
        run.push_back(h.nextRunValue());
    }
    // The exponents 1 and -1 lose their places to larger ones. 4.0 was noted twice, so 3 comes
    // twice; the seventh call is past the end and repeats the last value.
    EXPECT_EQ(run, (std::vector<int32_t>{11, 9, 7, 5, 3, 3, 3}));
}

TEST(PointGrid, RangesSnapToWholeStepsAndTotalsAreCapped) {
    // The start moves up and the end down to a multiple of the step: 0.5 : 3.7 keeps 1, 2 and 3,
    // while 0.5 : 0.7 keeps nothing.
    const SnappedRange r = SnapPointRange(0.5, 3.7, 1);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 3);
    EXPECT_EQ(r.points, 3);
    EXPECT_EQ(SnapPointRange(0.5, 0.7, 1).points, 0);
    const int64_t small[] = {3, 2};
    EXPECT_EQ(PointGridTotal(small), 6);
    const int64_t none[] = {3, 0};
    EXPECT_EQ(PointGridTotal(none), 0);
    // 2^31 points would wrap a 32-bit total to a negative count.
    const int64_t wrapping[] = {65536, 32768};
    // About 10^15 points on a single axis, so the cap must hold without any product.
    const int64_t huge[] = {SnapPointRange(0, 1e12, 1e-3).points};
    for (const auto& points :
         {std::span<const int64_t>(wrapping), std::span<const int64_t>(huge)}) {
        try {
            (void)PointGridTotal(points);
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            // Cleared on each pass, so that no flag from this error carries over to the next grid.
            xClearFatalErrorFlag();
            EXPECT_EQ(e.code, BadMultiRangeError);
        }
    }
}

} // namespace
} // namespace qv
