#pragma once

// The shapes of point-set markers: a dot, a filled circle or square, or the strokes of an
// outline style, centred on a pixel and sized in pixels.

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

constexpr int32_t MARKER_OCTAGON = 1;
constexpr int32_t MARKER_CROSS = 2;
constexpr int32_t MARKER_DIAGONAL_CROSS = 3;
constexpr int32_t MARKER_TRIANGLE = 4;
constexpr int32_t MARKER_SQUARE = 5;
constexpr int32_t MARKER_DIAMOND = 6;
constexpr int32_t MARKER_DISC = 17;
constexpr int32_t MARKER_BLOCK = 21;

enum class MarkKind : uint8_t { NONE, DOT, DISC, BLOCK, STROKES };

struct MarkShape {
    MarkKind kind = MarkKind::NONE;
    // The square of filled shapes: left, top, right, bottom.
    std::array<int32_t, 4> zone{};
    // Outline pen width in pixels.
    int32_t width = 1;
    // Runs of points joined by lines.
    std::vector<std::vector<std::array<int32_t, 2>>> runs;
};

[[nodiscard]] MarkShape MarkerShape(int32_t style, int32_t size, int32_t x, int32_t y);

} // namespace qv
