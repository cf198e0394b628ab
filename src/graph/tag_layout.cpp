/*
 * Places a tag's text box against its anchor and interpolates the samples of its stem, working
 * from the arguments alone.
 */
#include "graph/tag_layout.h"

#include <algorithm>
#include <cstddef>

namespace qv {
namespace {

constexpr int32_t ALIGNMENT_ROWS = 10;

bool HasValue(const StemCoordinates& p) {
    return std::find(p.begin(), p.end(), STEM_NO_VALUE) == p.end();
}

} // namespace

std::array<int32_t, 2> TagBoxOrigin(int32_t alignment, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    // Alignment 23 is row 2, column 3: a 40 x 10 box at anchor (100, 50) starts at (100 - 2 * 40 /
    // 2, 50 - 10 / 2) = (60, 45). Digits outside 1 to 3 are clamped, so 0 means top left.
    const int32_t r = std::clamp(alignment / ALIGNMENT_ROWS, 1, 3);
    const int32_t c = std::clamp(alignment % ALIGNMENT_ROWS, 1, 3);
    return {x - (c - 1) * width / 2, y - (r - 1) * height / 2};
}

std::vector<StemCoordinates> StemSamples(const StemCoordinates& anchor, const StemCoordinates& end,
                                         int32_t n) {
    // At least two samples keep the divisor n - 1 from being 0.
    n = std::max(n, 2);
    std::vector<StemCoordinates> samples(static_cast<size_t>(n));
    samples[0] = anchor;
    const bool valued = HasValue(anchor) && HasValue(end);
    for (int32_t i = 1; i < n; ++i) {
        StemCoordinates& s = samples[static_cast<size_t>(i)];
        for (size_t k = 0; k < 3; ++k) {
            // From 0 to 10 with n = 5 the samples after the anchor are 2, 5, 7 and 10: the
            // division truncates, yet the last one is exactly the end.
            s[k] = valued ? static_cast<int16_t>(((n - 1 - i) * anchor[k] + i * end[k]) / (n - 1))
                          : STEM_NO_VALUE;
        }
    }
    return samples;
}

} // namespace qv
