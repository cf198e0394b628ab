#pragma once

// Bessel functions J, Y, I, K of any real order and the Airy functions Ai, Bi, as real
// values. Arguments outside a function's real domain give NaN; nothing is thrown.

namespace qv {

[[nodiscard]] double BesselJ(double order, double x);
[[nodiscard]] double BesselY(double order, double x);
[[nodiscard]] double BesselI(double order, double x);
[[nodiscard]] double BesselK(double order, double x);
[[nodiscard]] double AiryAi(double x);
[[nodiscard]] double AiryBi(double x);

} // namespace qv
