#pragma once

// A numeric check that a rewrite kept an expression's value: both sides are evaluated with
// every free variable given the same trial values, at a few points of mixed signs.

#include "math/forward.h"

namespace qv {

enum class ValueCheck {
    SAME,
    // Some point gave two different values.
    DIFFERENT,
    // No point could be evaluated on both sides (unknown functions, matrices, ...).
    UNDECIDED,
};

// Compares before and after (neither consumed). Values agree when they differ by at most
// `relative` times the larger of 1 and `scale` at that point, where scale is the sum of the
// magnitudes of before's terms (a non-sum is its own term).
[[nodiscard]] ValueCheck CompareValues(MathObj before, MathObj after, double relative);

// Whether `candidate` has no finite value at any of several trial points where `reference`
// has one (and reference has one somewhere): an answer undefined wherever its question is
// defined, such as one divided by sqrt((2 a)^2 - 4 a^2). Neither is consumed.
[[nodiscard]] bool UndefinedWhereverDefined(MathObj reference, MathObj candidate);

} // namespace qv
