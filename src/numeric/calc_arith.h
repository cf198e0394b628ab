#pragma once

// Arithmetic on calculation-stack values: the operations that replace the top entries by
// the result, for integer, real and complex scalars and for matrices, and the complex
// helpers the built-in functions share. Integer results stay integers while they fit in 32
// bits and become reals otherwise; undefined results are NaN, never errors.

#include <cstdint>
#include <optional>

#include "numeric/calc_stack.h"

namespace qv {

// An exponent x of a negative base, (-b)^x, read as the fraction num / den in lowest terms
// (den divides 7! = 5040, so every small denominator): the power is real with the sign of
// (-1)^num where den is odd, complex where den is even; nothing where the power of a
// negative base is undefined (x not such a fraction, NaN or beyond 1e9).
struct ExponentFraction {
    int64_t num = 0;
    int64_t den = 1;
};
[[nodiscard]] std::optional<ExponentFraction> NegativeBaseExponent(double x) noexcept;

// --- Complex helpers ---------------------------------------------------------------------

// base^n for n >= 0 by repeated squaring, multiplying in the order every evaluator of real
// powers uses, so that they agree to the last bit.
[[nodiscard]] double MultipliedPower(double base, int64_t n) noexcept;
[[nodiscard]] ComplexValue ComplexReal(double x) noexcept;
[[nodiscard]] ComplexValue ComplexAdd(ComplexValue a, ComplexValue b) noexcept;
[[nodiscard]] ComplexValue ComplexSub(ComplexValue a, ComplexValue b) noexcept;
[[nodiscard]] ComplexValue ComplexMul(ComplexValue a, ComplexValue b) noexcept;
[[nodiscard]] ComplexValue ComplexDiv(ComplexValue a, ComplexValue b) noexcept;
[[nodiscard]] ComplexValue ComplexRecip(ComplexValue a) noexcept;
[[nodiscard]] double ComplexAbs(ComplexValue a) noexcept;
[[nodiscard]] ComplexValue ComplexSqrt(ComplexValue a) noexcept;
// Flags: bit 0 negates z^2, bit 1 subtracts 1 instead of adding it.
constexpr int32_t SQRT_QUAD_NEGATE = 1;
constexpr int32_t SQRT_QUAD_MINUS_ONE = 2;
[[nodiscard]] ComplexValue ComplexSqrtQuad(ComplexValue z, int32_t flags) noexcept;
[[nodiscard]] ComplexValue ComplexExp(ComplexValue a);
// m f, or 0 when f is 0 (also for an infinite m): one part of a complex number in polar form.
[[nodiscard]] double ScaledPart(double m, double f) noexcept;
[[nodiscard]] ComplexValue ComplexLog(ComplexValue a);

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
