#include "math/value_check.h"

#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/store.h"

namespace qv {
namespace {

class ValueChecks : public test::AlgebraFixture {};

struct CheckCase {
    const char* before = "";
    const char* after = "";
    ValueCheck expected = ValueCheck::SAME;
};

constexpr CheckCase CASES[] = {
    {"x^2-1", "(x-1)*(x+1)", ValueCheck::SAME},
    {"x^2-1", "(x-1)^2", ValueCheck::DIFFERENT},
    // Every variable gets its values, also one that only the result holds.
    {"x^4+y", "(x^2-sqrt(-y))*(x^2+sqrt(-y))", ValueCheck::SAME},
    {"x+y", "x+a", ValueCheck::DIFFERENT},
    // Some points have a negative y, where sqrt(y^2) is not y.
    {"y", "sqrt(y^2)", ValueCheck::DIFFERENT},
    // Within the tolerance relative to the size of the terms.
    {"1000000*x-1000000*x+1", "1.0000000001", ValueCheck::SAME},
    {"A*x", "x*A", ValueCheck::UNDECIDED},
};

TEST_F(ValueChecks, CompareAtPointsOfMixedSigns) {
    for (const CheckCase& c : CASES) {
        SCOPED_TRACE(std::string(c.before) + " vs " + c.after);
        const OwnedObj before(test::ReadBound(c.before));
        const OwnedObj after(test::ReadBound(c.after));
        EXPECT_EQ(CompareValues(before.get(), after.get(), 1e-9), c.expected);
    }
}

struct DefinedCase {
    const char* reference = "";
    const char* candidate = "";
    bool undefinedWhereverDefined = false;
};

constexpr DefinedCase DEFINED_CASES[] = {
    // The root of a radicand that is 0 for every a, divided by.
    {"1/(x^2-a)^2", "ln(x)/sqrt((2*a)^2-4*a^2)", true},
    {"1/(x^2-a)^2", "x/(0*a)", true},
    // Undefined at some points only (x < 0 or a < 0, and complex there anyway): an answer.
    {"1/(x^2-a)^2", "ln(x-sqrt(a))", false},
    {"1/(x+a)", "1/(x+a)", false},
    // A question with no value anywhere says nothing about its answer.
    {"1/(x-x)", "1/(x-x)", false},
};

TEST_F(ValueChecks, AnAnswerUndefinedWhereverItsQuestionIsDefinedIsFound) {
    for (const DefinedCase& c : DEFINED_CASES) {
        SCOPED_TRACE(std::string(c.reference) + " vs " + c.candidate);
        const OwnedObj reference(test::ReadBound(c.reference));
        const OwnedObj candidate(test::ReadBound(c.candidate));
        EXPECT_EQ(UndefinedWhereverDefined(reference.get(), candidate.get()),
                  c.undefinedWhereverDefined);
    }
}

} // namespace
} // namespace qv
