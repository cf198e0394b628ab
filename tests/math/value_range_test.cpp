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

enum class Sign { POSITIVE, NEGATIVE, NON_NEGATIVE, NON_POSITIVE, UNKNOWN };

Sign SignOf(MathObj obj) {
    const std::optional<ValueInterval> r = KnownInterval(obj);
    if (!r) {
        return Sign::UNKNOWN;
    }
    if (r->lo > 0 || (r->lo == 0 && r->loOpen)) {
        return Sign::POSITIVE;
    }
    if (r->hi < 0 || (r->hi == 0 && r->hiOpen)) {
        return Sign::NEGATIVE;
    }
    if (r->lo >= 0) {
        return Sign::NON_NEGATIVE;
    }
    return r->hi <= 0 ? Sign::NON_POSITIVE : Sign::UNKNOWN;
}

struct SignCase {
    const char* expression = "";
    Sign sign = Sign::UNKNOWN;
};

// Known: a > 0, b < 0, c >= 0; nothing of d.
constexpr SignCase RANGE_CASES[] = {
    {"a^3", Sign::POSITIVE},
    {"a^2", Sign::POSITIVE},
    {"b^2", Sign::POSITIVE},
    {"b^3", Sign::NEGATIVE},
    {"-b^3", Sign::POSITIVE},
    {"a^(-3)", Sign::POSITIVE},
    {"b^(-1)", Sign::NEGATIVE},
    {"a^(2/3)", Sign::POSITIVE},
    {"a*b", Sign::NEGATIVE},
    {"a*b^2", Sign::POSITIVE},
    {"2*a*b*b", Sign::POSITIVE},
    {"a^2*b^3", Sign::NEGATIVE},
    {"a/b", Sign::NEGATIVE},
    {"sqrt(a)", Sign::POSITIVE},
    // c may be 0: its even power and its products are only not negative.
    {"c^2", Sign::NON_NEGATIVE},
    {"a*c", Sign::NON_NEGATIVE},
    {"b*c", Sign::NON_POSITIVE},
    // Nothing is known of d: a square is not negative, an odd power anything.
    {"d^2", Sign::NON_NEGATIVE},
    {"d^3", Sign::UNKNOWN},
    {"a*d", Sign::UNKNOWN},
};

TEST_F(ValueRanges, PowersAndProductsOfNamesOfKnownSignHaveKnownSigns) {
    for (const char* statement : {"a>0", "b<0", "c>=0"}) {
        (void)AddStatement(statement);
    }
    RebuildKnowledge(root());
    for (const SignCase& c : RANGE_CASES) {
        SCOPED_TRACE(c.expression);
        const OwnedObj e(test::ReadBound(c.expression));
        EXPECT_EQ(SignOf(e.get()), c.sign);
    }
}

} // namespace
} // namespace qv
