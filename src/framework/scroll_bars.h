#pragma once

// Scroll bar arithmetic. Scroll positions are pixels; both bars of a scrolling window work on
// the fixed range 0 to SCROLL_BAR_RANGE whatever the panorama's size, so a bar's value is
// position x range / panorama and its slider visible x range / panorama.

#include <cstdint>

namespace qv {

constexpr int32_t SCROLL_BAR_RANGE = 10000;
// A view within this many pixels of the panorama's bottom follows it as it grows.
constexpr int32_t SCROLL_BOTTOM_SLACK = 10;

struct ScrollBarScale {
    int32_t slider = 0;
    // Arrow step: about 16 points.
    int32_t increment = 0;
    int32_t pageIncrement = 0;
    int32_t value = 0;
};

// The bar's settings for a panorama and visible size, keeping `value` within range;
// `resolution` is the screen's (pixels per 16 points). Both sizes must be above 0.
[[nodiscard]] ScrollBarScale xScrollBarScale(int32_t panorama, int32_t visible, int32_t value,
                                             int32_t resolution);
// The bar value of a scroll position, clamped to 0 .. range - slider; panorama above 0.
[[nodiscard]] int32_t xScrollBarValueFor(int32_t position, int32_t panorama, int32_t slider);
// The scroll position of a bar value: value x panorama / range, truncated.
[[nodiscard]] int32_t xScrollPositionFromBar(int32_t value, int32_t panorama);
// A position clamped to 0 .. panorama - visible (0 when the panorama is smaller).
[[nodiscard]] int32_t xClampScrollPosition(int32_t position, int32_t panorama, int32_t visible);
// Whether a view at `position` shows the panorama's last SCROLL_BOTTOM_SLACK pixels.
[[nodiscard]] bool xScrolledToBottom(int32_t position, int32_t panorama, int32_t visible);

// Automatic scrolling while dragging outside the window: the bar units to scroll back
// (positive, toward the start) or on (negative) for a pointer at `pointer` along an axis of
// `extent` pixels, with the bar at `position` and `room` units left before its end.
[[nodiscard]] int32_t xAutoScrollAmount(int32_t pointer, int32_t extent, int32_t position,
                                        int32_t room, int32_t increment);

} // namespace qv
