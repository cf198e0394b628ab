#include <boost/assert.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "numeric/calc_stack.h"
#include "numeric/library_assertion.h"
#include "numeric/library_quadrature.h"
#include "numeric/trial_value.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

constexpr double INFINITE_VALUE = std::numeric_limits<double>::infinity();
// What an integral with no value may cost, readings and methods together; and what the
// readings of one integral may take.
constexpr int64_t QUESTION_COST = 300'000;
constexpr int64_t READING_TRIALS = 100'000;

class IntegralGuard : public test::SymbolsFixture {
protected:
    IntegralGuard() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
        _integrandEvaluations = 0;
        _trialEvaluations = 0;
    }

    static double Value(std::string_view text) {
        const test::ObjPtr obj = test::ReadOwned(text);
        return CalcReal(obj.get());
    }
};

// The 30 steps floor(sin(x+k)/3+1/2), k = 1..30, over [0, 25000]: about 8,000 crossings of
// each argument to read. Every step is 0 there (its argument stays within [1/6, 5/6]).
std::string ThirtySteps() {
    std::string sum;
    for (int k = 1; k <= 30; ++k) {
        sum += (k > 1 ? "+" : "") + std::string("floor(sin(x+") + std::to_string(k) + ")/3+1/2)";
    }
    return "Integral((" + sum + ")*d*x):(0):(25000)";
}

// A failed check of the quadrature library throws, whatever the build: it never aborts.
TEST(LibraryAssertion, AFailedCheckThrows) {
    EXPECT_THROW(BOOST_ASSERT(1 + 1 == 3), LibraryAssertionFailed);
    EXPECT_THROW(BOOST_ASSERT_MSG(false, "a message"), LibraryAssertionFailed);
}

// tanh-sinh given a range whose values are infinite over part of it, or on every point of one
// side (where its own check fails), gives no estimate and the program goes on.
TEST(LibraryAssertion, InfiniteValuesGiveNoEstimate) {
    const LibraryFunction overflowing = [](double x) {
        return std::exp(1000 * x);
    };
    const LibraryFunction infiniteAtTheEnd = [](double x) {
        return x > 0.9 ? INFINITE_VALUE : 1.0;
    };
    for (const LibraryFunction* f : {&overflowing, &infiniteAtTheEnd}) {
        const LibraryEstimate e = LibraryIntegral(*f, std::nullopt, {0, 0.9609, NAN, 0, 1e6}, 1e-9,
                                                  RuleKind::DOUBLE_EXPONENTIAL);
        EXPECT_FALSE(e.ok);
    }
}

// Integrands whose values pass what doubles hold on part of the range answer with no value
// where the integral does too (e^(1000x) over [0, 1] is 1.97e431), and with the value where it
// is one (e^x over [0, 700] is 1.01e304; e^x/(1+e^(2x)) over [0, 800] is pi/4, though e^x and
// e^(2x) overflow past 355).
TEST_F(IntegralGuard, OverflowOnPartOfTheRangeAnswersWithoutAnAbort) {
    const char* beyond[] = {
        "Integral(exp(1000*x)*d*x):(0):(1)",
        "Integral(exp(800*x)*cos(10*x)*d*x):(0):(1)",
        "Integral(exp(10000*x)*d*x):(0):(1)",
        "Integral(x*exp(1000*x)*d*x):(0):(1)",
        "Integral(abs(x-0.5)*exp(1000*x)*d*x):(0):(1)",
        "Integral(floor(2*x)*exp(1000*x)*d*x):(0):(1)",
        "Integral(exp(1000*x)/sqrt(abs(x-0.5))*d*x):(0):(1)",
        "Integral(floor(x)*x^400*d*x):(0):(10)",
        "Integral(exp(x)*d*x):(0):(720)", // 4.9e312
    };
    for (const char* text : beyond) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isnan(Value(text)));
        EXPECT_TRUE(CalcStackEmpty());
    }
    const double e700 = 1.01423205473500450945532959523e304;
    const double value = Value("Integral(exp(x)*d*x):(0):(700)");
    EXPECT_TRUE(std::isnan(value) || std::fabs(value - e700) <= 1e-5 * e700) << value;
    const double quarterPi = Value("Integral(exp(x)/(1+exp(2*x))*d*x):(0):(800)");
    EXPECT_TRUE(std::isnan(quarterPi) || std::fabs(quarterPi - 0.785398163397448) <= 1e-5)
        << quarterPi;
}

// A range a few dozen subnormals wide, 0/0 at its end: the points of the library's rules fall
// onto the ends and one another, where a rule's walk in from an end must not step past its
// first point (the sanitizers would stop the test). Its value, 0.0022 w, is below what doubles
// hold apart from 0.
TEST_F(IntegralGuard, ARangeOfSubnormalsAnswersWithoutALibraryFault) {
    const double value = Value("Integral((0.44823529411764707*(x^2-0^2)/(x-0)+"
                               "0.0021882352941176476)*d*x):(0):(2.2232954062856094e-322)");
    EXPECT_TRUE(std::isnan(value) || std::fabs(value) <= 1e-320) << value;
    EXPECT_TRUE(CalcStackEmpty());
}

// Reading thirty steps' crossings over a long range stops at the readings' budget: a "?" (or
// the right 0) within the evaluations a "?" may cost, counted, not timed.
TEST_F(IntegralGuard, ReadingsStopAtTheirBudget) {
    const double value = Value(ThirtySteps());
    EXPECT_TRUE(std::isnan(value) || value == 0) << value;
    EXPECT_GT(_trialEvaluations, 0);
    EXPECT_LE(_trialEvaluations, READING_TRIALS + 1);
    EXPECT_LE(_trialEvaluations + _integrandEvaluations, QUESTION_COST);
    EXPECT_TRUE(CalcStackEmpty());
}

// Escape pressed while the readers read stops the integral: the readers poll, the methods
// never start.
TEST_F(IntegralGuard, EscapeStopsTheReading) {
    test::EscapeHeld escape;
    const ScopedSeam<KeyEventSource> installed(escape);
    int32_t code = 0;
    try {
        (void)Value(ThirtySteps());
    } catch (const QvError& e) {
        code = e.code;
        ResetCalcStack();
    }
    EXPECT_EQ(code, oUserInterruptError);
    EXPECT_GT(_trialEvaluations, 0);
    EXPECT_LE(_trialEvaluations, ABORT_POLL_PERIOD);
    EXPECT_EQ(_integrandEvaluations, 0);
}

// Every trial of the readers counts, wherever it is made: a reading of an integrand with a
// step counts its trials, and an integral inside the integrand has a budget of its own.
TEST_F(IntegralGuard, ReadingsCountTheirTrials) {
    const double value = Value("Integral(floor(3*x)*exp(-x)*d*x):(0):(2)");
    // floor(3x) is 0, 1, ..., 5 on pieces of 1/3.
    double expected = 0;
    for (int j = 1; j < 6; ++j) {
        expected += std::exp(-j / 3.0) - std::exp(-2.0);
    }
    EXPECT_NEAR(value, expected, 1e-9);
    EXPECT_GT(_trialEvaluations, 0);
    EXPECT_LT(_trialEvaluations, READING_TRIALS);
}

} // namespace
} // namespace qv
