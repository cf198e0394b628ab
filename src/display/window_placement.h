#pragma once

// Where a notebook window read from a file opens. The file may come from a larger screen, or
// be damaged: its window is moved just enough that its title bar and a part of it large enough
// to grab are on this screen, and made at least the smallest usable size. A window that fits
// opens exactly where the file says.

#include <cstdint>

#include "framework/zone.h"

namespace qv {

// The smallest notebook window.
constexpr int32_t NOTEBOOK_WINDOW_MIN_WIDTH = 200;
constexpr int32_t NOTEBOOK_WINDOW_MIN_HEIGHT = 120;
// At least this much of a window stays on the screen.
constexpr int32_t WINDOW_VISIBLE_WIDTH = 100;
constexpr int32_t WINDOW_VISIBLE_HEIGHT = 60;
// Room above a window's top for the title bar a window manager adds.
constexpr int32_t WINDOW_TITLE_BAR_HEIGHT = 24;

// `wanted` (left, top, right, bottom) placed on a screen of the given size; a size of 0 (no
// screen known) only enforces the smallest size.
[[nodiscard]] oZone PlaceWindowOnScreen(const oZone& wanted, int32_t screenWidth,
                                        int32_t screenHeight);

} // namespace qv
