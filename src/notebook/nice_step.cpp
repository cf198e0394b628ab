#include "notebook/nice_step.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

namespace qv {
namespace {

constexpr double DECADE = 10;
constexpr std::array<double, 3> MANTISSAS_UP = {1, 2, 5};
constexpr std::array<double, 3> MANTISSAS_DOWN = {5, 2, 1};

// Powers of ten from 10^0 to the largest finite one.
constexpr size_t DECADE_COUNT = std::numeric_limits<double>::max_exponent10 + 1;

// Each entry is the one before times ten, rounded: above 10^22 these differ from the nearest
// doubles to 10^k (and from std::pow), and the steps are defined on exactly these values.
constexpr std::array<double, DECADE_COUNT> RunningPowersOfTen() {
    std::array<double, DECADE_COUNT> powers{};
    powers[0] = 1;
    for (size_t k = 1; k < DECADE_COUNT; ++k) {
        powers[k] = powers[k - 1] * DECADE;
    }
    return powers;
}

constexpr std::array<double, DECADE_COUNT> POWERS_OF_TEN = RunningPowersOfTen();
static_assert(POWERS_OF_TEN.back() < std::numeric_limits<double>::infinity());

// 77/256 approximates log10 2.
constexpr int32_t LOG10_2_NUMERATOR = 77;
constexpr int32_t LOG10_2_SHIFT = 8;

// Density colours: the share of the value used, and the full and half scales of a byte.
constexpr double DENSITY_VALUE_SHARE = 0.6;
constexpr double BYTE_FULL = 255;
constexpr double BYTE_HALF = 127.5;
constexpr double ALT_SCALE_A = 51;
constexpr double ALT_SCALE_B = 204;
constexpr double ALT_OFFSET = 4;

double NiceStepBelowOne(double a) {
    // Dividing the mantissa by an exact power of ten keeps 0.5, 0.2, 0.1 ... correctly rounded.
    for (size_t k = 1; k < DECADE_COUNT; ++k) {
        for (double m : MANTISSAS_DOWN) {
            const double step = m / POWERS_OF_TEN[k];
            if (step < DBL_MIN) {
                return 0;
            }
            if (step < a) {
                return step;
            }
        }
    }
    // Not reached: 2 / 10^308 is already below the normals.
    return 0;
}

double NiceStepFromOne(double a) {
    double best = 1;
    for (size_t k = 0; k < DECADE_COUNT; ++k) {
        for (double m : MANTISSAS_UP) {
            const double step = m * POWERS_OF_TEN[k];
            if (!std::isfinite(step)) {
                return 0;
            }
            if (step > a) {
                return best;
            }
            best = step;
        }
    }
    // Not reached: 2 * 10^308 is already beyond the largest double.
    return 0;
}

uint8_t ColourByte(double v) {
    if (!(v > 0)) {
        return 0;
    }
    if (v >= BYTE_FULL) {
        return static_cast<uint8_t>(BYTE_FULL);
    }
    return static_cast<uint8_t>(std::lround(v));
}

} // namespace

double NiceStep(double x) {
    const double a = std::fabs(x);
    if (a == 0) {
        return DBL_MIN;
    }
    return a < 1 ? NiceStepBelowOne(a) : NiceStepFromOne(a);
}

int32_t DigitsForRange(double span, double a, double b) {
    const double r = span / (std::fabs(a) + std::fabs(b));
    if (!std::isfinite(r) || r == 0) {
        return 1;
    }
    int e = 0;
    (void)std::frexp(r, &e);
    const int32_t d = ((1 - e) * LOG10_2_NUMERATOR) >> LOG10_2_SHIFT;
    if (d < 1) {
        return 1;
    }
    return d > MAX_DISPLAY_DIGITS ? MAX_DISPLAY_DIGITS : d;
}

std::array<uint8_t, 3> DensityColor(double a, double b, bool alternative) {
    double red = 0;
    double green = 0;
    double blue = 0;
    const double v = DENSITY_VALUE_SHARE * b;
    if (v > 0 && v < a) {
        if (alternative) {
            red = (v / a + ALT_OFFSET) * ALT_SCALE_A;
            green = (1 - v / a) * ALT_SCALE_B;
        } else {
            red = BYTE_FULL;
            green = (1 - v / a) * BYTE_FULL;
        }
    } else if (v > 0) {
        if (-a <= v) {
            red = BYTE_FULL;
            blue = (1 - a / v) * BYTE_HALF;
        } else {
            blue = BYTE_FULL;
            red = (-v / a) * BYTE_FULL;
        }
    } else if (-v < a) {
        if (alternative) {
            green = (ALT_OFFSET - v / a) * ALT_SCALE_A;
            red = (v / a + 1) * ALT_SCALE_B;
        } else {
            green = BYTE_FULL;
            red = (v / a + 1) * BYTE_FULL;
        }
    } else if (v <= a) {
        green = BYTE_FULL;
        blue = (a / v + 1) * BYTE_HALF;
    } else {
        blue = BYTE_FULL;
        green = (v / a) * BYTE_FULL;
    }
    return {ColourByte(red), ColourByte(green), ColourByte(blue)};
}

} // namespace qv
