#pragma once

// A selection entry: a place in a math object, a whole object, an insertion point beside one,
// a run of children or characters, or a block of a matrix. The engine reads and builds these
// records as plain data; the document keeps the current list of them.

#include <array>
#include <cstdint>

#include "math/forward.h"

namespace qv {

using SelPos = int32_t;

constexpr SelPos SEL_WHOLE = -1;
constexpr SelPos SEL_WHOLE_2 = -2;
constexpr SelPos SEL_BEFORE = -3;
constexpr SelPos SEL_AFTER = -4;

// The notebook's list has room for this many records, the last one the terminator.
constexpr int32_t SEL_LIST_SIZE = 251;
constexpr int32_t MAX_SELECTIONS = SEL_LIST_SIZE - 1;

constexpr int32_t SEL_RANGE_SHIFT = 16;
// A range end keeps 15 bits; bit 15 stays clear so a range never looks negative.
constexpr int32_t SEL_RANGE_END_MASK = 0x7FFF;
// Name and number texts cut their range with both 16-bit halves.
constexpr int32_t SEL_TEXT_END_MASK = 0xFFFF;
constexpr int32_t SEL_BLOCK_BYTE = 0xFF;
constexpr int32_t SEL_BLOCK_ROW_START_SHIFT = 24;
constexpr int32_t SEL_BLOCK_COL_START_SHIFT = 16;
constexpr int32_t SEL_BLOCK_ROW_END_SHIFT = 8;

// A block of a matrix, as unpacked from a position.
struct SelBlock {
    int32_t colStart = 0;
    int32_t rowStart = 0;
    int32_t colEnd = 0;
    int32_t rowEnd = 0;

    [[nodiscard]] constexpr SelPos pack() const {
        const auto byte = [](int32_t v) {
            return static_cast<uint32_t>(v) & SEL_BLOCK_BYTE;
        };
        return static_cast<SelPos>((byte(rowStart) << SEL_BLOCK_ROW_START_SHIFT) |
                                   (byte(colStart) << SEL_BLOCK_COL_START_SHIFT) |
                                   (byte(rowEnd) << SEL_BLOCK_ROW_END_SHIFT) | byte(colEnd));
    }
};

// A whole object (either code), and an insertion point beside one.
[[nodiscard]] constexpr bool IsWholeSel(SelPos position) {
    return position == SEL_WHOLE || position == SEL_WHOLE_2;
}
[[nodiscard]] constexpr bool IsInsertionSel(SelPos position) {
    return position == SEL_BEFORE || position == SEL_AFTER;
}

// The position of a run of children or characters [start, end).
constexpr SelPos SelRangePos(int32_t start, int32_t end) {
    return (start << SEL_RANGE_SHIFT) | end;
}

struct SelRec {
    MathObj obj = nullptr;
    SelPos pos = SEL_WHOLE;

    void set(MathObj object, SelPos position) {
        obj = object;
        pos = position;
    }
    void setRange(MathObj object, int32_t start, int32_t end) {
        set(object, SelRangePos(start, end));
    }
    void setBlock(MathObj object, int32_t rowStart, int32_t colStart, int32_t rowEnd,
                  int32_t colEnd);
    // The run of children (of `count`) the entry covers: [start, end).
    [[nodiscard]] int32_t start(int32_t count) const;
    [[nodiscard]] int32_t end(int32_t count) const;

    // The editing and selection commands below work on the document and its views: they are
    // defined by the layers that hold them (outline, key editing, selection commands).
    // The indent commands of the key handlers, on the entry's row.
    void indentRow();
    void outdentRow();

    // Structural editing by keys (the key word is _curKey).
    // Grows the tree around the entry for an operator key.
    void insertOperator() const;
    // Where a new operand goes: 0 in place of the selection, -1 before it, 1 after it.
    [[nodiscard]] int32_t insertSide() const;
    // Puts the current operator, with `operand` (owned, may be null), at the level its
    // precedence gives above the entry; then selects `select` (null: the new operator's
    // object) with `selectPosition`.
    void wrapOperator(MathObj operand, bool after, MathObj select, SelPos selectPosition) const;
    // A second operator key typed on the placeholder the first one made; true when consumed.
    [[nodiscard]] bool combineRelation(int32_t key) const;
    // A closing bracket: selects the position after the enclosing term.
    void selectAfterTerm() const;

    // Text editing inside names and numbers.
    void typeIntoText() const;
    void splitNameAtCaret() const;
    // A placeholder deleted with a delete key.
    void deleteBackward() const;

    // Selection commands.
    void selectIn(bool firstOnly) const;
    void selectOut() const;
    void selectRelation() const;
};

using SelList = std::array<SelRec, SEL_LIST_SIZE>;

// Stores the terminator in the first entry (nothing for null).
void ClearSelList(SelRec* list);
// The block a position covers in a matrix.
[[nodiscard]] SelBlock UnpackSelBlock(MathObj matrix, SelPos position);

// The row that holds the entry's object; null (after an assertion) for a detached object.
[[nodiscard]] MathObj GetSelProp(MathObj obj);

} // namespace qv
