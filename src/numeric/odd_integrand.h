#pragma once

// Whether an integrand is odd about the middle of its range (about 0 on the line): rules whose
// points lie symmetric about it give such an integrand 0 whether its integral exists or not.

#include <optional>

#include "numeric/integral_panels.h"

namespace qv {

// The centre m of [lo, hi] where f(m + u) = -f(m - u) at every point tried: the middle of a
// finite range, 0 for the line; nothing for a half-line or an integrand that is not odd. The
// points tried are counted as the integrand's evaluations.
[[nodiscard]] std::optional<double> OddCentre(const IntegContext& panels, double lo, double hi);

} // namespace qv
