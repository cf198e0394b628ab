/*
 * Expands a one-byte colour through level tables and packs one by keeping the top bits of each
 * channel; every table level packs back to its own field value.
 */
#include "framework/colour.h"

#include <array>

namespace qv {
namespace {

// Levels of a 3-bit and a 2-bit colour field.
constexpr std::array<uint8_t, 8> LEVELS3{0, 36, 73, 109, 145, 182, 218, 255};
constexpr std::array<uint8_t, 4> LEVELS2{0, 73, 182, 255};

constexpr unsigned RED_SHIFT = 5;
constexpr unsigned GREEN_SHIFT = 2;
constexpr unsigned FIELD3_MASK = 7;
constexpr unsigned FIELD2_MASK = 3;
constexpr unsigned RED_BITS = 0xE0;
constexpr unsigned GREEN_BITS = 0x1C;
constexpr unsigned GREEN_TO_FIELD = 3;
constexpr unsigned BLUE_TO_FIELD = 6;

} // namespace

void oColor8ToRGBA(uint8_t color8, oColor& out) {
    out.red = LEVELS3[color8 >> RED_SHIFT];
    out.green = LEVELS3[(color8 >> GREEN_SHIFT) & FIELD3_MASK];
    out.blue = LEVELS2[color8 & FIELD2_MASK];
    out.alpha = DEFAULT_FORE_COLOR.alpha;
}

void oRGBToColor8(uint8_t& out, uint8_t red, uint8_t green, uint8_t blue) {
    // Red 200, green 100, blue 50 give 0xC0, 0x0C and 0, so 0xCC, which expands to 218, 109, 0.
    out = static_cast<uint8_t>((red & RED_BITS) | ((green >> GREEN_TO_FIELD) & GREEN_BITS) |
                               (blue >> BLUE_TO_FIELD));
}

} // namespace qv
