#pragma once

// Measuring the program's 8-bit math text: plain characters in the run's font, signs and
// Greek letters in the symbol font, primes and a few special marks by rule.

#include <cstdint>
#include <string_view>

#include "display/notebook_fonts.h"

namespace qv {

// Character classes: a plain character of the run's font, the minus sign, a special mark;
// any other class is the symbol-font code drawn instead.
constexpr uint8_t CHAR_PLAIN = ':';
constexpr uint8_t CHAR_MINUS = '-';
constexpr uint8_t CHAR_SPECIAL = '*';
// The symbol font's prime, which has a spacing rule of its own.
constexpr uint8_t SYMBOL_PRIME = 0xA2;

// Math text codes with a meaning of their own.
constexpr char MATH_PRIME = '\'';
constexpr char MATH_DOLLAR_MARK = static_cast<char>(0x80);
constexpr char MATH_EXPONENT_MARK = static_cast<char>(0x90);
constexpr char MATH_PLACEHOLDER_MARK = static_cast<char>(0x92);
constexpr char MATH_HBAR = static_cast<char>(0xEE);
constexpr char MATH_PARTIAL = static_cast<char>(0xA4);
constexpr char MATH_BULLET = static_cast<char>(0xA5);
constexpr char MATH_TIMES = static_cast<char>(0xA6);
constexpr char MATH_NOT_EQUAL = static_cast<char>(0xAD);
constexpr char MATH_RIGHT_ARROW = static_cast<char>(0xAE);
constexpr char MATH_LESS_EQUAL = static_cast<char>(0xB2);
constexpr char MATH_GREATER_EQUAL = static_cast<char>(0xB3);
constexpr char MATH_SOLVE_ARROW = static_cast<char>(0xC8);

// Symbol-font codes of the big operators and the arrow, measured directly.
constexpr char SYMBOL_SUM = 'S';
constexpr char SYMBOL_PRODUCT = 'P';
constexpr char SYMBOL_RIGHT_ARROW = static_cast<char>(0xAE);

[[nodiscard]] uint8_t CharClass(uint8_t byte);

// The six words of a layout box: left, top, right, bottom, the baseline (the math axis) as
// an offset from top, and the glyph ascent as an offset from top.
struct TextBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t baseline = 0;
    int32_t second = 0;
};

// Width in pixels of `text` set at `level` with `fonts`, measured through _drawPane.
[[nodiscard]] int32_t MathTextWidth(int32_t level, const LevelFonts& fonts, std::string_view text);
// The box of `text` set from the box's left edge, the glyphs standing a quarter font size
// below the box's math axis (top + baseline).
void MathTextBox(int32_t level, const LevelFonts& fonts, std::string_view text, TextBox& box);
// Draws `text` into the current port from the box's left edge, on the glyph line a quarter
// font size below the box's math axis (the line MathTextBox measures).
void DrawMathText(int32_t level, const LevelFonts& fonts, std::string_view text,
                  const TextBox& box);
// The width of plain text in one font table entry (no math text rules).
[[nodiscard]] int32_t PlainTextWidth(std::string_view text, int32_t font);

} // namespace qv
