#pragma once

// X carries coordinates in 16 bits: a value outside -32,768..32,767 wraps round and lands
// somewhere visible. Everything drawn is first cut to a span every drawable lies in, or left
// out when nothing of it is there.

#include <cstdint>

namespace qv {

constexpr int32_t X_COORDINATE_MIN = -32768;
constexpr int32_t X_COORDINATE_MAX = 32767;
// Shapes are cut to this span: no drawable reaches beyond it, and a size across it still fits
// X's 16-bit unsigned widths.
constexpr int32_t X_CLIP_MIN = -16384;
constexpr int32_t X_CLIP_MAX = 32767;

// Whether a point may be handed to X as it is.
[[nodiscard]] bool xFitsCoordinates(int32_t x, int32_t y);

// Cuts the rectangle (width and height not negative) to the clip span; false when nothing of
// it is left.
[[nodiscard]] bool xClipRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// Cuts the segment to the clip span, keeping its direction; false when it lies outside.
[[nodiscard]] bool xClipSegment(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

} // namespace qv
