#pragma once

// Where the four buttons of an embedded view's header bar go, between its two pictures.
// The button widths are measured once per bar width and shared by every bar.

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/zone.h"

namespace qv {

constexpr size_t HEADER_BAR_BUTTONS = 4;
// Room around each label inside its button.
constexpr int32_t HEADER_BAR_LABEL_PADDING = 20;

struct HeaderBarCache {
    int32_t lastWidth = 0;
    std::array<int32_t, HEADER_BAR_BUTTONS> buttonWidths{};
    int32_t total = 0;
    int32_t buttonHeight = 0;
    int32_t labelHeight = 0;
};

// The cache of the running program.
HeaderBarCache& xHeaderBarCache();

// Lays the buttons out in `bar`. `leftWidth` and `rightWidth` come in as the pictures'
// widths and go out as the room they keep: a bar too narrow for both pictures and the
// buttons narrows the right picture first, then the left one (never below 0). With label
// widths (in the label font) and a bar width other than the cached one, the button widths
// are measured again.
void HeaderBarLayout(HeaderBarCache& cache, const oZone& bar, int32_t& leftWidth,
                     int32_t& rightWidth, int32_t buttonHeight,
                     std::array<oZone, HEADER_BAR_BUTTONS>& zones,
                     const std::array<int32_t, HEADER_BAR_BUTTONS>* labelWidths);

// What a click at `point` of `bar` lands on, with the widths measured at the last draw: a
// button's index, HEADER_BAR_PICTURE for the left picture (its inner part, `pictureHeight`
// high), or -1 for nothing.
constexpr int32_t HEADER_BAR_PICTURE = 4;
struct HeaderBarTarget {
    int32_t index = -1;
    oZone zone;
};
[[nodiscard]] HeaderBarTarget HeaderBarHit(HeaderBarCache& cache, const oZone& bar,
                                           int32_t leftWidth, int32_t rightWidth,
                                           int32_t pictureHeight, oPoint point);

} // namespace qv
