/*
 * Checks tables of evenly spaced values: how they are built, copied and resized, how a value
 * between two points is found, and how a table is transformed by the FFT. A table keeps a start, a
 * step, a count and a capacity beside one array of doubles, in which a complex table stores real
 * and imaginary parts in turn. Lookups are compared with functions that the interpolation
 * reproduces, transforms with the defining sum and with round trips. Tests that use the
 * calculation stack open it with BeginCalc and must leave it clean before EndCalc.
 */
#include "numeric/value_table.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/fft.h"
#include "support/assertion_expectations.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;

// A real table of x^2 at 0, 0.1, ... (count points).
ObjPtr SquaresTable(int32_t count) {
    std::vector<double> values;
    for (int32_t i = 0; i < count; ++i) {
        const double x = i * 0.1;
        values.push_back(x * x);
    }
    return ObjPtr(NewRealTable(0, 0.1, count, values.data()));
}

class ValueTables : public test::NotebookFixture {};

// --- The table model ------------------------------------------------------------------------

TEST_F(ValueTables, ANewTableHasAPlaceholderHeadingAHiddenEditorAndUndefinedValues) {
    // A null value array is allowed together with a count: the three points exist and are
    // undefined until they are set.
    const ObjPtr table(NewRealTable(1.5, 0.25, 3, nullptr));
    EXPECT_EQ(ObjType(table.get()), OBJ_VALUE_TABLE);
    EXPECT_EQ(ObjType(GetSubObj(table.get(), TABLE_HEADING)), OBJ_PLACEHOLDER);
    MathObj editor = GetSubObj(table.get(), TABLE_CELL_EDITOR);
    EXPECT_EQ(ObjType(editor), OBJ_NUM_TEXT);
    EXPECT_NE(Blk(editor).flags & OBJ_HIDDEN, 0);
    const TablePayload& fields = TableFields(table.get());
    EXPECT_EQ(fields.count, 3);
    EXPECT_EQ(fields.capacity, 3);
    EXPECT_EQ(fields.selectedCell, TABLE_NO_CELL);
    EXPECT_EQ(fields.start, 1.5);
    EXPECT_EQ(fields.step, 0.25);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isnan(TableValues(table.get())[i]));
    }
}

TEST_F(ValueTables, ACopyHasItsOwnValues) {
    const ObjPtr table = SquaresTable(4);
    const ObjPtr copy(DupObj(table.get()));
    // The original is changed after the copy was made. Entry 2 of the copy must still be 0.2
    // squared, 0.04, which fails if both share one array.
    TableValues(table.get())[2] = 99;
    EXPECT_DOUBLE_EQ(TableValues(copy.get())[2], 0.04);
    EXPECT_EQ(TableFields(copy.get()).count, 4);
}

TEST_F(ValueTables, GrowingBeyondTheCapacityAddsHalfTheCountAndEight) {
    const ObjPtr table = SquaresTable(10);
    // The new count is the base of the growth, with the half rounded down: 11 + 5 + 8 = 24.
    // Starting from the old count of 10 would give 23.
    TableSetCount(table.get(), 11, false);
    EXPECT_EQ(TableFields(table.get()).capacity, 24);
    EXPECT_EQ(TableFields(table.get()).count, 11);
    EXPECT_DOUBLE_EQ(TableValues(table.get())[9], 0.81);
    EXPECT_TRUE(std::isnan(TableValues(table.get())[10]));
}

// Values dropped by a smaller count never come back when it grows again.
TEST_F(ValueTables, ACountGrownWithinTheCapacityGivesUndefinedValues) {
    const ObjPtr table = SquaresTable(10);
    // Shrinking to 5 leaves the capacity at 10, so growing to 8 needs no new memory. Entries 5 to
    // 7 must be cleared all the same, or the old 0.25, 0.36 and 0.49 would show again.
    TableSetCount(table.get(), 5, false);
    TableSetCount(table.get(), 8, false);
    EXPECT_EQ(TableFields(table.get()).capacity, 10);
    EXPECT_DOUBLE_EQ(TableValues(table.get())[4], 0.16);
    for (int32_t i = 5; i < 8; ++i) {
        EXPECT_TRUE(std::isnan(TableValues(table.get())[i])) << i;
    }
}

TEST_F(ValueTables, AppendingManyValuesKeepsThemAll) {
    // Starting from no capacity makes the thousand appends pass through several reallocations,
    // each of which has to carry the earlier pairs along.
    const ObjPtr table(NewComplexTable(0, 1, 0, nullptr));
    for (int32_t i = 0; i < 1000; ++i) {
        TableAppendComplex(table.get(), i, -i);
    }
    ASSERT_EQ(TableFields(table.get()).count, 1000);
    // Pair 777 lies at 1554 and 1555, since each complex value takes two doubles.
    EXPECT_EQ(TableValues(table.get())[2 * 777], 777);
    EXPECT_EQ(TableValues(table.get())[2 * 777 + 1], -777);
}

TEST_F(ValueTables, ANegativeCapacityIsLoggedAndTakenAsNone) {
    // The log entry has to be announced before the call that causes it.
    test::expectAssertion("NewTable");
    const ObjPtr table(NewTable(1, false, -5));
    EXPECT_EQ(TableFields(table.get()).capacity, 0);
}

// --- Lookup -----------------------------------------------------------------------------------

TEST_F(ValueTables, LookupInterpolatesLikeTheFunctionItSampled) {
    // 21 points with a step of 0.1 cover the arguments from 0 to 2.0, so 1.95 falls in the last
    // interval and 2.0 on the last point.
    const ObjPtr table = SquaresTable(21);
    struct Case {
        double x;
        double expected;
    };
    // x^2 is reproduced by the parabolas at the ends and by the cubic inside.
    for (const Case c : {Case{0.05, 0.0025}, Case{1.05, 1.1025}, Case{1.95, 3.8025},
                         Case{0.3, 0.09}, Case{0, 0}}) {
        EXPECT_NEAR(TableValueAt(table.get(), c.x).re, c.expected, 1e-12) << c.x;
    }
    EXPECT_EQ(TableValueAt(table.get(), 2.0).re, 4.0);
    // An argument may pass the last point by a tiny part of a step, so that rounding in the caller
    // does not lose the end value. Half of 1e-10 of a step still counts as the end, 2e-10 of a
    // step is outside, and so is -1e-9, which lies 1e-8 of a step before the start.
    EXPECT_NEAR(TableValueAt(table.get(), 2.0 + 0.1 * 0.5e-10).re, 4.0, 1e-9);
    EXPECT_TRUE(std::isnan(TableValueAt(table.get(), 2.0 + 0.1 * 2e-10).re));
    EXPECT_TRUE(std::isnan(TableValueAt(table.get(), -1e-9).re));
    EXPECT_TRUE(std::isnan(TableValueAt(table.get(), std::numeric_limits<double>::quiet_NaN()).re));
}

TEST_F(ValueTables, AnUndefinedNeighbourFallsBackAndAnUndefinedEndIsUndefined) {
    const ObjPtr table = SquaresTable(6);
    // The undefined point lies at 0.3. It is a mere neighbour for 0.15, which can do without it,
    // but an end of the interval for 0.25, which cannot.
    TableValues(table.get())[3] = _notANumber;
    // Interval 1..2 loses its right neighbour: the parabola through 0, 1, 2.
    EXPECT_NEAR(TableValueAt(table.get(), 0.15).re, 0.0225, 1e-12);
    EXPECT_TRUE(std::isnan(TableValueAt(table.get(), 0.25).re));
    // Two points only: the line between them.
    const double two[] = {1, 3};
    const ObjPtr line(NewRealTable(0, 1, 2, two));
    // A quarter of the way from 1 to 3 is 1 + 0.25 * 2 = 1.5.
    EXPECT_DOUBLE_EQ(TableValueAt(line.get(), 0.25).re, 1.5);
}

TEST_F(ValueTables, DegenerateTablesGiveUndefinedValues) {
    const double one[] = {7};
    // With one point there is no interval to interpolate in. Only arguments within the rounding
    // allowance of that point have a value: 0.5e-11 is 1e-11 of a step away, while 2.5 is a whole
    // step.
    const ObjPtr single(NewRealTable(2, 0.5, 1, one));
    EXPECT_EQ(TableValueAt(single.get(), 2).re, 7);
    EXPECT_EQ(TableValueAt(single.get(), 2 + 0.5e-11).re, 7);
    EXPECT_TRUE(std::isnan(TableValueAt(single.get(), 2.5).re));
    const ObjPtr empty(NewRealTable(0, 0, 0, nullptr));
    EXPECT_TRUE(std::isnan(TableValueAt(empty.get(), 0).re));
    const double pair[] = {1, 2};
    // None of these steps gives the points usable places, so even the start is undefined, although
    // the first value is 1. This keeps a division by the step from picking an index.
    for (const double step :
         {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        const ObjPtr flat(NewRealTable(0, step, 2, pair));
        EXPECT_TRUE(std::isnan(TableValueAt(flat.get(), 0).re)) << step;
    }
}

TEST_F(ValueTables, AComplexTableInterpolatesBothPartsAndPushesARealWhenTheImaginaryIsZero) {
    // The real parts 0, 1, 2, 3 lie on a line, and the imaginary parts are 0 except at the last
    // point, so a lookup near the end has an imaginary part and one near the start has none.
    const double pairs[] = {0, 0, 1, 0, 2, 0, 3, 6};
    const ObjPtr table(NewComplexTable(0, 1, 4, pairs));
    const TableValue v = TableValueAt(table.get(), 2.5);
    EXPECT_NEAR(v.re, 2.5, 1e-12);
    // The parabola 3 (x - 1)(x - 2) through the last three points.
    EXPECT_NEAR(v.im, 3 * 1.5 * 0.5, 1e-12);
    // At 0.5 the parabola runs through points 0, 1 and 2, whose imaginary parts are all 0. The
    // result is therefore a single real on the stack, and PopReal is the matching way to take it
    // off.
    const ObjPtr real(test::ReadExpr("0.5"));
    BeginCalc(true);
    NumTableLookup(real.get(), table.get());
    EXPECT_EQ(TopType(), CALC_REAL);
    EXPECT_NEAR(PopReal(), 0.5, 1e-12);
    EndCalc();
}

TEST_F(ValueTables, LookupByNameNeedsAHeadingThatAppliesAFunction) {
    const ObjPtr table = SquaresTable(3);
    BeginCalc(true);
    try {
        // Without an argument the lookup has to learn from the heading which variable to use. A
        // new table has only a placeholder there, so it throws.
        NumTableLookup(nullptr, table.get());
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, TabulatedByWhatVarError);
    }
    // The throw left the lookup midway, so the stack is reset before the calculation is closed.
    ResetCalcStack();
    EndCalc();
}

// --- FFT --------------------------------------------------------------------------------------

std::vector<double> RealValues(MathObj table) {
    const double* v = TableValues(table);
    return {v, v + TableFields(table).count * TableValueWidth(table)};
}

TEST(Fft, SizesArePowersOfTwoBetweenTwoAndTheLimit) {
    bool exact = false;
    // The size is rounded up to a power of two, so 5 points need 8, and a single point still needs
    // 2. The flag tells whether the count was such a size already.
    EXPECT_EQ(FftSize(1, &exact), 2);
    EXPECT_FALSE(exact);
    EXPECT_EQ(FftSize(2, &exact), 2);
    EXPECT_TRUE(exact);
    EXPECT_EQ(FftSize(5, &exact), 8);
    EXPECT_EQ(FftSize(MAX_FFT_POINTS, &exact), MAX_FFT_POINTS);
    EXPECT_TRUE(exact);
    // Above the limit the size goes down instead of up, which means that points are left out.
    EXPECT_EQ(FftSize(MAX_FFT_POINTS + 1, &exact), MAX_FFT_POINTS);
    EXPECT_FALSE(exact);
}

TEST(Fft, ConstantValuesTransformToTheirMeanAlone) {
    // Eight ones add up to 8, and the factor 1/8 makes that 1 at index 0. All other sums cancel,
    // so no imaginary part is left and the result is a real table.
    const std::vector<double> ones(8, 1.0);
    const ObjPtr source(NewRealTable(0, 1, 8, ones.data()));
    const ObjPtr result(TableTransform(source.get(), 1, nullptr));
    ASSERT_FALSE(IsComplexTable(result.get()));
    const std::vector<double> expected = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(RealValues(result.get()), expected);
    EXPECT_EQ(TableFields(result.get()).start, 0);
    EXPECT_EQ(TableFields(result.get()).step, 1.0 / 8);
}

TEST(Fft, FivePointsArePaddedToEight) {
    const double values[] = {1, 2, 3, 4, 5};
    const ObjPtr source(NewRealTable(0, 0.5, 5, values));
    // Set to true beforehand, so the check fails if the call leaves the flag untouched.
    bool truncated = true;
    const ObjPtr result(TableTransform(source.get(), 1, &truncated));
    EXPECT_FALSE(truncated);
    EXPECT_EQ(TableFields(result.get()).count, 8);
    EXPECT_DOUBLE_EQ(TableFields(result.get()).step, 1.0 / (8 * 0.5));
    EXPECT_TRUE(IsComplexTable(result.get()));
    // The three added points are zeros and count in the mean: 15 / 8 = 1.875, not the 3 of the
    // five values alone.
    EXPECT_DOUBLE_EQ(TableValues(result.get())[0], 15.0 / 8);
}

// The transform is (1/N) sum y_k e^(2 pi i j k / N), checked against the plain sum, at the
// sizes whose first stages are special and at a larger one.
TEST(Fft, MatchesTheDefiningSumOnComplexValues) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1, 1);
    for (const int32_t N : {2, 4, 8, 64}) {
        std::vector<double> pairs(2 * static_cast<size_t>(N));
        for (double& v : pairs) {
            v = value(random);
        }
        const ObjPtr source(NewComplexTable(0, 1, N, pairs.data()));
        for (const int32_t sign : {1, -1}) {
            const ObjPtr result(TableTransform(source.get(), sign, nullptr));
            ASSERT_TRUE(IsComplexTable(result.get()));
            const double* got = TableValues(result.get());
            for (int32_t j = 0; j < N; ++j) {
                // The reference sum is kept in long double, which where it is wider than double
                // puts its own rounding far below the tolerance.
                std::complex<long double> sum = 0;
                for (int32_t k = 0; k < N; ++k) {
                    const long double angle =
                        sign * 2 * std::numbers::pi_v<long double> * j * k / N;
                    sum += std::complex<long double>(pairs[2 * k], pairs[2 * k + 1]) *
                           std::complex<long double>(std::cos(angle), std::sin(angle));
                }
                // Only the forward direction has the factor 1/N. With it in both, or in neither, a
                // forward and a backward transform would not give the values back.
                if (sign > 0) {
                    sum /= static_cast<long double>(N);
                }
                EXPECT_NEAR(got[2 * j], static_cast<double>(sum.real()), 1e-12) << N << " " << j;
                EXPECT_NEAR(got[2 * j + 1], static_cast<double>(sum.imag()), 1e-12)
                    << N << " " << j;
            }
        }
    }
}

// With an absolute test values near 1e3 come back complex from rounding alone.
TEST(Fft, ARoundTripOfLargeRealValuesGivesARealTable) {
    constexpr int32_t N = 4096;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(900, 1100);
    std::vector<double> values(N);
    for (double& v : values) {
        v = value(random);
    }
    const ObjPtr source(NewRealTable(0, 0.01, N, values.data()));
    const ObjPtr forward(TableTransform(source.get(), 1, nullptr));
    // The forward result is complex, and the way back leaves imaginary parts of rounding size.
    // These have to be judged against the size of the values for the table to become real again.
    const ObjPtr back(TableTransform(forward.get(), -1, nullptr));
    ASSERT_FALSE(IsComplexTable(back.get()));
    // The step comes back as well: 1 / (4096 * 0.01) going forward, and 1 / (4096 * that) = 0.01
    // going back.
    EXPECT_DOUBLE_EQ(TableFields(back.get()).step, 0.01);
    for (int32_t k = 0; k < N; ++k) {
        ASSERT_NEAR(TableValues(back.get())[k], values[k], 1e-9) << k;
    }
}

TEST(Fft, ARoundTripOfTheLargestSizeKeepsTheValues) {
    constexpr int32_t N = MAX_FFT_POINTS;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(0.5, 1.5);
    std::vector<double> values(N);
    for (double& v : values) {
        v = value(random);
    }
    const ObjPtr source(NewRealTable(0, 1, N, values.data()));
    const ObjPtr forward(TableTransform(source.get(), 1, nullptr));
    const ObjPtr back(TableTransform(forward.get(), -1, nullptr));
    ASSERT_FALSE(IsComplexTable(back.get()));
    // Only the largest deviation is kept, so a bad transform gives one failure and not one for
    // each point.
    double worst = 0;
    for (int32_t k = 0; k < N; ++k) {
        worst = std::max(worst, std::fabs(TableValues(back.get())[k] - values[k]));
    }
    EXPECT_LT(worst, 1e-12);
}

TEST(Fft, TablesBeyondTheLimitUseTheirFirstPoints) {
    const ObjPtr source(NewRealTable(0, 1, MAX_FFT_POINTS + 3, nullptr));
    double* values = TableValues(source.get());
    for (int32_t k = 0; k < MAX_FFT_POINTS + 3; ++k) {
        // The three points past the limit are huge, so if even one of them got into the sum, the
        // mean at index 0 would be far from 2.
        values[k] = k < MAX_FFT_POINTS ? 2.0 : 1e9;
    }
    bool truncated = false;
    const ObjPtr result(TableTransform(source.get(), 1, &truncated));
    EXPECT_TRUE(truncated);
    EXPECT_EQ(TableFields(result.get()).count, MAX_FFT_POINTS);
    EXPECT_DOUBLE_EQ(TableValues(result.get())[0], 2.0);
}

} // namespace
} // namespace qv
