#pragma once

// Arithmetic on calculation-stack values: the operations that replace the top entries by
// the result, for integer, real and complex scalars and for matrices, and the complex
// helpers the built-in functions share. Integer results stay integers while they fit in 32
// bits and become reals otherwise; undefined results are NaN, never errors.

#include <cstdint>

#include "numeric/calc_stack.h"

namespace qv {

// --- Complex helpers ---------------------------------------------------------------------

// base^n for n >= 0 by repeated squaring, multiplying in the order every evaluator of real
// powers uses, so that they agree to the last bit.
[[nodiscard]] double MultipliedPower(double base, int64_t n) noexcept;
[[nodiscard]] Complex ComplexReal(double x) noexcept;
[[nodiscard]] Complex ComplexAdd(Complex a, Complex b) noexcept;
[[nodiscard]] Complex ComplexSub(Complex a, Complex b) noexcept;
[[nodiscard]] Complex ComplexMul(Complex a, Complex b) noexcept;
[[nodiscard]] Complex ComplexDiv(Complex a, Complex b) noexcept;
[[nodiscard]] Complex ComplexRecip(Complex a) noexcept;
[[nodiscard]] double ComplexAbs(Complex a) noexcept;
[[nodiscard]] Complex ComplexSqrt(Complex a) noexcept;
// Flags: bit 0 negates z^2, bit 1 subtracts 1 instead of adding it.
constexpr int32_t SQRT_QUAD_NEGATE = 1;
constexpr int32_t SQRT_QUAD_MINUS_ONE = 2;
[[nodiscard]] Complex ComplexSqrtQuad(Complex z, int32_t flags) noexcept;
[[nodiscard]] Complex ComplexExp(Complex a);
// m f, or 0 when f is 0 (also for an infinite m): one part of a complex number in polar form.
[[nodiscard]] double ScaledPart(double m, double f) noexcept;
[[nodiscard]] Complex ComplexLog(Complex a);

// --- Stack operations (T is the top entry, S the one below) ------------------------------

void NegateTop();
// S + T
void AddTop();
// T times S: the top entry is the left factor.
void MultiplyTop();
// S / T; for matrices the inverse of T times S.
void DivideTop();
void RecipTop();
void SqrtTop();
// Modulus of a scalar, length of a vector, determinant of a square matrix.
void AbsTop();
// S to the power T.
void PowerTop();

} // namespace qv
