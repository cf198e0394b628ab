#pragma once

// The per-notebook preferences record. It is held inline in its Notebook and copied whole
// into every notebook made while another one is current, so it holds values only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "math/engine_settings.h"

namespace qv {

// Row icons shown beside rows.
constexpr int32_t SHOW_ICONS_NEVER = 0;
constexpr int32_t SHOW_ICONS_SOMETIMES = 2;
constexpr int32_t SHOW_ICONS_ALWAYS = 3;
constexpr int32_t SHOW_ICONS_GRAPHS_ONLY = 4;

// Key commands of the four Enter-like keys, as new notebooks get them.
constexpr int32_t DEFAULT_RETURN_KEY_COMMAND = 0x6641;
constexpr int32_t DEFAULT_ENTER_KEY_COMMAND = 0x6642;
constexpr int32_t DEFAULT_SHIFT_RETURN_KEY_COMMAND = 0x6603;
constexpr int32_t DEFAULT_SHIFT_ENTER_KEY_COMMAND = 0x6642;

constexpr int32_t DEFAULT_COMMENT_WIDTH = 468;
constexpr int32_t DEFAULT_DISPLAY_DIGITS = 15;
constexpr int32_t DEFAULT_NUM_INT_LEVELS = DEFAULT_NUMERIC_INTEGRAL.levels;
constexpr double DEFAULT_NUM_INT_EPSILON = DEFAULT_NUMERIC_INTEGRAL.epsilon;
constexpr double DEFAULT_NUM_INT_EPSILON2 = DEFAULT_NUMERIC_INTEGRAL.epsilon2;
constexpr double DEFAULT_NUM_INT_EPSILONN = DEFAULT_NUMERIC_INTEGRAL.epsilonN;
constexpr uint8_t DEFAULT_OPTION_BYTE_F = 2;
constexpr int32_t UNSET_OPTION_WORD = -1;
constexpr std::array<uint8_t, 3> DEFAULT_GRAPH_ELEMENT_COLOUR = {128, 64, 128};

// String resource of the page legend new notebooks print.
// NOLINTNEXTLINE(readability-identifier-naming): a string id named as the interface file names it
constexpr int32_t PageNumberLegendString = 66074;

// The main expression size is 3/2 of the text size less this many half points.
constexpr int32_t MAIN_EXPR_SIZE_CUT_HALF_POINTS = 7;

// Expression sizes derived from the standard text font's point size s.
struct ExprSizes {
    int32_t main = 0;
    int32_t small = 0;
    int32_t tiny = 0;
};
[[nodiscard]] constexpr ExprSizes StandardExprSizes(int32_t s) {
    return ExprSizes{(3 * s - MAIN_EXPR_SIZE_CUT_HALF_POINTS) / 2, s, 2 * s / 3 + 2};
}

// The page legend keeps at most 99 characters.
constexpr size_t PAGE_LEGEND_SIZE = 100;

struct NotebookSettings {
    std::array<char, 128> fontName{};
    int32_t mainSize = 0;
    int32_t smallSize = 0;
    int32_t tinySize = 0;
    uint8_t useItalics = 0;
    uint8_t digitsDescend = 0;
    // Font table indexes at the main, small and tiny sizes; derived, never stored.
    std::array<int32_t, 3> plainFonts{};
    std::array<int32_t, 3> variableFonts{};
    std::array<int32_t, 3> boldFonts{};
    std::array<int32_t, 3> symbolFonts{};
    int32_t showIcons = 0;
    int32_t paletteKind = 0;
    uint8_t optionByteA = 0;
    uint8_t autoSimplify = 0;
    uint8_t autoCasing = 0;
    uint8_t optionByteB = 0;
    uint8_t fortranish = 0;
    std::array<char, 256> secondFontName{};
    int32_t secondFontSize = 0;
    int32_t commentWidth = 0;
    int32_t displayDigits = 0;
    uint8_t autoCollapse = 0;
    std::array<char, 256> formatText1{};
    std::array<char, 256> formatText2{};
    int32_t subscriptCounter = 0;
    uint8_t pictureOnce = 0;
    uint8_t graphRedrawOff = 0;
    std::array<char, 256> formatText3{};
    std::array<char, PAGE_LEGEND_SIZE> pageLegend{};
    int32_t numIntLevels = 0;
    int32_t numIntOption = 0;
    double numIntEpsilon = 0;
    double numIntEpsilon2 = 0;
    double numIntEpsilonN = 0;
    uint8_t showSteps = 0;
    uint8_t autoReCompute = 0;
    int32_t returnKeyCommand = 0;
    int32_t enterKeyCommand = 0;
    int32_t shiftReturnKeyCommand = 0;
    int32_t shiftEnterKeyCommand = 0;
    uint8_t optionByteC = 0;
    uint8_t optionByteD = 0;
    uint8_t optionByteE = 0;
    uint8_t showRulers = 0;
    int32_t displayVariant = 0;
    std::array<uint8_t, 3> graphElementColour{};
    int32_t optionWordA = 0;
    uint8_t autoSave = 0;
    uint8_t graphSymbols = 0;
    uint8_t blankSlots = 0;
    int32_t optionWordB = 0;
    int32_t optionWordC = 0;
    int32_t optionWordD = 0;
    int32_t optionWordE = 0;
    int32_t optionWordF = 0;
    uint8_t guessWorkingStatements = 0;
    uint8_t immediateRecalc = 0;
    uint8_t textCopyOptions = 0;
    uint8_t enterKeyFlags = 0;
    uint8_t optionByteF = 0;
    uint8_t copyDisplayedDigits = 0;
    uint8_t useSymbolFont = 0;
    int32_t psOptionA = 0;
    int32_t psOptionB = 0;
    uint8_t optionByteG = 0;
    uint8_t optionByteH = 0;
    uint8_t printOption = 0;
    uint8_t showPageBreaks = 0;

    // Writes every default and measures the fonts, with the script check.
    void setDefaults();
    // Recomputes the derived font tables from fontName, the sizes and useItalics.
    void measureFonts(bool checkScript);
};

// Copies `text` into a fixed field, cut to fit and always terminated.
template <size_t N>
void SetSettingsText(std::array<char, N>& field, const char* text) {
    size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i + 1 < N; ++i) {
        field[i] = text[i];
    }
    for (; i < N; ++i) {
        field[i] = '\0';
    }
}

} // namespace qv
