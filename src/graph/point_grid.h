#pragma once

// The arithmetic of point grids (point sets and vector fields): each range snapped to
// multiples of the grid step, and the number of grid points, counted in 64 bits so that a
// large product of ranges is refused instead of wrapping.

#include <cstdint>
#include <span>

namespace qv {

// Most points one grid may hold.
constexpr int64_t MAX_GRID_POINTS = 10'000'000;

struct SnappedRange {
    double start = 0;
    double end = 0;
    // Points of the range; 0 when the snapped ends cross.
    int64_t points = 0;
};

// start and end moved inward to multiples of step (> 0).
[[nodiscard]] SnappedRange SnapPointRange(double start, double end, double step);
// The product of the points per range; 66171 (BadMultiRangeError) beyond MAX_GRID_POINTS.
[[nodiscard]] int64_t PointGridTotal(std::span<const int64_t> points);

} // namespace qv
