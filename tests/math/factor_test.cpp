#include "math/factor.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/store.h"

namespace qv {
namespace {

using test::Normal;

class Factoring : public test::AlgebraFixture {};

struct IntegerCase {
    const char* name = "";
    int32_t n = 0;
    const char* expected = "";
};

constexpr IntegerCase INTEGER_CASES[] = {
    {"PrimePowers", 360, "2^3*3^2*5"},
    {"NegativeLeadsWithMinusOne", -12, "(-1)*2^2*3"},
    {"One", 1, "1"},
    {"Zero", 0, "0"},
    {"Prime", 2147483647, "2147483647"},
    // Both primes lie above 32767: trial division must run up to the square root.
    {"ProductOfTwoLargePrimes", 1074200609, "32771*32779"},
    {"SquareOfLargePrime", 46337 * 46337, "46337^2"},
    {"MostNegative", INT32_MIN, "(-1)*2^31"},
};

TEST_F(Factoring, IntegersBecomePrimePowers) {
    for (const IntegerCase& c : INTEGER_CASES) {
        SCOPED_TRACE(c.name);
        const OwnedObj f(FactorInteger(c.n));
        EXPECT_EQ(test::WriteExpr(f.get()), Normal(c.expected));
    }
}

TEST_F(Factoring, IntegralRealsBecomePrimePowers) {
    const OwnedObj twelve(FactorRealNumber(12.0));
    EXPECT_EQ(test::WriteExpr(twelve.get()), Normal("2^2*3"));
    const OwnedObj large(FactorRealNumber(1e12));
    EXPECT_EQ(test::WriteExpr(large.get()), Normal("2^12*5^12"));
    const OwnedObj fraction(FactorRealNumber(0.75));
    EXPECT_EQ(test::WriteExpr(fraction.get()), Normal("3/2^2"));
}

} // namespace
} // namespace qv
