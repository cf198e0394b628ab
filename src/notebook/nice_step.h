#pragma once

// Small numeric helpers of axes, plots and comment metrics.

#include <array>
#include <cstdint>

// MAX_DISPLAY_DIGITS, the most digits a real is ever shown with.
#include "math/numbers.h"

namespace qv {

// A step of 1, 2 or 5 times a power of ten near |x|: below 1 the largest such step
// strictly under |x|, from 1 on the largest not above it; 0 when the search leaves the
// range of normal doubles.
[[nodiscard]] double NiceStep(double x);

// Decimal digits needed to tell values of size span / (|a| + |b|) apart, 1..15.
[[nodiscard]] int32_t DigitsForRange(double span, double a, double b);

// The colour of value b on scale a in density and complex plots.
[[nodiscard]] std::array<uint8_t, 3> DensityColor(double a, double b, bool alternative);

} // namespace qv
