// Editing cell blocks: typing over a block, deleting rows, columns or cell contents, joining
// a cell onto the one before it, and filling a block with pasted or inserted items.

#include <algorithm>
#include <functional>

#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/text_items.h"

namespace qv {

namespace {

// Edits a matrix through a selection of half-open row and column ranges. A selection over the
// whole matrix acts on the parent string if there is one, a selection over whole rows or columns
// resizes the matrix, and a smaller one changes cells in place. Resizing hands back a matrix
// pointer, which the rest of the operation must use instead of the old one. Carets are set with
// eAddSelection, while insertions report the place they filled in _lastInsertion.
struct Block {
    int32_t rowStart;
    int32_t rowEnd;
    int32_t start;
    int32_t end;
};

bool allRows(const eMatrix& m, const eSelection& r) {
    return r.rowStart <= 0 && r.rowEnd >= m.rowCount();
}

bool allColumns(const eMatrix& m, const eSelection& r) {
    return r.start <= 0 && r.end >= m.columnCount();
}

// The matrix's place in its parent string; null when it stands in none.
eString* parentString(const eMatrix& m) {
    return m.parent != nullptr && m.parent->isString() ? static_cast<eString*>(m.parent) : nullptr;
}

// Every cell of the block gets a copy of `content` and a caret after its items.
void fillBlock(eMatrix& m, const Block& b, const eString& content) {
    for (int32_t i = b.rowStart; i < b.rowEnd; ++i) {
        for (int32_t j = b.start; j < b.end; ++j) {
            OwnedItem copy = eCopyDetached(content);
            eExpr* cell = copy.get();
            m.setCell(i, j, std::move(copy));
            eAddSelection(cell, cell->slotCount(), cell->slotCount(), 0, 1);
        }
    }
}

// Makes room for a block replacing the whole selected rows or columns by `n` new ones.
eMatrix* openBlock(eMatrix& m, const eSelection& r, int32_t rowsIn, int32_t columnsIn, Block& b) {
    // The bounds are clamped because they go straight into the resizing calls. Rows are tested
    // first, so selecting everything keeps the rows and swaps the columns. An empty range inserts:
    // in a 2x3 matrix, all rows with columns 1 to 1 and columnsIn 1 give a 2x4 matrix and b covers
    // its column 1.
    b = {std::clamp(r.rowStart, 0, m.rowCount()), std::clamp(r.rowEnd, 0, m.rowCount()),
         std::clamp(r.start, 0, m.columnCount()), std::clamp(r.end, 0, m.columnCount())};
    if (allRows(m, r)) {
        eMatrix* grown = m.replaceColumns(b.start, b.end, columnsIn);
        b = {0, grown->rowCount(), b.start, b.start + columnsIn};
        return grown;
    }
    if (allColumns(m, r)) {
        eMatrix* grown = m.replaceRows(b.rowStart, b.rowEnd, rowsIn);
        b = {b.rowStart, b.rowStart + rowsIn, 0, grown->columnCount()};
        return grown;
    }
    return &m;
}

} // namespace

bool eCollapseSingleCell(eMatrix& matrix, bool step) {
    if (matrix.rowCount() != 1 || matrix.columnCount() != 1) {
        return false;
    }
    eString* parent = parentString(matrix);
    if (parent == nullptr) {
        return false;
    }
    // The index is read before the cell takes the matrix's place. _lastInsertion is cleared so
    // that a null owner afterwards means insert recorded no place; then no caret is set.
    const int32_t at = matrix.index;
    OwnedItem cell = matrix.takeCell(0, 0);
    _lastInsertion = {};
    parent->insert({parent, at, at + 1, 0, 1}, std::move(cell));
    const eSelection placed = _lastInsertion;
    if (placed.owner != nullptr) {
        const int32_t caret = std::min(placed.start + (step ? 1 : 0), placed.end);
        eAddSelection(placed.owner, caret, caret, 0, 1);
        eRedrawInPlace(*placed.owner);
    }
    return true;
}

namespace {

// A character typed at a block: over the whole matrix it replaces the matrix, at the
// matrix's edge it is typed beside it (`besides`), otherwise every cell of the block takes
// a copy of it.
void typeAtBlock(eMatrix& m, const std::function<Owned<eChar>()>& make,
                 const std::function<void(eString&)>& besides) {
    if (_curSelection == nullptr) {
        return;
    }
    eSelection& r = *_curSelection;
    eString* parent = parentString(m);
    if (allRows(m, r)) {
        // Without a parent string this falls through to openBlock, which turns a 2x3 matrix into
        // 2x1 with the typed item in both cells.
        if (allColumns(m, r) && parent != nullptr) {
            const int32_t at = m.index;
            eString* result = eStringSplice(parent, at, at + 1, make());
            eAddSelection(result, at + 1, at + 1, 0, 1);
            eRedrawInPlace(*result);
            return;
        }
        if (r.start == r.end && (r.start <= 0 || r.start >= m.columnCount()) && parent != nullptr) {
            // A caret at the matrix's edge types beside the matrix.
            const int32_t at = m.index + (r.start <= 0 ? 0 : 1);
            // r refers to the current selection itself, so the parent's own key handler starts
            // from this caret: index at the left edge, index + 1 at the right.
            r = {parent, at, at, 0, 1};
            besides(*parent);
            return;
        }
    }
    Owned<eSimpString> content = eWrapInString(make());
    Block b{};
    eMatrix* result = openBlock(m, r, 1, 1, b);
    fillBlock(*result, b, *content);
    eRedrawInPlace(*result);
}

} // namespace

void eMatrix::keystroke() {
    typeAtBlock(
        *this, [] { return eNewTypedItem(); }, [](eString& parent) { parent.keystroke(); });
}

void eMatrix::asianKeystroke(uint16_t code) {
    typeAtBlock(
        *this, [code]() -> Owned<eChar> { return eNewAsianChar(code); },
        [code](eString& parent) { parent.asianKeystroke(code); });
}

void eMatrix::backspace(int32_t direction) {
    if (_curSelection == nullptr) {
        return;
    }
    eSelection& r = *_curSelection;
    eString* parent = parentString(*this);
    if (direction < 0 && (r.start == r.end || r.rowStart == r.rowEnd)) {
        const bool columnCaret = r.start == r.end;
        // Deleting backwards from a caret widens the selection itself by one line, and the code
        // below treats it as a range: a column caret at 2 becomes columns 1 to 2. If both ranges
        // are empty, the column one is widened.
        int32_t& edge = columnCaret ? r.start : r.rowStart;
        --edge;
        if (edge < 0) {
            if (parent != nullptr) {
                r = {parent, index, index, 0, 1};
                parent->backspace(direction);
            }
            return;
        }
    }
    // Read before the resize. Removing columns leaves the row count alone, and the reverse, so
    // each count still gives the caret's span in the new matrix.
    const int32_t rows = rowCount();
    const int32_t columns = columnCount();
    if (allRows(*this, r) && allColumns(*this, r)) {
        if (parent != nullptr) {
            const int32_t at = index;
            eString* result = parent->replaceRange(at, at + 1, 0);
            eAddSelection(result, at, at, 0, 1);
            eRedrawInPlace(*result);
        }
        return;
    }
    if (allRows(*this, r) || allColumns(*this, r)) {
        const bool byColumns = allRows(*this, r);
        const int32_t from = byColumns ? std::max(r.start, 0) : std::max(r.rowStart, 0);
        eMatrix* m = byColumns ? replaceColumns(from, r.end, 0) : replaceRows(from, r.rowEnd, 0);
        // Deleting column 1 of a 1x2 matrix passes true, which steps the caret past the first item
        // of the surviving cell; deleting column 0 leaves it at the start.
        if (eCollapseSingleCell(*m, from != 0)) {
            return;
        }
        if (byColumns) {
            eAddSelection(m, from, from, 0, rows);
        } else {
            eAddSelection(m, 0, columns, from, from);
        }
        eRedrawInPlace(*m);
        return;
    }
    // A partial block keeps the matrix's shape: each cell is refilled with a placeholder and gets
    // its own caret at 1.
    for (int32_t i = std::max(r.rowStart, 0); i < std::min(r.rowEnd, rows); ++i) {
        for (int32_t j = std::max(r.start, 0); j < std::min(r.end, columns); ++j) {
            Owned<eSimpString> placeholder = eNewPlaceholder(colour, false);
            eExpr* cell = placeholder.get();
            setCell(i, j, std::move(placeholder));
            eAddSelection(cell, 1, 1, 0, 1);
        }
    }
    eRedrawInPlace(*this);
}

// Slots count cells row by row, and the items of `slot` are appended to the cell before it, even
// across a row end. Slot 0 has no such cell, so the current selection is only recorded again.
void eMatrix::dissolve(int32_t slot) {
    if (slot < 1 || slot >= slotCount()) {
        if (_curSelection != nullptr) {
            eAddSelectionRecord(_curSelection);
        }
        return;
    }
    const int32_t columns = columnCount();
    auto* before = static_cast<eString*>(getSlot(slot - 1));
    auto* cell = static_cast<eString*>(getSlot(slot));
    const int32_t join = before->slotCount();
    const int32_t moving = cell->slotCount();
    // Room is opened first, then the items move over one by one: with 3 items before and 2 moving,
    // they fill slots 3 and 4 and the caret goes to 3.
    eString* joined = before->replaceRange(join, join, moving);
    for (int32_t i = 0; i < moving; ++i) {
        joined->setSlot(join + i, cell->takeSlot(i));
    }
    (void)cell->replaceRange(0, moving, 0);
    eMatrix* m = this;
    // A single row loses the emptied column. With several rows only a whole row can go, and only
    // when `slot` is its first cell and the others are empty or null too: in a 3x2 matrix slot 2
    // may remove row 1, slot 3 removes nothing.
    if (rowCount() == 1) {
        m = m->replaceColumns(slot, slot + 1, 0);
    } else if (slot % columns == 0) {
        const int32_t row = slot / columns;
        bool empty = true;
        for (int32_t j = 0; j < columns; ++j) {
            const eExpr* c = m->getCell(row, j);
            empty = empty && (c == nullptr || c->slotCount() == 0);
        }
        if (empty) {
            m = m->replaceRows(row, row + 1, 0);
        }
    }
    // Whatever was removed came after slot - 1, so that number still names the joined cell.
    eExpr* target = m->getSlot(slot - 1);
    if (m->slotCount() == 1 && parentString(*m) != nullptr) {
        eCollapseSingleCell(*m, false);
        // The join point moves with the items into the parent string.
        const eSelection placed = _lastInsertion;
        if (placed.owner != nullptr) {
            eAddSelection(placed.owner, placed.start + join, placed.start + join, 0, 1);
        }
        return;
    }
    eAddSelection(target, join, join, 0, 1);
    eRedrawInPlace(*m);
}

void eMatrix::insert(const eSelection& selection, OwnedItem item) {
    if (item == nullptr) {
        return;
    }
    eString* parent = parentString(*this);
    if (!item->isMatrix()) {
        Owned<eString> content = eAsString(std::move(item));
        if (allRows(*this, selection) && allColumns(*this, selection) && parent != nullptr) {
            _lastInsertion = {};
            parent->insert({parent, index, index + 1, 0, 1}, std::move(content));
            return;
        }
        Block b{};
        eMatrix* m = openBlock(*this, selection, 1, 1, b);
        for (int32_t i = b.rowStart; i < b.rowEnd; ++i) {
            for (int32_t j = b.start; j < b.end; ++j) {
                m->setCell(i, j, eCopyDetached(*content));
            }
        }
        _lastInsertion = {m, b.start, b.end, b.rowStart, b.rowEnd};
        return;
    }
    auto tile = oOwnedCast<eMatrix>(std::move(item));
    if (allRows(*this, selection) && allColumns(*this, selection) && parent != nullptr) {
        _lastInsertion = {};
        parent->insert({parent, index, index + 1, 0, 1}, std::move(tile));
        return;
    }
    Block b{};
    // The block takes the tile's size only in the direction being replaced. In the other the
    // matrix keeps its size and the modulo repeats or cuts the tile: two tile rows over three give
    // 0, 1, 0. A null source cell leaves its target as it was.
    eMatrix* m = openBlock(*this, selection, tile->rowCount(), tile->columnCount(), b);
    for (int32_t i = b.rowStart; i < b.rowEnd; ++i) {
        for (int32_t j = b.start; j < b.end; ++j) {
            const eExpr* source = tile->getCell((i - b.rowStart) % tile->rowCount(),
                                                (j - b.start) % tile->columnCount());
            if (source != nullptr) {
                m->setCell(i, j, eCopyDetached(*source));
            }
        }
    }
    _lastInsertion = {m, b.start, b.end, b.rowStart, b.rowEnd};
}

} // namespace qv
