#include "numeric/range.h"

#include <cfloat>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class Ranges : public test::NotebookFixture {
protected:
    Ranges() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
        var = test::ReadOwned("x");
        BindNumberOrName(var.get());
    }
    test::ObjPtr var;
};

TEST_F(Ranges, StepsIncludeAnEndReachedUpToRounding) {
    Range r;
    r.init(var.get(), 0, 1, 0.1, RANGE_STEP);
    EXPECT_EQ(r.lastIndex, 10);
    EXPECT_EQ(r.index, 0);
    EXPECT_DOUBLE_EQ(r.current, 0);
    r.init(var.get(), 1, 0, -0.25, RANGE_STEP);
    EXPECT_EQ(r.lastIndex, 4);
}

TEST_F(Ranges, IntervalsDivideTheSpan) {
    Range r;
    r.init(var.get(), 0, 1, 4, RANGE_INTERVALS);
    EXPECT_DOUBLE_EQ(r.step, 0.25);
    EXPECT_EQ(r.lastIndex, 4);
    int32_t values = 1;
    while (r.advance()) {
        ++values;
    }
    EXPECT_EQ(values, 5);
    EXPECT_TRUE(RangeIsInvalid(r));
}

TEST_F(Ranges, BadRangesAreRefused) {
    struct Case {
        const char* name;
        double start;
        double step;
        int32_t code;
    };
    const Case cases[] = {
        {"a zero step", 0, 0, ZeroIncrementError},
        {"an infinite start", -DBL_MAX * 2, 1, UndefinedValueError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        try {
            r.init(var.get(), c.start, 1, c.step, RANGE_STEP);
            ADD_FAILURE() << "accepted";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, c.code);
        }
    }
    test::ObjPtr notAVariable = test::ReadOwned("2");
    Range r;
    EXPECT_THROW(r.init(notAVariable.get(), 0, 1, 1, RANGE_STEP), QvError);
}

TEST_F(Ranges, DeclaredBoundsNarrowTheRange) {
    AddWorking("x>0");
    AddWorking("x<=5");
    RebuildKnowledge(root());
    Range r;
    r.init(var.get(), -3, 10, 1, RANGE_STEP);
    EXPECT_GT(r.start, 0);
    EXPECT_LT(r.start, 1e-300);
    EXPECT_EQ(r.end, 5);
    r.init(var.get(), -3, 10, 1, RANGE_ROUNDED + RANGE_STEP);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 5);
    r.init(var.get(), -3, 10, 1, RANGE_NO_CLAMP + RANGE_STEP);
    EXPECT_EQ(r.start, -3);
    EXPECT_EQ(r.end, 10);
}

TEST_F(Ranges, RangesFromExpressions) {
    test::ObjPtr spec = test::ReadOwned("x=(0)...(1)");
    Range r;
    r.initFromExpr(spec.get(), 0.1, RANGE_STEP);
    EXPECT_EQ(r.lastIndex, 10);
    test::ObjPtr bad = test::ReadOwned("x+1");
    try {
        r.initFromExpr(bad.get(), 0.1, RANGE_STEP);
        ADD_FAILURE() << "accepted";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadRangeSpecError);
    }
}

TEST_F(Ranges, IntegerRangesFollowTheDeclaredBounds) {
    AddWorking("x>0");
    AddWorking("x<=5");
    RebuildKnowledge(root());
    Range r;
    r.evalBounds(var.get(), -3, 10);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 5);
    EXPECT_EQ(r.step, 1);
    EXPECT_EQ(r.lastIndex, 4);
    r.evalBounds(var.get(), 3.5, 3);
    EXPECT_TRUE(RangeIsInvalid(r));
}

TEST_F(Ranges, PutBindsTheVariableAndFreeUnbindsIt) {
    Range r;
    r.init(var.get(), 0, 1, 0.5, RANGE_STEP);
    EXPECT_EQ(CalcReal(var.get()), 0);
    RangePut(r, 7);
    EXPECT_EQ(r.current, 7);
    EXPECT_EQ(CalcReal(var.get()), 7);
    RangeFree(r);
    EXPECT_EQ(r.variable, nullptr);
    EXPECT_THROW((void)CalcReal(var.get()), QvError);
}

} // namespace
} // namespace qv
