#include "math/rational_roots.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct RootsCase {
    const char* name = "";
    std::vector<int64_t> coefficients; // lowest power first
    std::optional<std::vector<RationalRoot>> roots;
};

// (2x - 3)(x + 5)(x^2 + 1) = 2x^4 + 7x^3 - 13x^2 + 7x - 15
const std::vector<int64_t> TWO_RATIONAL_ROOTS{-15, 7, -13, 7, 2};

const RootsCase ROOTS_CASES[] = {
    {"RationalAndIntegerRoots", TWO_RATIONAL_ROOTS, std::vector<RationalRoot>{{-5, 1}, {3, 2}}},
    {"NoRationalRoot", {1, 1, 0, 1}, std::vector<RationalRoot>{}},
    // A repeated root is listed once; dividing it out repeatedly is the caller's.
    {"RepeatedRoot", {1, -2, 1}, std::vector<RationalRoot>{{1, 1}}},
    {"ZeroIsARoot", {0, 0, -4, 1}, std::vector<RationalRoot>{{0, 1}, {4, 1}}},
    {"LargeRootsBeyondThirtyTwoBits", {-6000000000, 1}, std::vector<RationalRoot>{{6000000000, 1}}},
    // 720720 has 240 divisors: 2 x 240 x 240 candidates are more than 10,000.
    {"TooManyCandidates", {720720, 1, 720720}, std::nullopt},
    // A constant term beyond the trial-division search is not searched.
    {"ConstantTooLargeToSearch", {4000000000000000007, 0, 1}, std::nullopt},
    {"AllZero", {0, 0}, std::nullopt},
};

TEST(RationalRoots, AreFoundExactlyOrTheSearchIsNotMade) {
    for (const RootsCase& c : ROOTS_CASES) {
        SCOPED_TRACE(c.name);
        const std::optional<std::vector<RationalRoot>> roots =
            IntegerPolyRationalRoots(c.coefficients);
        ASSERT_EQ(roots.has_value(), c.roots.has_value());
        if (roots) {
            EXPECT_EQ(*roots, *c.roots);
        }
    }
}

TEST(RationalRoots, AnOverflowingTestIsNoRoot) {
    // x^63 - 2: testing the candidate 2 runs through 2^63, which does not fit; the candidate
    // is refused (2^(1/63) is no rational root), without undefined arithmetic.
    std::vector<int64_t> c(64, 0);
    c[63] = 1;
    c[0] = -2;
    const std::optional<std::vector<RationalRoot>> roots = IntegerPolyRationalRoots(c);
    ASSERT_TRUE(roots.has_value());
    EXPECT_TRUE(roots->empty());
}

} // namespace
} // namespace qv
