/*
 * Checks that trial evaluation turns an expression into a number, or reports that it has none,
 * without disturbing a calculation already under way. Expressions start as text and are read into
 * owned objects; results come back as an object, an optional scalar or a bool. Having no value is
 * an ordinary outcome, a null or an empty optional, whereas a condition that is undefined throws.
 */
#include "numeric/evaluate.h"

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/stack_values.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

class NumericTrial : public test::SymbolsFixture {
protected:
    NumericTrial() {
        // x gets no value here, so "x+1" can be read and still has no number.
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static std::string TryText(std::string_view text, NumericForm form,
                               NumericStep step = NumericStep::NONE) {
        const ObjPtr obj = ReadOwned(text);
        const ObjPtr value(TryNumericObj(obj.get(), form, step));
        // A null result becomes "none", which keeps it apart from "?", an undefined value that
        // does come back as an object.
        return value ? WriteExpr(value.get()) : "none";
    }
};

TEST_F(NumericTrial, ValuesAndNoValue) {
    struct Case {
        const char* name;
        const char* input;
        NumericForm form;
        NumericStep step;
        const char* expected;
    };
    const Case cases[] = {
        {"factorial", "5!", NumericForm::VALUE, NumericStep::NONE, "120"},
        {"exact fraction", "1/3", NumericForm::EXACT, NumericStep::NONE, "1/3"},
        {"absolute value", "-(7/2)", NumericForm::EXACT, NumericStep::ABS, "7/2"},
        {"a variable has no value", "x+1", NumericForm::EXACT, NumericStep::NONE, "none"},
        {"a placeholder is the undefined value", "?", NumericForm::VALUE, NumericStep::NONE, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TryText(c.input, c.form, c.step), c.expected) << c.input;
    }
}

// A trial inside an evaluation in progress leaves its entries and its error object alone,
// whether the trial finds a value or not.
TEST_F(NumericTrial, LeavesAnOuterEvaluationAlone) {
    const ObjPtr outer = ReadOwned("2+3");
    const ObjPtr good = ReadOwned("7");
    const ObjPtr bad = ReadOwned("x");
    BeginCalc(true);
    // Leaves 5 on the calculation stack, unpopped while the three trials below run.
    Calc(outer.get());
    SetErrorObj(outer.get());
    const ObjPtr value(TryNumericObj(good.get(), NumericForm::VALUE));
    EXPECT_NE(value, nullptr);
    EXPECT_EQ(TryNumericObj(bad.get(), NumericForm::VALUE), nullptr);
    EXPECT_FALSE(TryNumericScalar(bad.get()).has_value());
    EXPECT_EQ(_calcCurrentObj, outer.get());
    // Popped before EndCalc: a stray entry from any trial, the two without a value included, would
    // surface here instead of 5.
    EXPECT_EQ(test::PopStackValue(), "5");
    EndCalc();
    ClearErrorObj();
}

TEST_F(NumericTrial, ScalarsAndConditions) {
    const ObjPtr i = ReadOwned("i");
    const auto z = TryNumericScalar(i.get());
    // Must stop the test on failure, since the next lines dereference the optional.
    ASSERT_TRUE(z.has_value());
    EXPECT_TRUE(z->complex);
    EXPECT_EQ(z->im, 1);
    const ObjPtr matrix = ReadOwned("(1,2)");
    EXPECT_FALSE(TryNumericScalar(matrix.get()).has_value());
    const ObjPtr holds = ReadOwned("1<2");
    EXPECT_TRUE(NumericConditionHolds(holds.get()));
    // Neither true nor false, so a plain bool could not report it.
    const ObjPtr undefined = ReadOwned("?<2");
    EXPECT_EQ(test::ThrownCode([&] { (void)NumericConditionHolds(undefined.get()); }),
              UndefinedValueError);
    ClearErrorObj();
}

} // namespace
} // namespace qv
