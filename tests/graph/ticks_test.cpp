/*
 * Checks which tick values an axis range gets, which of them count as major, and how a tick's
 * number is written. TickSetupValues, or TickSetup from an equation, fills a TickIter; TickInRange
 * and TickValue then walk it by index. The same iterator can be set up again for another range, so
 * each walk must follow its own setup.
 */
#include "graph/ticks.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "notebook/graph_objects.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

std::vector<double> Ticks(TickIter& it) {
    std::vector<double> values;
    // The cap of 100 values ends the walk even if the iterator never reports its end; a list cut
    // off there fails the comparison.
    for (int32_t i = 0; TickInRange(it, i) && values.size() < 100; ++i) {
        values.push_back(TickValue(it, i));
    }
    return values;
}

struct TickCase {
    const char* what;
    double c;
    double d;
    bool logarithmic;
    double step;
    std::vector<double> ticks;
};

TEST(Ticks, ChooseRoundValuesInsideTheRange) {
    const TickCase cases[] = {
        {"-3:3 steps by 2", -3, 3, false, 0, {-2, 0, 2}},
        {"0:10 leaves the ends out", 0, 10, false, 0, {2, 4, 6, 8}},
        {"a descending range", 3, -3, false, 0, {2, 0, -2}},
        {"a given step keeps the ends", 0, 1, false, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {"log 0:3 gives inner decades", 0, 3, true, 0, {10, 100}},
        {"log 0:0.5 reads the fine table",
         0,
         0.5,
         true,
         0,
         {1, 1.2000000476837158, 1.3999999761581421, 1.6000000238418579, 1.7999999523162842, 2, 2.5,
          3}},
        {"log 0:2 reads the coarse table", 0, 2, true, 0, {1, 2, 5, 10, 20, 50}},
        {"log 0:1.5 reads the medium table",
         0,
         1.5,
         true,
         0,
         {1, 1.5, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30}},
        {"a fine logarithmic range steps in value", 1, 1.2, true, 0, {11, 12, 13, 14, 15}},
        {"a range of one value ticks it", 2, 2, false, 0, {2}},
        {"an end that is not finite", 0, 1.0 / 0.0, false, 0, {}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        TickIter it;
        TickSetupValues(it, nullptr, c.c, c.d, c.logarithmic, c.step);
        // Values are compared exactly, so the fine table's entries are spelled as doubles widened
        // from float: 1.2 is 1.2000000476837158.
        EXPECT_EQ(Ticks(it), c.ticks);
    }
}

TEST(Ticks, MarkEveryTenthStepAndWholePowersAsMajor) {
    TickIter it;
    TickSetupValues(it, nullptr, -3, 3, false, 0);
    std::vector<bool> major;
    for (int32_t i = 0; TickInRange(it, i); ++i) {
        (void)TickValue(it, i);
        // IsMajorGridLine takes no index; the TickValue call before it is what ties the answer to
        // tick i.
        major.push_back(IsMajorGridLine(it));
    }
    // The ticks are -2, 0 and 2; only 0 is a multiple of ten steps.
    EXPECT_EQ(major, (std::vector<bool>{false, true, false}));
    TickSetupValues(it, nullptr, 0, 1.5, true, 0);
    major.clear();
    for (int32_t i = 0; TickInRange(it, i); ++i) {
        (void)TickValue(it, i);
        major.push_back(IsMajorGridLine(it));
    }
    // The two major entries, at indexes 0 and 8, are the ticks 1 and 10.
    EXPECT_EQ(major, (std::vector<bool>{true, false, false, false, false, false, false, false, true,
                                        false, false, false}));
}

TEST(Ticks, AskForTooManyGridLinesWithAFineSpacing) {
    TickIter it;
    TickSetupValues(it, nullptr, 0, 10, false, 0.01);
    // Ten units at 0.01 make about 1000 steps; the setup reports such a count instead of cutting
    // it to the limit.
    EXPECT_GT(it.count, MAX_GRID_LINES);
}

TEST(Ticks, NumbersShowDigitGroupsAndRaisedExponents) {
    struct Case {
        double v;
        int32_t digits;
        const char* text;
        const char* exponent;
    };
    const Case cases[] = {
        {12345.6789, 9, "12 345.678 9", ""},
        {-1234567, 9, "-1 234 567", ""},
        {0.000123456, 6, "0.000 123 456", ""},
        {1.5e+07, 3, "1.5x10", "+07"},
        {1e-320, 5, "0", ""},
        {1.0 / 0.0, 5, "\xB0", ""},
        {0.0 / 0.0, 5, "?", ""},
        {250, 3, "250", ""},
    };
    // A tick at 1e-20 on an axis of width 10 is the rounding of 0.
    EXPECT_EQ(FormatTickNumber(TickLabelValue(1e-20, 10), 5).digits, "0");
    // With a width of 0 there is nothing to measure the value against, so it comes back unchanged.
    EXPECT_EQ(TickLabelValue(1e-20, 0), 1e-20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TickNumberText t = FormatTickNumber(c.v, c.digits);
        // Digits are grouped in threes outward from the decimal point, on both sides of it.
        EXPECT_EQ(t.digits, c.text);
        EXPECT_EQ(t.exponent, c.exponent);
    }
}

class TickEquations : public test::SymbolsFixture {
protected:
    // x has to be declared, and the knowledge rebuilt from that row, before an equation in x is
    // read.
    TickEquations() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }
};

TEST_F(TickEquations, ReadLogarithmicAxesAndRejectOtherEquations) {
    const test::ObjPtr eq = test::ReadOwned("log(x)=0...3");
    TickIter it;
    TickSetup(eq.get(), it, 0);
    EXPECT_EQ(Ticks(it), (std::vector<double>{10, 100}));
    const test::ObjPtr bad = test::ReadOwned("x+1");
    try {
        TickSetup(bad.get(), it, 0);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        // The error raised a flag that outlives the exception; it is cleared so that it does not
        // carry over into later code.
        xClearFatalErrorFlag();
        EXPECT_EQ(e.code, BadRangeSpecError);
    }
}

} // namespace
} // namespace qv
