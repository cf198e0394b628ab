/*
 * Checks the conversion between full colours and one byte holding three bits of red, three of
 * green and two of blue, in each direction and as a round trip. It also covers the defaults used
 * for null foreground and background colours.
 */
#include "framework/colour.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Colour, EightBitExpandsEachField) {
    struct Case {
        const char* name = nullptr;
        uint8_t color8 = 0;
        oColor expected{};
    };
    // Grey 0x49 is 010 010 01 in bits: red and green 2 of 7 give 73, and blue 1 gives 73 too, not
    // 85, which keeps greys neutral.
    constexpr Case CASES[] = {
        {"white", 0xFF, {255, 255, 255, 255}},  {"black", 0x00, {0, 0, 0, 255}},
        {"grey", 0x49, {73, 73, 73, 255}},      {"full blue", 0x03, {0, 0, 255, 255}},
        {"lowest blue", 0x01, {0, 0, 73, 255}}, {"fields kept apart", 0xB6, {182, 182, 182, 255}},
        {"red only", 0xE0, {255, 0, 0, 255}},   {"green only", 0x1C, {0, 255, 0, 255}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oColor out{1, 2, 3, 4};
        oColor8ToRGBA(c.color8, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Colour, RGBPacksTheHighBitsOfEachComponent) {
    struct Case {
        const char* name = nullptr;
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        uint8_t expected = 0;
    };
    // For the mixed case 200 / 32 is 6, 100 / 32 is 3 and 50 / 64 is 0, so the byte is 6 * 32 + 3
    // * 4 = 204, or 0xCC.
    constexpr Case CASES[] = {
        {"mixed", 200, 100, 50, 0xCC},          {"white", 255, 255, 255, 0xFF},
        {"below every step", 31, 31, 63, 0x00}, {"blue only", 0, 0, 192, 0x03},
        {"green only", 0, 224, 0, 0x1C},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        uint8_t out = 0x5A;
        oRGBToColor8(out, c.red, c.green, c.blue);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Colour, EveryEightBitColourSurvivesExpansionAndPacking) {
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int value = 0; value < 256; ++value) {
        oColor expanded;
        oColor8ToRGBA(static_cast<uint8_t>(value), expanded);
        uint8_t packed = 0;
        oRGBToColor8(packed, expanded.red, expanded.green, expanded.blue);
        EXPECT_EQ(packed, value) << "colour " << value;
    }
}

TEST(Colour, NullColoursStandForTheirRoleDefaults) {
    constexpr oColor RED{255, 0, 0, 255};
    EXPECT_EQ(oForeOrDefault(nullptr), (oColor{0, 0, 0, 255}));
    EXPECT_EQ(oBackOrDefault(nullptr), (oColor{255, 255, 255, 255}));
    EXPECT_EQ(oForeOrDefault(&RED), RED);
    EXPECT_EQ(oBackOrDefault(&RED), RED);
}

} // namespace
} // namespace qv
