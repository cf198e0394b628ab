#pragma once

// The selection of math objects: places in the objects of the current notebook, each a
// whole object, an insertion point beside one, a run of children or characters, or a block
// of a matrix. No two entries of a list overlap.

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

// Copies the current selection, terminator included (empty without a current notebook).
void GetSelection(SelList& out);
// True when nothing is selected (or there is no current notebook).
[[nodiscard]] bool SelectionEmpty();
// Replaces the selection by `list` (after UnselectAll).
void SetSelection(const SelList& list);
// Adds (obj, position) unless it overlaps an entry, which is then removed instead.
// Throws 66315 when 250 entries would be passed.
void SelectObj(MathObj obj, SelPos position);
// Adds (obj, position) unless it overlaps an entry; never removes.
void SelectAdd(MathObj obj, SelPos position);
void SelectRange(MathObj obj, int32_t start, int32_t end);
// For its lifetime (one key command run on each entry of a selection, or a file's read), the
// facts learnt about each selected entry (that it is live, its row, its depth below the row)
// are kept until an edit detaches something inside that row. Each entry's edit then checks
// the others without walking up from each of them, which on many deep entries cost entries
// squared times depth per key.
class SelectionFactsScope {
public:
    SelectionFactsScope();
    ~SelectionFactsScope();
    SelectionFactsScope(const SelectionFactsScope&) = delete;
    SelectionFactsScope& operator=(const SelectionFactsScope&) = delete;
    SelectionFactsScope(SelectionFactsScope&&) = delete;
    SelectionFactsScope& operator=(SelectionFactsScope&&) = delete;

private:
    bool outer = false;
};

// The links from the notebook's root down to a live object, from the kept facts where there
// are any.
[[nodiscard]] int32_t LinksFromRoot(MathObj obj);

// Whether obj still lies in the current notebook's tree (an entry whose object an earlier
// step of the same command disposed is dead).
[[nodiscard]] bool IsLiveObj(MathObj obj);
// Cuts the current selection at its first dead entry.
void TrimDeadSelection();
// Selects (obj, position) in place of every entry that overlaps it; the key handlers build
// the new selection with it, where a toggle would drop the object they just made.
void ReselectObj(MathObj obj, SelPos position);
// Removes the first entry whose object is obj or lies inside it (null: the first entry).
void Unselect(MathObj obj);
// Empties the current selection. Draws nothing.
void UnselectAll();
// Number of entries in the current selection.
[[nodiscard]] int32_t SelectionCount();
// The row that holds the entry's object; null (after an assertion) for a detached object.
[[nodiscard]] MathObj GetSelProp(MathObj obj);
// a is b or an ancestor of b, or a row whose outline group holds b's row.
[[nodiscard]] bool ObjOverlaps(MathObj a, MathObj b);

// A new copy of the selected part, or null. Throws 66167 when a manipulation would take a
// factor past one it does not commute with.
[[nodiscard]] MathObj ExtractSelPart(MathObj obj, SelPos position, bool forManipulation);
// Puts `part` in place of the selected part; answers the object that now stands in obj's
// place (the caller stores it in the parent).
[[nodiscard]] MathObj ReplaceSelPart(MathObj obj, SelPos position, MathObj part);
// Whether two factors of a product may change places.
[[nodiscard]] bool FactorsCommute(MathObj a, MathObj b);
// The text of a name or number text cut to its characters [start, end); null when empty
// (obj is then disposed).
[[nodiscard]] MathObj CutTextRange(MathObj obj, SelPos position);

} // namespace qv
