/*
 * Reshapes comment content that holds paragraph lists, so that such a list can become the
 * content's one item with each paragraph as a row. GatherIntoTable folds loose text and further
 * tables into the first table, and KeepTableRows cuts a table down and turns a single remaining
 * row back into plain text. Items and cells are moved, not copied: they are taken out of their old
 * place before it is replaced. Growing or shrinking a table or string yields a pointer that
 * supersedes the old one, so callers must go on with the returned value.
 */
#include "display/comment_tables.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"

namespace qv {

namespace {

// A new paragraph, set like `model` when it is one, holding items from..to-1 of `source`.
Owned<eDxString> RowOf(eString& source, int32_t from, int32_t to) {
    // Text that is not a paragraph offers no settings to take over, and the new row is then made
    // without a model.
    const auto* model = source.isDxString() ? static_cast<const eDxString*>(&source) : nullptr;
    Owned<eDxString> row = oMake<eDxString>(std::max(to - from, 0), model);
    // Items change owner, and the source keeps its slot count while they are taken, so the indexes
    // stay valid: from 2 to 5 moves slots 2, 3 and 4 into slots 0, 1 and 2.
    for (int32_t i = from; i < to; ++i) {
        row->setSlot(i - from, source.takeSlot(i));
    }
    return row;
}

// Rows of a table whose text holds a table of its own are replaced by that table's rows, with
// the text around it as rows of its own.
eMatrix* FlattenNested(eMatrix* table) {
    // The row count is read afresh each time round, because replacing one row by several lengthens
    // the table.
    for (int32_t r = 0; r < table->rowCount(); ++r) {
        eExpr* cell = table->getCell(r, 0);
        if (cell == nullptr || !cell->isString()) {
            continue;
        }
        int32_t at = -1;
        for (int32_t i = 0; i < cell->slotCount(); ++i) {
            const eExpr* item = cell->getSlot(i);
            // Matrices with more than one column stay in the text as ordinary items. The search
            // stops at the first match; a later one ends up in the row made from the remaining
            // text and is found when that row is visited.
            if (item != nullptr && item->isMatrix() &&
                static_cast<const eMatrix*>(item)->columnCount() == 1) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            continue;
        }
        auto& text = static_cast<eString&>(*cell);
        std::vector<OwnedItem> rows;
        // For a row of items a, b, a two-row table and c, `at` is 2 and four rows result: a with
        // b, the two nested rows, then c. Empty stretches before or after the table give no row.
        if (at > 0) {
            rows.push_back(RowOf(text, 0, at));
        }
        OwnedItem nestedOwned = text.takeSlot(at);
        auto& nested = static_cast<eMatrix&>(*nestedOwned);
        for (int32_t k = 0; k < nested.rowCount(); ++k) {
            rows.push_back(nested.takeCell(k, 0));
        }
        if (at + 1 < text.slotCount()) {
            rows.push_back(RowOf(text, at + 1, text.slotCount()));
        }
        const auto count = static_cast<int32_t>(rows.size());
        // By now the old row's contents have been moved into `rows`, so replacing it loses none of
        // them.
        table = table->replaceRows(r, r + 1, count);
        for (int32_t k = 0; k < count; ++k) {
            table->setCell(r + k, 0, std::move(rows[static_cast<size_t>(k)]));
        }
        // The rows just placed may hold tables themselves: look at them again.
        --r;
    }
    return table;
}

} // namespace

bool IsTableItem(const eExpr* item) {
    return item != nullptr && item->isMatrix() &&
           static_cast<const eMatrix*>(item)->isParagraphList();
}

// Text beside the table, or a second table, makes this false; GatherIntoTable brings such content
// into the single-table form.
bool IsCommentTable(const eExpr* content) {
    return content != nullptr && content->slotCount() == 1 && IsTableItem(content->getSlot(0));
}

// The first table stays as the target and the rest is sorted into rows before and after it. With
// items a, T1, b, T2 the result has the rows a, those of T1, b, then those of T2. The caller must
// continue with the returned string.
eString* GatherIntoTable(eString* content) {
    int32_t first = -1;
    for (int32_t i = 0; i < content->slotCount(); ++i) {
        if (IsTableItem(content->getSlot(i))) {
            // Flattened before any rows are moved, so that rows taken from later tables hold no
            // nested list. The target is fetched again from its slot further down.
            auto* table = static_cast<eMatrix*>(content->getSlot(i));
            (void)FlattenNested(table);
            if (first < 0) {
                first = i;
            }
        }
    }
    // Without a table there is nothing to gather, and a table standing alone already has the
    // wanted form.
    if (first < 0 || content->slotCount() == 1) {
        return content;
    }
    // Runs of text and later tables, in order, each as the rows it gives.
    std::vector<OwnedItem> before;
    std::vector<OwnedItem> after;
    int32_t runStart = -1;
    // Closes the open run of text, if there is one, as a single row. With the first table at slot
    // 3, a run ending at 3 goes before it and one ending at 6 goes after it.
    const auto endRun = [&](int32_t end) {
        if (runStart < 0) {
            return;
        }
        (end <= first ? before : after).push_back(RowOf(*content, runStart, end));
        runStart = -1;
    };
    for (int32_t i = 0; i < content->slotCount(); ++i) {
        if (i == first) {
            endRun(i);
            continue;
        }
        if (IsTableItem(content->getSlot(i))) {
            endRun(i);
            // The emptied table is dropped at the end of this pass, once its rows have moved to
            // `after`.
            OwnedItem later = content->takeSlot(i);
            auto& table = static_cast<eMatrix&>(*later);
            for (int32_t k = 0; k < table.rowCount(); ++k) {
                after.push_back(table.takeCell(k, 0));
            }
            continue;
        }
        if (runStart < 0) {
            runStart = i;
        }
    }
    // Text reaching the end of the content has no table behind it to close its run.
    endRun(content->slotCount());
    auto* table = static_cast<eMatrix*>(content->getSlot(first));
    const int32_t rows = table->rowCount();
    // Rows are added at the end first, while `rows` is still the index of the first new one; the
    // insertion at 0 then shifts them all together.
    table = table->replaceRows(rows, rows, static_cast<int32_t>(after.size()));
    for (size_t k = 0; k < after.size(); ++k) {
        table->setCell(rows + static_cast<int32_t>(k), 0, std::move(after[k]));
    }
    table = table->replaceRows(0, 0, static_cast<int32_t>(before.size()));
    for (size_t k = 0; k < before.size(); ++k) {
        table->setCell(static_cast<int32_t>(k), 0, std::move(before[k]));
    }
    // Everything is in the table now: the text holds only it.
    OwnedItem kept = content->takeSlot(table->index);
    // The table was taken out beforehand, because replacing the whole range discards whatever is
    // still in the slots.
    eString* result = content->replaceRange(0, content->slotCount(), 1);
    result->setSlot(0, std::move(kept));
    return result;
}

eString* KeepTableRows(eString* content, int32_t first, int32_t end) {
    if (!IsCommentTable(content)) {
        return content;
    }
    auto* table = static_cast<eMatrix*>(content->getSlot(0));
    const int32_t rows = table->rowCount();
    // Bounds are forced into the table, `end` first because `first` is limited by it, so at least
    // one row stays. With 4 rows, first 3 and end 2 become 1 and 2, which keeps row 1.
    end = std::clamp(end, 1, rows);
    first = std::clamp(first, 0, end - 1);
    // The tail is cut before the head, as removing leading rows would shift the index `end`. Of 5
    // rows, first 1 and end 3 drop rows 3 and 4, then row 0, leaving two.
    if (end < rows) {
        table = table->replaceRows(end, rows, 0);
    }
    if (first > 0) {
        table = table->replaceRows(0, first, 0);
    }
    if (table->rowCount() != 1) {
        return content;
    }
    // The row is taken out before its table is replaced by n slots, and its items then become
    // direct items of the comment.
    OwnedItem rowOwned = table->takeCell(0, 0);
    if (rowOwned == nullptr || !rowOwned->isString()) {
        return content;
    }
    auto& row = static_cast<eString&>(*rowOwned);
    const int32_t n = row.slotCount();
    eString* result = content->replaceRange(0, 1, n);
    for (int32_t i = 0; i < n; ++i) {
        result->setSlot(i, row.takeSlot(i));
    }
    return result;
}

// Leaves `from` with its first-column cells taken. Only column 0 is moved, so both tables are
// expected to have one column.
eMatrix* AppendTableRows(eMatrix& to, eMatrix& from) {
    const int32_t rows = to.rowCount();
    const int32_t more = from.rowCount();
    eMatrix* grown = to.replaceRows(rows, rows, more);
    for (int32_t k = 0; k < more; ++k) {
        grown->setCell(rows + k, 0, from.takeCell(k, 0));
    }
    return grown;
}

// Empties `text` into the new row, which takes over its paragraph settings if it has any. An `at`
// equal to the row count appends.
eMatrix* InsertTableRow(eMatrix& table, int32_t at, eString& text) {
    eMatrix* grown = table.replaceRows(at, at, 1);
    grown->setCell(at, 0, RowOf(text, 0, text.slotCount()));
    return grown;
}

} // namespace qv
