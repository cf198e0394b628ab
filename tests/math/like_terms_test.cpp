// Like terms of a sum merge even where the order of sum terms puts an unlike term between
// them: the order ranks sqrt(3) i W and W equal, so sqrt(3) i W, W, -sqrt(3) i W could stay
// apart (the Test build aborted on such sums, met in the cubic formula's roots).

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/simplify.h"

namespace qv {
namespace {

using test::Applied;
using test::Normal;

class LikeTerms : public test::AlgebraFixture {};

// W stands for one cube root of a complex number, as the cubic formula writes it.
constexpr std::string_view W = "(-3/10+1/50*sqrt(2275)*i)^(1/3)";

std::string WithW(std::string_view pattern) {
    std::string text;
    for (const char c : pattern) {
        text += c == 'W' ? std::string(W) : std::string(1, c);
    }
    return text;
}

struct LikeTermsCase {
    const char* sum = "";
    const char* expected = "";
};

constexpr LikeTermsCase LIKE_TERMS_CASES[] = {
    // The two middle terms cancel first; the outer two must still meet.
    {"1/2*sqrt(3)*i*W+W-W-1/2*sqrt(3)*i*W", "0"},
    {"sqrt(3)*i*W+W+y-sqrt(3)*i*W", "y+W"},
    {"sqrt(3)*i*W+W-sqrt(3)*i*W", "W"},
};

TEST_F(LikeTerms, MergeWhereverTheySort) {
    for (const LikeTermsCase& c : LIKE_TERMS_CASES) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(Applied(Simplify, WithW(c.sum)), Normal(WithW(c.expected)));
    }
}

} // namespace
} // namespace qv
