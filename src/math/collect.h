#pragma once

// Collect: the inverse direction of expansion. A common factor comes out of the terms of a
// sum, factors every term shares at the front or the back move out of it, and the terms are
// gathered by powers of a main variable. Operations take ownership of their argument (also
// when they throw) and answer the object to use from then on.

#include <cstdint>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// A base list holds at most this many bases.
constexpr int32_t MAX_COLLECT_BASES = 50;
// Powers with an integer exponent up to this size are written out as factors.
constexpr int32_t MAX_COLLECT_POWER = 19;
// Leading and trailing factors examined in a sum's terms.
constexpr int32_t MAX_COMMON_ENDS = 5;

struct CommonFactorResult {
    // The common factor: a product (possibly empty) of powers and reciprocals.
    OwnedObj factor;
    // The sum with every term divided by the factor.
    OwnedObj rest;
};

[[nodiscard]] MathObj CollectObj(MathObj obj);
// sum is consumed; a product or other term counts as a one-term sum.
[[nodiscard]] CommonFactorResult CommonFactor(MathObj sum);

// The Collect command on every selection.
void ManipCollect();

} // namespace qv
