#pragma once

// Colours of the drawing interface and the one-byte colours that editor items and comments
// store.

#include <cstdint>

namespace qv {

// Red, green, blue and alpha; alpha 255 is opaque.
struct oColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    friend bool operator==(const oColor&, const oColor&) = default;
};

// What a null colour stands for: drawing colours and foregrounds, then backgrounds.
constexpr oColor DEFAULT_FORE_COLOR{0, 0, 0, 255};
constexpr oColor DEFAULT_BACK_COLOR{255, 255, 255, 255};

// The colour itself, or the default of its role when it is null.
[[nodiscard]] constexpr const oColor& oForeOrDefault(const oColor* color) {
    return color != nullptr ? *color : DEFAULT_FORE_COLOR;
}
[[nodiscard]] constexpr const oColor& oBackOrDefault(const oColor* color) {
    return color != nullptr ? *color : DEFAULT_BACK_COLOR;
}

// One-byte colours pack red in bits 7-5, green in bits 4-2 and blue in bits 1-0; the
// expansion spreads each field's levels evenly over 0..255.
void oColor8ToRGBA(uint8_t color8, oColor& out);
void oRGBToColor8(uint8_t& out, uint8_t red, uint8_t green, uint8_t blue);

} // namespace qv
