/*
 * Places the four header bar buttons between two pictures and maps a click back to one of them.
 * Both jobs work from one HeaderBarCache: a layout given label widths fills it, and the hit test
 * repeats the layout with null label widths, so it reads the measured widths without changing
 * them. A draw must therefore come before the first hit test.
 */
#include "plugin/header_bar_layout.h"

#include <algorithm>

namespace qv {

HeaderBarCache& xHeaderBarCache() {
    static HeaderBarCache cache;
    return cache;
}

void HeaderBarLayout(HeaderBarCache& cache, const oZone& bar, int32_t& leftWidth,
                     int32_t& rightWidth, int32_t buttonHeight,
                     std::array<oZone, HEADER_BAR_BUTTONS>& zones,
                     const std::array<int32_t, HEADER_BAR_BUTTONS>* labelWidths) {
    const int32_t width = bar.right - bar.left;
    if (width != cache.lastWidth && labelWidths != nullptr) {
        cache.total = 1;
        for (size_t i = 0; i < HEADER_BAR_BUTTONS; ++i) {
            cache.buttonWidths[i] = (*labelWidths)[i] + HEADER_BAR_LABEL_PADDING;
            cache.total += cache.buttonWidths[i] + 1;
        }
        cache.buttonHeight = buttonHeight;
        cache.lastWidth = width;
    }
    int32_t x = 0;
    // With labels 40 wide each button is 60 and the total is 1 + 4 * 61 = 245; a bar 600 wide with
    // pictures of 100 and 80 leaves 175 spare, so x is 187.
    const int32_t spare = width - leftWidth - rightWidth - cache.total;
    if (spare >= 0) {
        x = leftWidth + spare / 2;
    } else {
        // One rule for every narrow bar: the right picture gives way first, then the left
        // one, and the buttons start where the left picture ends. (Starting them at the
        // right picture's width instead could push them past the bar's edge.)
        const int32_t room = width - cache.total;
        // With a total of 245 and pictures of 100 and 80, width 400 leaves room 155, so the right
        // keeps 55 and the left 100; width 300 leaves 55, so the right gets 0 and the left 55.
        rightWidth = std::max(room - leftWidth, 0);
        leftWidth = std::max(room - rightWidth, 0);
        x = leftWidth;
    }
    int32_t left = bar.left + x + 1;
    for (size_t i = 0; i < HEADER_BAR_BUTTONS; ++i) {
        zones[i] = oZone{
            left, bar.top + 1, left + cache.buttonWidths[i], bar.top + cache.buttonHeight - 1, 0,
            0};
        left = zones[i].right + 1;
    }
}

HeaderBarTarget HeaderBarHit(HeaderBarCache& cache, const oZone& bar, int32_t leftWidth,
                             int32_t rightWidth, int32_t pictureHeight, oPoint point) {
    std::array<oZone, HEADER_BAR_BUTTONS> zones{};
    HeaderBarLayout(cache, bar, leftWidth, rightWidth, cache.buttonHeight, zones, nullptr);
    const oZone picture{
        bar.left + 1, bar.top + 1, bar.left + leftWidth - 1, bar.top + pictureHeight - 1, 0, 0};
    if (oPtInZone(picture, point)) {
        return {HEADER_BAR_PICTURE, picture};
    }
    for (size_t i = 0; i < HEADER_BAR_BUTTONS; ++i) {
        if (oPtInZone(zones[i], point)) {
            return {static_cast<int32_t>(i), zones[i]};
        }
    }
    return {};
}

} // namespace qv
