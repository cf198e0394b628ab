/*
 * Converts between scroll positions in pixels and bar units through one shared scaling step, and
 * limits the results to what the bar or the panorama can show. The functions keep no state:
 * callers pass sizes and positions in each time.
 */
#include "framework/scroll_bars.h"

#include <algorithm>

namespace qv {
namespace {

// page increment = slider x 0.9, truncated
constexpr int32_t PAGE_NUMERATOR = 9;
constexpr int32_t PAGE_DENOMINATOR = 10;

int32_t scaled(int64_t amount, int32_t panorama) {
    // The product is formed in 64 bits before dividing: 300 of 1200 pixels gives 3000000 / 1200 =
    // 2500.
    return static_cast<int32_t>(amount * SCROLL_BAR_RANGE / panorama);
}

} // namespace

ScrollBarScale xScrollBarScale(int32_t panorama, int32_t visible, int32_t value,
                               int32_t resolution) {
    ScrollBarScale scale;
    // The slider is clamped first because the page step and the value's upper limit are derived
    // from it. A view larger than its panorama gets a full-range slider.
    scale.slider = std::clamp(scaled(visible, panorama), 1, SCROLL_BAR_RANGE);
    scale.increment = std::max(scaled(resolution, panorama), 1);
    // A slider of 2500 gives a page of 2250; a tiny slider's page is raised to the arrow step.
    scale.pageIncrement = std::clamp(scale.slider * PAGE_NUMERATOR / PAGE_DENOMINATOR,
                                     scale.increment, SCROLL_BAR_RANGE);
    scale.value = std::clamp(value, 0, SCROLL_BAR_RANGE - scale.slider);
    return scale;
}

int32_t xScrollBarValueFor(int32_t position, int32_t panorama, int32_t slider) {
    return std::clamp(scaled(position, panorama), 0, SCROLL_BAR_RANGE - slider);
}

int32_t xScrollPositionFromBar(int32_t value, int32_t panorama) {
    const long double product = static_cast<long double>(value) * panorama;
    return static_cast<int32_t>(product / SCROLL_BAR_RANGE);
}

int32_t xClampScrollPosition(int32_t position, int32_t panorama, int32_t visible) {
    return std::clamp(position, 0, std::max(panorama - visible, 0));
}

bool xScrolledToBottom(int32_t position, int32_t panorama, int32_t visible) {
    // With a panorama of 1000 and 300 visible, positions from 690 on count as bottom. A panorama
    // that fits entirely never does.
    return panorama > visible && position >= panorama - visible - SCROLL_BOTTOM_SLACK;
}

int32_t xAutoScrollAmount(int32_t pointer, int32_t extent, int32_t position, int32_t room,
                          int32_t increment) {
    if (pointer < 0 && position > 0) {
        // Speed grows with distance: 3 pixels outside at increment 20 asks for 60 units, cut to
        // what is left before the start.
        return std::min(position, -pointer * increment);
    }
    if (pointer > extent && room > 0) {
        return -std::min((pointer - extent) * increment, room);
    }
    return 0;
}

} // namespace qv
