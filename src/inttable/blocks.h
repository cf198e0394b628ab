#pragma once

// The block builders of the integral table: block k answers the rule numbers
// 100(k - 1) + 1 to 100k with a new rule tree ("H": pattern, result), and every other
// number, and the empty slots 256, 1140 and 1143, with a new integer 0. Block 14 answers
// 1355 with the e symbol, the table's marker. Every call builds a new tree the caller owns.

#include <cstdint>

#include "math/forward.h"

namespace qv {

[[nodiscard]] MathObj IntTableBlock1(int32_t n);
[[nodiscard]] MathObj IntTableBlock2(int32_t n);
[[nodiscard]] MathObj IntTableBlock3(int32_t n);
[[nodiscard]] MathObj IntTableBlock4(int32_t n);
[[nodiscard]] MathObj IntTableBlock5(int32_t n);
[[nodiscard]] MathObj IntTableBlock6(int32_t n);
[[nodiscard]] MathObj IntTableBlock7(int32_t n);
[[nodiscard]] MathObj IntTableBlock8(int32_t n);
[[nodiscard]] MathObj IntTableBlock9(int32_t n);
[[nodiscard]] MathObj IntTableBlock10(int32_t n);
[[nodiscard]] MathObj IntTableBlock11(int32_t n);
[[nodiscard]] MathObj IntTableBlock12(int32_t n);
[[nodiscard]] MathObj IntTableBlock13(int32_t n);
[[nodiscard]] MathObj IntTableBlock14(int32_t n);
// Answers the integer 0 for every number; the table stops after block 14.
[[nodiscard]] MathObj IntTableBlock15(int32_t n);

} // namespace qv
