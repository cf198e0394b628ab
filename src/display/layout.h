#pragma once

// Layout of math objects: every object gets a box relative to its parent, a baseline (the
// math axis, as an offset from its top), the size level it was laid out at and the shape of
// its own parentheses, kept in its header so that an unchanged subtree is not measured again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "math/forward.h"

namespace qv {

// Display byte of the header: bits 0-1 parenthesis style, bits 2-3 size level.
constexpr uint8_t DISPLAY_PAREN_STYLE_MASK = 0x03;
constexpr uint8_t DISPLAY_LEVEL_SHIFT = 2;
constexpr uint8_t DISPLAY_LEVEL_MASK = 0x0C;

// Words of an object's layout box.
constexpr size_t BOX_LEFT = 0;
constexpr size_t BOX_TOP = 1;
constexpr size_t BOX_RIGHT = 2;
constexpr size_t BOX_BOTTOM = 3;
constexpr size_t BOX_BASELINE = 4;
constexpr size_t BOX_SECOND = 5;
// A parenthesis is 1/16 of the height of what it encloses plus S / 4 wide.
constexpr int32_t PAREN_HEIGHT_DIVISOR = 16;
// Parentheses at least this wide are drawn as fence glyphs, narrower ones as strokes.
constexpr int32_t TALL_PAREN_WIDTH = 9;

// Auto-collapse acts above 32 S wide or 16 S high.
constexpr int32_t COLLAPSE_WIDTH_SCALES = 32;
constexpr int32_t COLLAPSE_HEIGHT_SCALES = 16;
// Matrix coordinates stay within what X drawing calls take.
constexpr int32_t MAX_LAYOUT_COORD = 16000;

// Height, width and baseline of a laid-out object (M[0], M[5], M[10]).
struct Measure {
    int32_t height = 0;
    int32_t width = 0;
    int32_t baseline = 0;
    [[nodiscard]] int32_t descent() const { return height - baseline; }
};

// Lays obj out at _sizeLevel; the result is in M[0], M[5], M[10] (the width including obj's
// own parentheses) and in obj's header. Null logs "obj" and does nothing.
void SizeObj(MathObj obj);
// Lays obj out from the top at `level` with the nesting depth reset, then narrows it for
// the parentheses its parent gives it.
void ResizeObj(MathObj obj, int32_t level);
void OffsetObj(MathObj obj, int32_t dx, int32_t dy);
// M[15..19] := obj's absolute box and baseline; an empty box (1, 1, -1, -1) when obj or an
// ancestor is not laid out.
void GetObjBox(MathObj obj);
// Height / 16 + S / 4 of the child's box when it is shown in parentheses, else 0.
[[nodiscard]] int32_t ParenWidth(MathObj parent, MathObj child);
// Narrows the child's box by its parentheses on both sides.
void ShrinkForParens(MathObj parent, MathObj child);
[[nodiscard]] int32_t ObjSizeLevel(MathObj obj);
[[nodiscard]] int32_t ObjParenStyle(MathObj obj);

// --- For the per-type size routines --------------------------------------------------------

// The last size routine's result.
[[nodiscard]] Measure LastMeasure();
void SetMeasure(const Measure& m);
// Lays out child `index` of obj (an empty slot measures 0) at `level`, box at the origin.
Measure SizeChildAt(MathObj obj, int32_t index, int32_t level);
// Sums, products, negations, ranges, relations and row vectors: operands side by side with
// the operator text between them, gaps in sixteenths of the font size.
void LayoutOperands(MathObj obj, std::string_view symbol, int32_t before, int32_t after);
// The operator an operand layout shows between operands, with its gaps in sixteenths of the
// font size (empty for a juxtaposed product or a type that shows none).
struct OperatorText {
    std::string_view symbol;
    int32_t before = 0;
    int32_t after = 0;
};
[[nodiscard]] OperatorText OperatorTextOf(MathObj obj);
// Whether the operator is shown before child i of an operand layout of `type`: a negation
// shows it before its operand, a sum none before a negated term.
[[nodiscard]] bool OperatorPrecedes(char type, MathObj child, int32_t i);
// A number, a power of a number or a quotient of numbers, shown after a centred dot.
[[nodiscard]] bool NeedsProductDot(MathObj factor);
// The type's size routine; UnSize for types without one.
void SizeByType(MathObj obj);

} // namespace qv
