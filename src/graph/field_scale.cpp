/*
 * Turns the components of a vector field into bytes on one shared scale. Components go through
 * note, which keeps a short table of binary exponents sorted from largest to smallest; FieldScale
 * reads a typical exponent from it, and ComponentByte divides by the scale that results. Reading
 * with nextRunValue uses up the counts, so clear the histogram before the next field.
 */
#include "graph/field_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qv {
namespace {

constexpr double TINY_COMPONENT = 1e-100;
constexpr int64_t POINTS_PER_SKIP = 16;
constexpr int64_t MOST_SKIPPED = 3;
constexpr double BYTE_REACH = 127;
constexpr uint8_t LOWEST_BYTE = 1;
constexpr uint8_t HIGHEST_BYTE = 255;

} // namespace

void MagnitudeHistogram::note(double x) {
    const double a = std::fabs(x);
    // The negated comparison also rejects NaN, for which a >= TINY_COMPONENT is false.
    if (!(a >= TINY_COMPONENT) || !std::isfinite(a)) {
        return;
    }
    int e = 0;
    (void)std::frexp(a, &e);
    int32_t at = 0;
    while (at < entries_ && exponents_[static_cast<size_t>(at)] > e) {
        ++at;
    }
    if (at < entries_ && exponents_[static_cast<size_t>(at)] == e) {
        ++counts_[static_cast<size_t>(at)];
        return;
    }
    // The table is full of larger exponents, so this one is dropped.
    if (at >= MAGNITUDE_ENTRIES) {
        return;
    }
    // The smallest entry falls off when the table is full.
    const int32_t last = std::min(entries_, MAGNITUDE_ENTRIES - 1);
    for (int32_t i = last; i > at; --i) {
        exponents_[static_cast<size_t>(i)] = exponents_[static_cast<size_t>(i - 1)];
        counts_[static_cast<size_t>(i)] = counts_[static_cast<size_t>(i - 1)];
    }
    exponents_[static_cast<size_t>(at)] = e;
    counts_[static_cast<size_t>(at)] = 1;
    entries_ = std::min(entries_ + 1, MAGNITUDE_ENTRIES);
}

int32_t MagnitudeHistogram::nextRunValue() {
    if (entries_ == 0) {
        return 0;
    }
    // The last entry has no successor, so its count may fall below zero while its exponent keeps
    // being returned.
    if (counts_[static_cast<size_t>(position_)] <= 0 && position_ + 1 < entries_) {
        ++position_;
    }
    --counts_[static_cast<size_t>(position_)];
    return exponents_[static_cast<size_t>(position_)];
}

bool FieldScale(MagnitudeHistogram& histogram, int64_t points, double& scale) {
    if (histogram.entries() == 0) {
        return false;
    }
    // With 40 points k is 2: the run 10, 4, 3, 3 skips 10 and 4, averages 3 and gives the scale 8.
    const int64_t k = std::min(MOST_SKIPPED, points / POINTS_PER_SKIP);
    double sum = 0;
    int64_t averaged = 0;
    if (k > 0) {
        for (int64_t i = 0; i < k; ++i) {
            (void)histogram.nextRunValue();
        }
        for (int64_t i = 0; i < k; ++i) {
            sum += histogram.nextRunValue();
        }
        averaged = k;
    } else {
        // A small field: every kept exponent counts, as often as it was noted.
        for (int32_t i = 0; i < histogram.entries(); ++i) {
            sum += static_cast<double>(histogram.exponent(i)) *
                   static_cast<double>(histogram.count(i));
            averaged += histogram.count(i);
        }
    }
    if (averaged == 0) {
        return false;
    }
    scale = std::exp2(sum / static_cast<double>(averaged));
    return true;
}

uint8_t ComponentByte(double x, double scale) {
    if (!std::isfinite(x)) {
        return 0;
    }
    const double c = x / scale;
    if (c < -1) {
        return LOWEST_BYTE;
    }
    if (c > 1) {
        return HIGHEST_BYTE;
    }
    // A ratio of 0.5 gives 128 + 63 = 191. Ratios from -1 to 1 span 1 to 255, which leaves 0 for
    // non-finite input.
    return static_cast<uint8_t>(ZERO_COMPONENT + static_cast<int32_t>(std::trunc(BYTE_REACH * c)));
}

double FieldGridStep(int32_t ranges, double meanWidth, int32_t density) {
    // Each density step halves the result: 10 ranges of width 2 give 5 at density 1 and 2.5 at
    // density 2.
    return ranges * meanWidth * 0.5 / std::ldexp(1.0, density);
}

} // namespace qv
