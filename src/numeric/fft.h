#pragma once

// The discrete Fourier transform of value tables: a radix-2 complex transform in place, and
// the table of a table's transform or inverse transform.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

// The largest transform; longer tables take part with their first this many points.
constexpr int32_t MAX_FFT_POINTS = 1 << 20;

// The transform length for n points: the smallest power of two at least n, at least 2 and at
// most MAX_FFT_POINTS. exact is set when n itself is such a power.
[[nodiscard]] int32_t FftSize(int32_t n, bool* exact);

// The in-place transform of N complex values (N a power of two, at least 2), stored from
// data[1] as re, im pairs (data[0] unused; the array holds 2N + 2 doubles): data becomes
// sum over k of x_k e^(sign 2 pi i j k / N), unscaled. `twiddles` is the work buffer of one
// stage's factors, grown to N doubles at most and kept for the next call.
void FFT(double* data, int32_t N, int32_t sign, std::vector<double>& twiddles);

// A new table (not inserted anywhere) of the transform of `source` (sign +1) or its inverse
// (sign -1): (1/N) sum y_k e^(2 pi i j k / N), and the plain sum with e^(-2 pi i j k / N),
// which undo each other. Real when every imaginary part is within 1e-13 of the largest
// modulus of the result. truncated is set when only the first MAX_FFT_POINTS values took
// part.
[[nodiscard]] MathObj TableTransform(MathObj source, int32_t sign, bool* truncated);

} // namespace qv
