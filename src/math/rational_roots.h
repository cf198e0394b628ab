#pragma once

// Exact rational roots of a polynomial whose coefficients are rational numbers: every p/q
// in lowest terms with p dividing the constant term and q the leading coefficient is tested
// in integer arithmetic, so a root is never taken from a rounded value.

#include <cstdint>
#include <optional>
#include <vector>

#include "math/forward.h"

namespace qv {

// A search that would test more candidates than this is not made.
constexpr int64_t MAX_RATIONAL_ROOT_CANDIDATES = 10000;

// A root num/den in lowest terms, den > 0.
struct RationalRoot {
    int64_t num = 0;
    int64_t den = 1;
    friend bool operator==(const RationalRoot&, const RationalRoot&) = default;
};

// The distinct rational roots of the integer polynomial with the given coefficients (lowest
// power first), in the order tried; none when the search was not made (too many candidates,
// coefficients too large, or fewer than two coefficients).
[[nodiscard]] std::optional<std::vector<RationalRoot>>
IntegerPolyRationalRoots(const std::vector<int64_t>& coefficients);

// The coefficients of a list
// scaled to integers without a common factor, when every coefficient is an exact rational
// (integers, negations and quotients of them); none otherwise or on overflow.
[[nodiscard]] std::optional<std::vector<int64_t>> IntegerCoefficients(MathObj list);

} // namespace qv
