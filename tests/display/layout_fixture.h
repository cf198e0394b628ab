#pragma once

// A layout environment on fixed metrics at 96 dots per inch (scale 21) with the 14/10/9
// point sizes: fonts of level l are F(l) pixels (18, 13, 11), so every character of level l
// is F(l) / 2 wide, the ascent 3 F(l) / 4 and the descent F(l) / 4.

#include <array>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/notebook_fonts.h"
#include "framework/measure_port.h"
#include "notebook/settings.h"
#include "support/fixed_metrics.h"

namespace qv::test {

// pixels per 16 points at 96 dots per inch
constexpr int32_t RESOLUTION_96_DPI = 21;
constexpr std::array<int32_t, 3> LEVEL_PX = {18, 13, 11};
constexpr LevelFonts TEXT_FONTS = {101, 102, 103};
constexpr LevelFonts VAR_FONTS = {111, 112, 113};
constexpr LevelFonts PATTERN_FONTS = {121, 122, 123};
constexpr LevelFonts SYMBOL_FONTS = {131, 132, 133};

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        settings.mainSize = 14;
        settings.smallSize = 10;
        settings.tinySize = 9;
        settings.digitsDescend = 1;
        settings.displayDigits = 15;
        settings.commentWidth = DEFAULT_COMMENT_WIDTH;
        settings.plainFonts = TEXT_FONTS;
        settings.variableFonts = VAR_FONTS;
        settings.boldFonts = PATTERN_FONTS;
        settings.symbolFonts = SYMBOL_FONTS;
        for (const LevelFonts& fonts : {TEXT_FONTS, VAR_FONTS, PATTERN_FONTS, SYMBOL_FONTS}) {
            for (size_t l = 0; l < fonts.size(); ++l) {
                metrics.setSize(fonts[l], LEVEL_PX[l]);
            }
        }
        SetNotebookFonts(&settings);
        SetDispMetrics(*port);
    }
    ~LayoutTest() override {
        ForgetNotebookFonts(&settings);
        _drawPane = nullptr;
    }
    LayoutTest(const LayoutTest&) = delete;
    LayoutTest& operator=(const LayoutTest&) = delete;
    LayoutTest(LayoutTest&&) = delete;
    LayoutTest& operator=(LayoutTest&&) = delete;

    // Character width at a level.
    static int32_t cw(size_t level) { return LEVEL_PX[level] / 2; }

    FixedMetrics metrics;
    std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION_96_DPI, false);
    NotebookSettings settings{};
};

} // namespace qv::test
