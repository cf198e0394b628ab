// What the knowledge tells of the sign of powers, products and quotients of names whose
// signs it knows.

#include "math/value_range.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/knowledge.h"
#include "math/store.h"

namespace qv {
namespace {

class ValueRanges : public test::AlgebraFixture {};

// The sign the knowledge gives, as a word.
std::string SignOf(MathObj obj) {
    const std::optional<ValueInterval> r = KnownInterval(obj);
    if (!r) {
        return "unknown";
    }
    if (r->lo > 0 || (r->lo == 0 && r->loOpen)) {
        return "positive";
    }
    if (r->hi < 0 || (r->hi == 0 && r->hiOpen)) {
        return "negative";
    }
    if (r->lo >= 0) {
        return "not negative";
    }
    return r->hi <= 0 ? "not positive" : "unknown";
}

struct SignCase {
    const char* expression = "";
    const char* sign = "";
};

// Known: a > 0, b < 0, c >= 0; nothing of d.
constexpr SignCase RANGE_CASES[] = {
    {"a^3", "positive"},
    {"a^2", "positive"},
    {"b^2", "positive"},
    {"b^3", "negative"},
    {"-b^3", "positive"},
    {"a^(-3)", "positive"},
    {"b^(-1)", "negative"},
    {"a^(2/3)", "positive"},
    {"a*b", "negative"},
    {"a*b^2", "positive"},
    {"2*a*b*b", "positive"},
    {"a^2*b^3", "negative"},
    {"a/b", "negative"},
    {"sqrt(a)", "positive"},
    // c may be 0: its even power and its products are only not negative.
    {"c^2", "not negative"},
    {"a*c", "not negative"},
    {"b*c", "not positive"},
    // Nothing is known of d: a square is not negative, an odd power anything.
    {"d^2", "not negative"},
    {"d^3", "unknown"},
    {"a*d", "unknown"},
};

TEST_F(ValueRanges, PowersAndProductsOfNamesOfKnownSignHaveKnownSigns) {
    for (const char* statement : {"a>0", "b<0", "c>=0"}) {
        (void)AddStatement(statement);
    }
    RebuildKnowledge(root());
    for (const SignCase& c : RANGE_CASES) {
        SCOPED_TRACE(c.expression);
        const OwnedObj e(test::ReadBound(c.expression));
        EXPECT_EQ(SignOf(e.get()), std::string(c.sign));
    }
}

} // namespace
} // namespace qv
