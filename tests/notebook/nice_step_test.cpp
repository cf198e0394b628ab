/*
 * Checks three numeric helpers: NiceStep brings a magnitude down to 1, 2 or 5 times a power of
 * ten, DigitsForRange turns a span and two bounds into a number of digits, and DensityColor maps a
 * value against a scale to RGB. Tables of cases drive the tests, and SCOPED_TRACE names the row
 * that failed.
 */
#include "notebook/nice_step.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct NiceStepCase {
    const char* name;
    double x;
    double step;
};

// Exact steps are treated differently by size: 1, 2, 10 and 100 stay, while 0.5, 0.1 and 0.01 go
// to the step below. A result of 0 means there is no step.
constexpr NiceStepCase NICE_STEP_CASES[] = {
    {"half goes to the next step below", 0.5, 0.2},
    {"just above half", 0.51, 0.5},
    {"negative uses the magnitude", -0.51, 0.5},
    {"exact two stays", 2, 2},
    {"seven falls to five", 7, 5},
    {"twelve falls to ten", 12, 10},
    {"one is its own step", 1, 1},
    {"just below one", 0.99, 0.5},
    {"large values", 730000, 500000},
    {"small values", 3e-7, 2e-7},
    {"zero is the smallest normal", 0, DBL_MIN},
    {"infinity has no step", std::numeric_limits<double>::infinity(), 0},
    {"below the normals there is none", 1e-310, 0},
    {"ten is its own step", 10, 10},
    {"just below ten", 9.999, 5},
    {"a hundred is its own step", 100, 100},
    {"a tenth goes to the step below", 0.1, 0.05},
    {"just above a tenth", 0.1000001, 0.1},
    {"a hundredth goes to the step below", 0.01, 0.005},
    {"the largest exact power of ten", 1e22, 1e22},
    {"the largest step", 6e307, 5e307},
    // The next step, 2e308, is beyond the largest double.
    {"a step of 1e308 has no successor", 1e308, 0},
    {"the smallest step", 1e-307, 5e-308},
};

TEST(NiceStep, PicksOneTwoFiveSteps) {
    for (const NiceStepCase& c : NICE_STEP_CASES) {
        SCOPED_TRACE(c.name);
        // Tolerates four units in the last place, since negative powers of ten have no exact
        // double.
        EXPECT_DOUBLE_EQ(NiceStep(c.x), c.step) << "x = " << c.x;
    }
}

// Ordered comparisons with not-a-number are false, so a search for the step must not wait for one
// to hold.
TEST(NiceStep, NotANumberEnds) {
    EXPECT_EQ(NiceStep(std::nan("")), 0);
}

struct DigitsCase {
    const char* name;
    double span;
    double a;
    double b;
    int32_t digits;
};

// A bound of 1 over a span of 0.001 is a ratio of 1000 and gives 3 digits; a ratio of 1 still
// gives 1, never 0.
constexpr DigitsCase DIGITS_CASES[] = {
    {"unit span over 0..1", 1, 0, 1, 1},
    {"thousandth over 0..1", 0.001, 0, 1, 3},
    {"zero span", 0, 0, 1, 1},
    {"zero bounds give an infinite ratio", 1, 0, 0, 1},
    {"tiny span is capped", 1e-30, 0, 1, MAX_DISPLAY_DIGITS},
};

TEST(DigitsForRange, CountsDigitsOfTheRatio) {
    for (const DigitsCase& c : DIGITS_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DigitsForRange(c.span, c.a, c.b), c.digits);
    }
}

struct DensityCase {
    const char* name;
    double a;
    double b;
    bool alternative;
    std::array<uint8_t, 3> rgb;
};

// For b = 1, v is 0.6 and green is 255 * (1 - 0.6) = 102; for b = 5, v is 3 and blue is 255 / 3 =
// 85. A negative b swaps red and green, and the alternative takes 20 off each channel that is not
// 0.
const DensityCase DENSITY_CASES[] = {
    // v = 0.6 b
    {"positive below the scale", 1, 1, false, {255, 102, 0}},
    {"positive below the scale, alternative", 1, 1, true, {235, 82, 0}},
    {"positive above the scale", 1, 5, false, {255, 0, 85}},
    {"negative within the scale", 1, -1, false, {102, 255, 0}},
    {"negative within the scale, alternative", 1, -1, true, {82, 235, 0}},
    {"negative beyond the scale", 1, -5, false, {0, 255, 85}},
    {"zero", 1, 0, false, {255, 255, 0}},
};

TEST(DensityColor, MapsValuesToColours) {
    for (const DensityCase& c : DENSITY_CASES) {
        SCOPED_TRACE(c.name);
        const std::array<uint8_t, 3> rgb = DensityColor(c.a, c.b, c.alternative);
        EXPECT_EQ(rgb[0], c.rgb[0]);
        EXPECT_EQ(rgb[1], c.rgb[1]);
        EXPECT_EQ(rgb[2], c.rgb[2]);
    }
}

} // namespace
} // namespace qv
