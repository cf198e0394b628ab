#include "display/window_placement.h"

#include <algorithm>

namespace qv {

oZone PlaceWindowOnScreen(const oZone& wanted, int32_t screenWidth, int32_t screenHeight) {
    int32_t width = std::max(wanted.width(), NOTEBOOK_WINDOW_MIN_WIDTH);
    int32_t height = std::max(wanted.height(), NOTEBOOK_WINDOW_MIN_HEIGHT);
    int32_t left = wanted.left;
    int32_t top = wanted.top;
    if (screenWidth > 0 && screenHeight > 0) {
        width = std::min(width, std::max(screenWidth, NOTEBOOK_WINDOW_MIN_WIDTH));
        height = std::min(
            height, std::max(screenHeight - WINDOW_TITLE_BAR_HEIGHT, NOTEBOOK_WINDOW_MIN_HEIGHT));
        // Some of the window's width on the screen, at either side; its title bar below the
        // screen's top and some of its height above the screen's bottom.
        left = std::clamp(left, WINDOW_VISIBLE_WIDTH - width, screenWidth - WINDOW_VISIBLE_WIDTH);
        top = std::clamp(top, WINDOW_TITLE_BAR_HEIGHT,
                         std::max(WINDOW_TITLE_BAR_HEIGHT, screenHeight - WINDOW_VISIBLE_HEIGHT));
    }
    return oZone{left, top, left + width, top + height, 0, 0};
}

} // namespace qv
