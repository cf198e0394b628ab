/*
 * Checks the X side of the drawing ports against a real display: the cached foreground pixel and
 * drawing mode, the walk over live ports, and the path from a font description or text style to a
 * loaded server font. Ports enter the walk when built and leave it when destroyed, so the tests
 * control it through scope. Fonts are shared through a table and referred to by index, with 0
 * standing for no style.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "editor/text_style.h"
#include "framework/pixel_format.h"
#include "support/x_display.h"
#include "x11/colour_manager.h"
#include "x11/font_family.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/port_base.h"

namespace qv {
namespace {

class PortBase : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can count on an open
    // display.
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }
};

TEST_F(PortBase, ForegroundCacheComparesRedGreenBlueOnly) {
    InternalPixmapPort half(4, 4, OCC_DISPLAY, 0);
    constexpr oColor RED{255, 0, 0, 255};
    half.setForeground(&RED, /*compare=*/true);
    EXPECT_EQ(half.forePixel, 0xFF0000u);
    // With `compare` set, a colour of equal red, green and blue is taken as already in force, so
    // the stored alpha stays 255 instead of becoming 128.
    constexpr oColor RED_HALF_ALPHA{255, 0, 0, 128};
    half.setForeground(&RED_HALF_ALPHA, /*compare=*/true);
    EXPECT_EQ(half.foreColor.alpha, 255); // nothing changed
    // Zero alpha selects the white pixel although blue is 255.
    constexpr oColor CLEAR_BLUE{0, 0, 255, 0};
    half.setForeground(&CLEAR_BLUE, /*compare=*/true);
    EXPECT_EQ(half.forePixel, xWhitePixel());
    half.setForeground(nullptr, /*compare=*/false);
    EXPECT_EQ(half.forePixel, 0u);
    half.setMode(TransferMode::TM_INVERT);
    EXPECT_EQ(half.function, X_FUNCTION_INVERT);
    // A mode of 7 ends up as plain copying. It follows the invert mode, so the function really has
    // to change.
    half.setMode(static_cast<TransferMode>(7));
    EXPECT_EQ(half.function, X_FUNCTION_COPY);
}

TEST_F(PortBase, ForEachPortVisitsNewestFirstUntilToldToStop) {
    InternalPixmapPort older(1, 1, OCC_DISPLAY, 0);
    InternalPixmapPort newer(1, 1, OCC_DISPLAY, 0);
    std::vector<InternalPortBase*> seen;
    xForEachPort(
        [&](InternalPortBase& p) {
            seen.push_back(&p);
            return false;
        },
        iPIXMAP_PORT);
    // The callback returned false at its first call, so one port is seen although at least two
    // exist.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], &newer);
    seen.clear();
    xForEachPort(
        [&](InternalPortBase& p) {
            seen.push_back(&p);
            return true;
        },
        iWINDOW_PORT);
    EXPECT_TRUE(seen.empty());
    { InternalPixmapPort gone(1, 1, OCC_DISPLAY, 0); }
    // `gone` was the newest port and would come first here if its destruction had not taken it out
    // of the walk.
    xForEachPort(
        [&](InternalPortBase& p) {
            seen.push_back(&p);
            return true;
        },
        iPIXMAP_PORT);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], &newer);
    EXPECT_EQ(seen[1], &older);
}

TEST_F(PortBase, ServerFontsGiveThePinnedNameAndMetrics) {
    xFontDesc desc;
    desc.family = "Times";
    desc.size = 12;
    desc.style = FONT_BOLD | FONT_ITALIC;
    // The size stands in the name in tenths of a point, as XLFD defines it, so 12 becomes 120.
    EXPECT_EQ(xFontDescXLFD(desc), "-*-Times-bold-i-normal-*-*-120-100-100-*-*-*-*");
    EXPECT_NE(xLoadFont(&desc), nullptr);
    xFontDescRelease(desc);
    EXPECT_EQ(xFindFamily("helvetica")->name, "Helvetica");
    const int32_t helvetica = xStdFontIndex('h');
    EXPECT_NE(xEntryFont(helvetica), nullptr);
    EXPECT_EQ(xStdFontIndex('x'), xStdFontIndex('t')); // both the notebook font
    TextExtent wide;
    TextExtent narrow;
    ASSERT_TRUE(xTextExtent("WWW", helvetica, wide));
    ASSERT_TRUE(xTextExtent("iii", helvetica, narrow));
    EXPECT_GT(wide.advance, narrow.advance);
    EXPECT_GT(wide.ascent, 0);
    EXPECT_FALSE(xTextExtent("", helvetica, wide));
    EXPECT_NE(xgGraph.fontList, nullptr);
}

TEST_F(PortBase, StylesDifferingInCaseShareAFont) {
    TextStyle a;
    a.setName("Times");
    a.size = 14;
    a.fields[FIELD_BOLD] = FIELD_ON;
    a.fields[FIELD_UNDERLINE] = FIELD_ON;
    TextStyle b = a;
    // The copy differs from `a` in the case of the name alone, so both have to give one index.
    b.setName("tImEs");
    const int32_t index = xFontIndexForStyle(&a);
    EXPECT_NE(index, 0);
    EXPECT_EQ(xFontIndexForStyle(&b), index);
    EXPECT_EQ(xFontIndexForStyle(nullptr), 0);
    TextStyle back;
    // All fields start as mixed, so one that `xGetFontStyle` failed to set would fail the on and
    // off checks below.
    back.fields.fill(FIELD_MIXED);
    xGetFontStyle(index, back);
    EXPECT_EQ(back.name(), "Times");
    EXPECT_EQ(back.size, 14);
    EXPECT_EQ(back.fields[FIELD_BOLD], FIELD_ON);
    EXPECT_EQ(back.fields[FIELD_ITALIC], FIELD_OFF);
    EXPECT_EQ(back.fields[FIELD_UNDERLINE], FIELD_ON);
    EXPECT_EQ(back.fields[3], FIELD_OFF);
    EXPECT_EQ(back.fields[6], FIELD_OFF);
    TextStyle unknown;
    unknown.setName("No Such Family Anywhere");
    unknown.size = 12;
    // An unknown family is drawn with the notebook font's name.
    const int32_t fallback = xFontIndexForStyle(&unknown);
    ASSERT_NE(fallback, 0);
    EXPECT_EQ(xFontEntry(fallback)->desc.xlfd, xFontDescXLFD(xStdFont(1)));
}

} // namespace
} // namespace qv
