#include "graph/point_grid.h"

#include <cmath>

#include "base/error_codes.h"
#include "base/error_stack.h"

namespace qv {

SnappedRange SnapPointRange(double start, double end, double step) {
    SnappedRange r;
    if (!(step > 0) || !std::isfinite(start) || !std::isfinite(end)) {
        return r;
    }
    r.start = step * std::ceil(start / step);
    r.end = step * std::floor(end / step);
    const double intervals = std::floor((r.end - r.start) / step + 0.5);
    if (!(intervals >= 0)) {
        return r;
    }
    // One more than the grid allows marks the range as too long without wrapping.
    r.points = intervals >= static_cast<double>(MAX_GRID_POINTS)
                   ? MAX_GRID_POINTS + 1
                   : static_cast<int64_t>(intervals) + 1;
    return r;
}

int64_t PointGridTotal(std::span<const int64_t> points) {
    int64_t total = 1;
    for (const int64_t n : points) {
        if (n <= 0) {
            return 0;
        }
        // Each factor is at most MAX_GRID_POINTS + 1, so the product stays inside 64 bits.
        total *= n;
        if (total > MAX_GRID_POINTS) {
            xThrowError(BadMultiRangeError);
        }
    }
    return total;
}

} // namespace qv
