#include "numeric/fft.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

#include "base/abort_poll.h"
#include "math/store.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

// Factors between two exact ones are made by rotation; this bounds its rounding error to a
// few units in the last place.
constexpr int32_t EXACT_TWIDDLE_EVERY = 32;

void BitReverse(double* x, int32_t n) {
    int32_t j = 0;
    for (int32_t i = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(x[2 * i + 1], x[2 * j + 1]);
        }
        int32_t bit = n >> 1;
        while ((j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

// The h factors e^(sign i pi m / h) of a stage, contiguous, as re, im pairs.
void StageTwiddles(double* w, int32_t h, int32_t sign) {
    const double angle = std::numbers::pi / h;
    const double stepRe = std::cos(angle);
    const double stepIm = sign * std::sin(angle);
    double re = 1;
    double im = 0;
    for (int32_t m = 0; m < h; ++m) {
        if (m % EXACT_TWIDDLE_EVERY == 0) {
            re = std::cos(angle * m);
            im = sign * std::sin(angle * m);
        }
        w[2 * m] = re;
        w[2 * m + 1] = im;
        // The products are written out: std::complex would add a NaN check and a call.
        const double nextRe = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = nextRe;
    }
}

// The first two stages at once: their factors are 1 and sign i, so no product is needed,
// and the data is walked once instead of twice.
void FirstTwoStages(double* x, int32_t n, int32_t sign) {
    for (int32_t i = 0; i < 2 * n; i += 8) {
        const double ar = x[i] + x[i + 2];
        const double ai = x[i + 1] + x[i + 3];
        const double br = x[i] - x[i + 2];
        const double bi = x[i + 1] - x[i + 3];
        const double cr = x[i + 4] + x[i + 6];
        const double ci = x[i + 5] + x[i + 7];
        const double dr = x[i + 4] - x[i + 6];
        const double di = x[i + 5] - x[i + 7];
        // d times sign i.
        const double tr = -sign * di;
        const double ti = sign * dr;
        x[i] = ar + cr;
        x[i + 1] = ai + ci;
        x[i + 4] = ar - cr;
        x[i + 5] = ai - ci;
        x[i + 2] = br + tr;
        x[i + 3] = bi + ti;
        x[i + 6] = br - tr;
        x[i + 7] = bi - ti;
    }
}

// The first stage alone, for two points.
void FirstStage(double* x) {
    const double ar = x[0];
    const double ai = x[1];
    x[0] = ar + x[2];
    x[1] = ai + x[3];
    x[2] = ar - x[2];
    x[3] = ai - x[3];
}

void Stage(double* x, int32_t n, int32_t h, const double* w) {
    for (int32_t s = 0; s < n; s += 2 * h) {
        double* a = x + 2 * static_cast<ptrdiff_t>(s);
        double* b = a + 2 * static_cast<ptrdiff_t>(h);
        for (int32_t m = 0; m < h; ++m) {
            const double wr = w[2 * m];
            const double wi = w[2 * m + 1];
            const double br = b[2 * m];
            const double bi = b[2 * m + 1];
            const double tr = wr * br - wi * bi;
            const double ti = wr * bi + wi * br;
            const double ar = a[2 * m];
            const double ai = a[2 * m + 1];
            b[2 * m] = ar - tr;
            b[2 * m + 1] = ai - ti;
            a[2 * m] = ar + tr;
            a[2 * m + 1] = ai + ti;
        }
    }
}

} // namespace

int32_t FftSize(int32_t n, bool* exact) {
    int32_t size = 2;
    while (size < n && size < MAX_FFT_POINTS) {
        size *= 2;
    }
    if (exact != nullptr) {
        *exact = n == size;
    }
    return size;
}

void FFT(double* data, int32_t N, int32_t sign, std::vector<double>& twiddles) {
    double* x = data + 1;
    BitReverse(x, N);
    if (N == 2) {
        FirstStage(x);
        return;
    }
    FirstTwoStages(x, N, sign);
    if (twiddles.size() < static_cast<size_t>(N)) {
        twiddles.resize(static_cast<size_t>(N));
    }
    for (int32_t h = 4; h < N; h *= 2) {
        xCheckAbort();
        StageTwiddles(twiddles.data(), h, sign);
        Stage(x, N, h, twiddles.data());
    }
}

MathObj TableTransform(MathObj source, int32_t sign, bool* truncated) {
    const int32_t n = TableFields(source).count;
    const bool complex = IsComplexTable(source);
    const int32_t N = FftSize(n, nullptr);
    const int32_t used = std::min(n, N);
    if (truncated != nullptr) {
        *truncated = n > N;
    }
    std::vector<double> data(2 * static_cast<size_t>(N) + 2, 0.0);
    {
        const double* values = TableValues(source);
        const double scale = sign < 0 ? static_cast<double>(N) : 1.0;
        for (int32_t k = 0; k < used; ++k) {
            data[2 * k + 1] = (complex ? values[2 * k] : values[k]) * scale;
            data[2 * k + 2] = complex ? values[2 * k + 1] * scale : 0.0;
        }
    }
    std::vector<double> twiddles;
    FFT(data.data(), N, sign, twiddles);
    twiddles = std::vector<double>();
    const double inverseN = 1.0 / N;
    double largest = 0;
    for (int32_t k = 0; k < N; ++k) {
        data[2 * k + 1] *= inverseN;
        data[2 * k + 2] *= inverseN;
        largest = std::max(largest, std::hypot(data[2 * k + 1], data[2 * k + 2]));
    }
    // Relative to the result's size: an absolute test makes tables of large values complex
    // from rounding alone.
    const double tolerance = 1e-13 * largest;
    bool real = true;
    for (int32_t k = 0; k < N && real; ++k) {
        real = std::fabs(data[2 * k + 2]) <= tolerance;
    }
    const double step = 1.0 / (N * TableFields(source).step);
    if (!real) {
        return NewComplexTable(0, step, N, data.data() + 1);
    }
    MathObj table = NewRealTable(0, step, N, nullptr);
    double* values = TableValues(table);
    for (int32_t k = 0; k < N; ++k) {
        values[k] = data[2 * k + 1];
    }
    return table;
}

} // namespace qv
