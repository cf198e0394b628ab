/*
 * Stores a grid of cells as one row-major run of slots and does the structural edits on it. Row
 * and column changes go through replaceBlock, which moves the surviving cells into a fresh matrix
 * from sameKind and swaps that into the tree, while extractBlock copies cells and leaves the
 * source alone. The derived classes supply sameKind and so decide which settings a new matrix
 * inherits. Callers must go on with the pointer a replacement returns, since the old matrix has
 * given its cells away. Selections here are half-open ranges of columns and rows.
 */
#include "editor/matrix.h"

#include <algorithm>

#include "editor/text_items.h"

namespace qv {

// Both counts are raised to at least 1 before the slots are made, so a request for 0 by 5 gives
// one row of five cells.
eMatrix::eMatrix(int32_t rowCount, int32_t columnCount)
    : eExpr(std::max(rowCount, 1) * std::max(columnCount, 1))
    , columns(std::max(columnCount, 1))
    , rows(std::max(rowCount, 1)) {
}

eMatrix::eMatrix(Cloning /*tag*/, const eMatrix& source)
    : eExpr(source, source.slotCount())
    , columns(source.columns)
    , rows(source.rows) {
}

// The end is the caret position just after the matrix in its parent. A matrix without a parent has
// no such place and uses the base behaviour.
void eMatrix::getEndSelection(eSelection& out) const {
    if (parent == nullptr) {
        eExpr::getEndSelection(out);
        return;
    }
    out = {parent, index + 1, index + 1, 0, 0};
}

// The first pair is the column range and the second the row range, the same order in which
// extractBlock reads them.
void eMatrix::getWholeSelection(eSelection& out) const {
    out = {const_cast<eMatrix*>(this), 0, columns, 0, rows};
}

// In a matrix with three columns, row 1, column 2 is slot 5. The column check matters even when
// the slot would exist: column 3 of row 0 would otherwise return the first cell of row 1. Null
// means either an empty cell or a position outside the grid.
eExpr* eMatrix::getCell(int32_t row, int32_t column) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) {
        return nullptr;
    }
    return getSlot(row * columns + column);
}

OwnedItem eMatrix::takeCell(int32_t row, int32_t column) {
    if (row < 0 || row >= rows || column < 0 || column >= columns) {
        return nullptr;
    }
    return takeSlot(row * columns + column);
}

// The item is taken over in either case; outside the grid it is destroyed on return.
void eMatrix::setCell(int32_t row, int32_t column, OwnedItem item) {
    if (row < 0 || row >= rows || column < 0 || column >= columns) {
        return;
    }
    setSlot(row * columns + column, std::move(item));
}

eMatrix* eMatrix::replaceBlock(int32_t newRows, int32_t newColumns, bool byRows, int32_t first,
                               int32_t end, int32_t n) {
    Owned<eMatrix> owned = sameKind(newRows, newColumns);
    eMatrix* result = owned.get();
    // Old index along the replaced direction -> new index, or -1 for a removed one.
    const auto moved = [&](int32_t i) {
        // With first 1, end 3 and n 1 in five rows, row 0 stays, rows 1 and 2 give -1, and rows 3
        // and 4 become 2 and 3, which leaves row 1 empty for the new content.
        return i < first ? i : (i >= end ? i - end + first + n : -1);
    };
    for (int32_t cellIndex = 0; cellIndex < rows * columns; ++cellIndex) {
        const int32_t r = cellIndex / columns;
        const int32_t c = cellIndex % columns;
        const int32_t to = moved(byRows ? r : c);
        if (to < 0) {
            continue;
        }
        // Cells are moved, not copied, so pointers to them stay good. Removed cells are skipped
        // above and remain with the old matrix.
        OwnedItem cell = releaseSlot(cellIndex);
        // Moved rows keep no links to strings outside themselves.
        if (byRows && cell != nullptr) {
            cell->unlinkOutside(cell.get(), /*invalidateCut=*/true);
        }
        result->setCell(byRows ? to : r, byRows ? c : to, std::move(cell));
    }
    // A matrix without a parent cannot be swapped for another, so it takes over the new slots and
    // dimensions itself and the caller gets the same object back.
    if (parent == nullptr) {
        adoptSlots(*result);
        rows = newRows;
        columns = newColumns;
        return this;
    }
    // The raw pointer was taken earlier because owned is empty after the move. Nothing of this
    // matrix is used after the call, as it no longer has its place in the tree.
    replaceBy(std::move(owned));
    return result;
}

eMatrix* eMatrix::replaceRows(int32_t first, int32_t end, int32_t n) {
    // Clamping first before end keeps the second range valid. Equal bounds make a pure insertion:
    // 3, 3 and 1 in a matrix of three rows append a row.
    first = std::clamp(first, 0, rows);
    end = std::clamp(end, first, rows);
    return replaceBlock(rows - (end - first) + std::max(n, 0), columns, /*byRows=*/true, first, end,
                        std::max(n, 0));
}

// Works like replaceRows along the other direction, except that the moved cells keep their string
// links.
eMatrix* eMatrix::replaceColumns(int32_t first, int32_t end, int32_t n) {
    first = std::clamp(first, 0, columns);
    end = std::clamp(end, first, columns);
    return replaceBlock(rows, columns - (end - first) + std::max(n, 0), /*byRows=*/false, first,
                        end, std::max(n, 0));
}

// Selection bounds are limited to the grid, and an end before its start collapses onto it, so
// columns 3 to 1 give null like any empty block. Copied cells are renumbered from zero, and empty
// ones stay empty.
OwnedItem eMatrix::extractBlock(const eSelection& selection) const {
    const int32_t c0 = std::clamp(selection.start, 0, columns);
    const int32_t c1 = std::clamp(selection.end, c0, columns);
    const int32_t r0 = std::clamp(selection.rowStart, 0, rows);
    const int32_t r1 = std::clamp(selection.rowEnd, r0, rows);
    if (c0 == c1 || r0 == r1) {
        return nullptr;
    }
    Owned<eMatrix> result = sameKind(r1 - r0, c1 - c0);
    for (int32_t r = r0; r < r1; ++r) {
        for (int32_t c = c0; c < c1; ++c) {
            if (const eExpr* cell = getCell(r, c)) {
                result->setCell(r - r0, c - c0, cell->copy());
            }
        }
    }
    return result;
}

eSimpMatrix::eSimpMatrix(int32_t rowCount, int32_t columnCount)
    : eMatrix(rowCount, columnCount) {
}
eSimpMatrix::eSimpMatrix(Cloning /*tag*/, const eSimpMatrix& source)
    : eMatrix(Cloning::FIELDS, source) {
}
OwnedItem eSimpMatrix::cloneEmpty() const {
    return oMake<eSimpMatrix>(Cloning::FIELDS, *this);
}
// Colour is the one setting a plain matrix hands on; the cells start empty.
Owned<eMatrix> eSimpMatrix::sameKind(int32_t rowCount, int32_t columnCount) const {
    auto m = oMake<eSimpMatrix>(rowCount, columnCount);
    m->colour = colour;
    return m;
}
OwnedItem eSimpMatrix::extract(const eSelection& selection) const {
    return extractBlock(selection);
}

// The model is optional and gives its settings, not its cells. Rule words are copied unchanged
// even when the new dimensions differ, and the boundary positions are left out because layout
// writes them.
eDxMatrix::eDxMatrix(int32_t rowCount, int32_t columnCount, const eDxMatrix* model)
    : eMatrix(rowCount, columnCount) {
    if (model != nullptr) {
        verticalAlignment = model->verticalAlignment;
        horizontalAlignment = model->horizontalAlignment;
        ownRowHeights = model->ownRowHeights;
        ownColumnWidths = model->ownColumnWidths;
        tight = model->tight;
        horizontalRules = model->horizontalRules;
        verticalRules = model->verticalRules;
        colour = model->colour;
    }
}
eDxMatrix::eDxMatrix(Cloning /*tag*/, const eDxMatrix& source)
    : eMatrix(Cloning::FIELDS, source)
    , verticalAlignment(source.verticalAlignment)
    , horizontalAlignment(source.horizontalAlignment)
    , ownRowHeights(source.ownRowHeights)
    , ownColumnWidths(source.ownColumnWidths)
    , tight(source.tight)
    , horizontalRules(source.horizontalRules)
    , verticalRules(source.verticalRules) {
}
OwnedItem eDxMatrix::cloneEmpty() const {
    return oMake<eDxMatrix>(Cloning::FIELDS, *this);
}
Owned<eMatrix> eDxMatrix::sameKind(int32_t rowCount, int32_t columnCount) const {
    return oMake<eDxMatrix>(rowCount, columnCount, this);
}
OwnedItem eDxMatrix::extract(const eSelection& selection) const {
    return extractBlock(selection);
}

Owned<eSimpMatrix> eNewPlaceholderMatrix(int32_t rowCount, int32_t columnCount) {
    auto m = oMake<eSimpMatrix>(rowCount, columnCount);
    // The loops use the matrix's own counts instead of the arguments, so a request for 0 by 0
    // still fills the single cell that the constructor made.
    for (int32_t r = 0; r < m->rowCount(); ++r) {
        for (int32_t c = 0; c < m->columnCount(); ++c) {
            m->setCell(r, c, eNewPlaceholder(0, /*caretStyle=*/true));
        }
    }
    return m;
}

} // namespace qv
