#pragma once

// Integrals of rational functions: polynomial division first, then the proper remainder
// over a linear, a quadratic or a factored denominator.

#include "math/forward.h"

namespace qv {

// The expansion rule for integrals. Takes ownership of the integral and answers its value
// when it is an indefinite integral of p / q d x with q a polynomial in the variable x and p
// a polynomial in x or constant in it; any other integral comes back as it is. Throws 66225
// when x is a constant.
[[nodiscard]] MathObj IntegrateRational(MathObj integral);

// The same rule for an integral of p / q d x taken whole, before its integrand is expanded
// (which would split p / q into terms over q): p and q are each multiplied out first. The
// value, or null when q (so expanded) is not a polynomial in x or p neither a polynomial nor
// constant in x, for a denominator written as a product or as a power of anything but a
// linear sum (the expansion splits those over their own factors), and when part of the value
// stays unsolved (the terms of the expanded quotient may still be answered one by one). The
// integral is borrowed. Throws 66225 when x is a constant.
[[nodiscard]] MathObj IntegrateRationalWhole(MathObj integral);

// The antiderivative in x of (n + m x) / (c + b x + a x^2), given the coefficient lists of
// the numerator and the denominator (borrowed; a missing m counts as none). A logarithm for
// the part of the numerator that is the denominator's slope, then by the sign of the
// discriminant 4 a c - b^2 an arctangent (positive), an arctanh (negative) or a reciprocal
// (zero). A discriminant in symbols takes its sign from the knowledge (a square, or a
// constant declared positive); where that leaves the sign open the integral stays unsolved.
[[nodiscard]] MathObj IntegrateOverQuadratic(MathObj x, MathObj numerator, MathObj denominator);

} // namespace qv
