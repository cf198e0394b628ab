#pragma once

// The arrow keys: a caret walks through names and numbers, steps between operands, enters
// and leaves templates, moves a block through a matrix, and where the tree gives no answer
// jumps to the object whose box lies next in the arrow's direction.

#include <cstdint>
#include <optional>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// The arrow's direction: the command word's low two bits.
enum class ArrowDir : uint8_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

struct ArrowTarget {
    MathObj obj = nullptr;
    SelPos pos = SEL_WHOLE;
};

// Characters of a name, number or variable a caret walks through; 0 for other objects.
[[nodiscard]] int32_t TextCaretLength(MathObj obj);
// The first and last caret inside obj, or a place beside a template; none for the rest.
[[nodiscard]] std::optional<ArrowTarget> LeftmostCaret(MathObj obj);
[[nodiscard]] std::optional<ArrowTarget> RightmostCaret(MathObj obj);
// The move to the neighbouring operand (Left and Right only).
[[nodiscard]] std::optional<ArrowTarget> SiblingArrow(MathObj obj, SelPos position, ArrowDir d);
// The move of a block, line or insertion point through a matrix; the result always stays
// within the matrix's rows 0..R and columns 0..C.
[[nodiscard]] std::optional<ArrowTarget> MatrixArrow(MathObj matrix, SelPos position, ArrowDir d);
// Moves the selection entry (obj, position) for one arrow command word; selects and reveals
// the result.
void ArrowKeyCmd(int32_t word, MathObj obj, SelPos position);

} // namespace qv
