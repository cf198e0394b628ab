#pragma once

// A proven bound of what a small interval around a removable or integrable singular point can
// hold: the integral of |f| over it, from the expression's own behaviour at the point. Each part
// of the integrand is bounded as L |t|^g <= |part| <= U |t|^g (t the distance to the point), the
// order g of an analytic part read from its Taylor coefficients at the point, exactly 0 up to
// order g, and U and L from the next coefficient over the whole interval (Taylor's remainder),
// so sin x / x or (1 - cos x) / x^2 are bounded where their ball as written is not, and
// 1 / sqrt|x| or ln|x| integrate in closed form against |t|^g and |ln |t||.

#include <optional>

#include "numeric/ball_program.h"

namespace qv {

// A bound of the integral of |f| over [a, b] (a <= c <= b, c the point, b - a small), proven
// from the expression; nothing where none is (an order not read exactly at the point, a part
// with no Taylor form, a pole). Guarded against the library's aborts.
[[nodiscard]] std::optional<double> CutOutAbsBound(const BallProgram& program, double c, double a,
                                                   double b);

} // namespace qv
