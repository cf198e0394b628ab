#pragma once

// Where a graph tag's text box goes against its anchor, and the samples of its stem: a
// straight line from the anchor to the stem's end in integer steps.

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

// The top-left corner of a width x height box for alignment rc (r: 1 top, 2 middle,
// 3 bottom; c: 1 left, 2 centre, 3 right) at the anchor (x, y).
[[nodiscard]] std::array<int32_t, 2> TagBoxOrigin(int32_t alignment, int32_t x, int32_t y,
                                                  int32_t width, int32_t height);

using StemCoordinates = std::array<int16_t, 3>;
constexpr int16_t STEM_NO_VALUE = -32768;

// The n samples of a stem from anchor to end (n >= 2); with a coordinate of either end
// missing, every sample after the anchor has none.
[[nodiscard]] std::vector<StemCoordinates> StemSamples(const StemCoordinates& anchor,
                                                       const StemCoordinates& end, int32_t n);

} // namespace qv
