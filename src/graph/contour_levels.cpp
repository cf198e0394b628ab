/*
 * Turns a data range into evenly spaced levels and grid values into 16-bit codes whose high byte
 * is the band and low byte the position within it. Marching a cell then works on these codes
 * alone: each edge yields a crossing per band boundary between its corners, and crossings of equal
 * level are joined into segments. Codes are comparable only when made from the same levels, and
 * label values come from those levels too.
 */
#include "graph/contour_levels.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "notebook/nice_step.h"

namespace qv {
namespace {

constexpr double BAND_SCALE = 256;
constexpr int32_t BAND = 256;
constexpr int32_t BASE_CODE = BASE_LEVEL * BAND;
constexpr double ZERO_MARGIN = 1.1;
constexpr int32_t LEVEL_EXTRA_DIGITS = 3;
constexpr double LABEL_SPAN = 10;
constexpr double LABEL_ZERO_SHARE = 100;
constexpr int32_t LABEL_SPREAD_SHIFT = 3;

} // namespace

ContourLevels ChooseContourLevels(double low, double high, int32_t spacing) {
    ContourLevels levels;
    if (spacing == CONTOUR_SPACING_ZERO) {
        // The margin keeps the data strictly inside -e to e, so the middle boundary, zero at level
        // 17, is the only one crossed. Data from -2 to 5 gives e = 5.5.
        const double e = ZERO_MARGIN * std::fmax(std::fabs(low), std::fabs(high));
        levels.base = -e;
        levels.step = e;
        levels.top = e;
        return levels;
    }
    if (low > high) {
        std::swap(low, high);
    }
    double step = (high - low) / std::ldexp(1.0, spacing - 1);
    if (step > 0 && std::isfinite(step)) {
        step = NiceStep(step);
        // Rounding outward keeps the data between base and top: 0.3 to 1.7 with step 0.5 gives 0
        // and 2.
        levels.base = std::floor(low / step) * step;
        levels.top = std::ceil(high / step) * step;
    } else {
        // The unusable step is still stored below, and it makes ContourLevelCode answer NO_LEVEL
        // for every value.
        levels.base = low;
        levels.top = high;
    }
    levels.step = step;
    return levels;
}

uint16_t ContourLevelCode(double v, const ContourLevels& levels) {
    // Constant data or an identity leaves no spacing: no value has a level then.
    if (!(levels.step > 0) || !std::isfinite(levels.step) || !std::isfinite(v)) {
        return NO_LEVEL;
    }
    const double bands = BAND_SCALE / levels.step * (v - levels.base);
    if (!(bands >= -BASE_CODE) || v > levels.top + BASE_LEVEL * levels.step) {
        return NO_LEVEL;
    }
    // The base itself gets code 4096, which leaves sixteen bands below it before codes would turn
    // negative.
    const double code = std::trunc(bands) + BASE_CODE;
    return code < NO_LEVEL ? static_cast<uint16_t>(code) : NO_LEVEL;
}

double ContourLevelValue(int32_t j, const ContourLevels& levels) {
    return levels.base + levels.step * (j - BASE_LEVEL);
}

double ContourLabelValue(int32_t j, const ContourLevels& levels) {
    const double v = ContourLevelValue(j, levels);
    return levels.step > LABEL_ZERO_SHARE * std::fabs(v) ? 0 : v;
}

bool ContourLabelAllowed(int32_t i, int32_t j, int32_t rows) {
    // The shifted count serves as a bit mask: 65 rows give 7, allowing rows 7, 15 and so on, and
    // columns 0, 8 and so on.
    const int32_t m = (rows - 2) >> LABEL_SPREAD_SHIFT;
    return ((i + 1) & m) == 0 && (j & m) == 0;
}

int32_t ContourLabelDigits(const ContourLevels& levels) {
    return DigitsForRange(levels.step, levels.base, LABEL_SPAN * levels.step) + LEVEL_EXTRA_DIGITS;
}

void EdgeCrossings(const ContourCorner& a, const ContourCorner& b,
                   std::vector<ContourCrossing>& crossings) {
    // Differing high bytes also guarantee unequal codes, so the division below never has a zero
    // divisor.
    if (a.code == NO_LEVEL || b.code == NO_LEVEL || (a.code >> 8) == (b.code >> 8)) {
        return;
    }
    const int64_t ca = a.code;
    const int64_t cb = b.code;
    const int32_t direction = cb > ca ? 1 : -1;
    // The first boundary past a towards b, then each one up to b (exclusive).
    int32_t k =
        direction > 0 ? static_cast<int32_t>(ca / BAND) + 1 : static_cast<int32_t>((ca - 1) / BAND);
    for (;; k += direction) {
        const int64_t boundary = static_cast<int64_t>(k) * BAND;
        if (direction > 0 ? boundary >= cb : boundary <= cb) {
            break;
        }
        ContourCrossing c;
        for (size_t i = 0; i < 2; ++i) {
            // Linear interpolation by code, in 64 bits: from 4200 at 0 to 4700 at 100, boundary
            // 4352 lands at 30. On a falling edge both signs flip and cancel.
            c.at[i] = static_cast<int32_t>((a.at[i] * (cb - boundary) + b.at[i] * (boundary - ca)) /
                                           (cb - ca));
        }
        c.level = k;
        if (std::ssize(crossings) < MAX_CELL_CROSSINGS) {
            crossings.push_back(c);
        } else {
            crossings.back() = c;
        }
    }
}

void MarchCellSegments(std::array<ContourCorner, 4> p, std::vector<ContourCrossing>& scratch,
                       std::vector<ContourSegment>& segments) {
    // The doubled corner makes an edge with equal codes, which adds no crossings.
    if (p[0].code == NO_LEVEL) {
        p[0] = p[1];
    } else if (p[1].code == NO_LEVEL) {
        p[1] = p[0];
    } else if (p[2].code == NO_LEVEL) {
        p[2] = p[3];
    } else if (p[3].code == NO_LEVEL) {
        p[3] = p[2];
    }
    scratch.clear();
    for (size_t i = 0; i < 4; ++i) {
        EdgeCrossings(p[i], p[(i + 1) % 4], scratch);
    }
    const auto count = static_cast<int32_t>(scratch.size());
    const int32_t n = count / 2;
    for (int32_t i = 0; i < n; ++i) {
        int32_t moves = 0;
        // Pairs are taken from both ends inwards. On a mismatch crossing i goes to the back:
        // levels 17, 17, 18, 18 become 17, 18, 18, 17, which pair up. Segments appended before
        // giving up remain.
        while (scratch[static_cast<size_t>(i)].level !=
               scratch[static_cast<size_t>(count - 1 - i)].level) {
            if (moves == n) {
                return;
            }
            ++moves;
            const ContourCrossing moved = scratch[static_cast<size_t>(i)];
            scratch.erase(scratch.begin() + i);
            scratch.push_back(moved);
        }
        const ContourCrossing& a = scratch[static_cast<size_t>(i)];
        const ContourCrossing& b = scratch[static_cast<size_t>(count - 1 - i)];
        segments.push_back({a.at, b.at, a.level});
    }
}

} // namespace qv
