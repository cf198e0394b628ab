#pragma once

// Rows shown as a sentence with objects, choice fields and icons set into it. An argument
// slot in the sentence is "&", the 1-based argument number (one or two digits) and a letter:
// "t" a math object, "p" a choice field, "i" an icon.

#include <cstdint>
#include <span>
#include <vector>

#include "display/math_text.h"
#include "math/forward.h"
#include "math/type_chars.h"

namespace qv {

struct RowPopupField;
struct RowIcon;

constexpr int32_t MAX_WORDY_LINES = 15;
constexpr int32_t MAX_WORDY_ARGS = 20;
// The last allowed line takes everything that remains.
constexpr int32_t UNLIMITED_LINE_WIDTH = 30000;
// Without a width from the caller, lines wrap at this many scales.
constexpr int32_t DEFAULT_WRAP_SCALES = 27;
// A width from the caller is at least this many main font sizes.
constexpr int32_t MIN_WRAP_FONTS = 16;

// One laid-out line: the offset of its first character (-1 when unused), its baseline and
// its top.
struct WordyLine {
    int32_t start = -1;
    int32_t baseline = 0;
    int32_t top = 0;
};

// One argument: a math object for "t", a choice field for "p", nothing for "i". `placed` is
// where a "p" or "i" argument went.
struct WordyArg {
    MathObj obj = nullptr;
    const RowPopupField* popup = nullptr;
    const RowIcon* icon = nullptr;
    TextBox placed;
};

// Lays the sentence out from `top`, wrapping at `wrapWidth` (0: the default) into at most
// lines.size() lines, every line `inset` further right; moves every object argument into place.
// Returns the y below the last line, also left in M[0]; M[5] := the widest line's right edge, M[10]
// := the first line's ascent.
int32_t dwSize(int32_t top, const char* text, int32_t wrapWidth, std::span<WordyLine> lines,
               std::span<WordyArg> args, int32_t inset = 0);

// Draws a sentence laid out by dwSize with the same arguments, at the current absolute box
// (M[15..20]); the line records are found again. Returns the y below the last line.
int32_t DrawWordyArgs(int32_t top, const char* text, int32_t wrapWidth, std::span<WordyLine> lines,
                      std::span<WordyArg> args, int32_t inset = 0);

// Finds where the "p" and "i" arguments of a sentence laid out by dwSize went, relative to
// the row's box, without drawing or moving anything.
void PlaceWordyArgs(int32_t top, const char* text, int32_t wrapWidth, std::span<WordyLine> lines,
                    std::span<WordyArg> args, int32_t inset = 0);

// The sentence of a worded row type and its number of line records.
struct WordedRowSpec {
    char type = OBJ_NO_TYPE;
    int32_t text = 0;
    int32_t lines = 0;
};
// Null for a type that is no worded row.
[[nodiscard]] const WordedRowSpec* WordedRowSpecOf(char type);
// The row's arguments in the order its sentence numbers them; its icon comes last.
[[nodiscard]] std::vector<WordyArg> WordedArgs(MathObj row);
// The same, with the places of the row's fields and icons in the laid-out row.
[[nodiscard]] std::vector<WordyArg> PlacedWordedArgs(MathObj row);

// The page width worded rows wrap at outside graphs, in points; 600 until the paper format
// gives another.
extern int32_t _textWidth;
// The width rows wrap at: the text width scaled to the main font size.
[[nodiscard]] int32_t RowWrapWidth(MathObj row);

} // namespace qv
