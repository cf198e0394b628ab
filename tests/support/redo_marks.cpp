/*
 * Compares a notebook's text after Redo with its text after the command, leaving out the marks
 * that Redo itself adds. ConclusionMarks must be read before the undo and redo,
 * RowsReplayNotesChanged after the replay, while its undo entries still stand; both results then
 * go to SavedTextWithoutRedoMarks. Marks are matched by position in the tree walk, so both walks
 * must meet the same conclusions in the same order.
 */
#include "support/redo_marks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "math/conclusions.h"
#include "math/statement.h"
#include "math/store.h"
#include "notebook/undo.h"
#include "support/notebook_files.h"

namespace qv::test {

namespace {

std::vector<MathObj> Conclusions(MathObj root) {
    std::vector<MathObj> rows;
    ForEachObj(root, [&rows](MathObj o) {
        if (ObjType(o) == OBJ_CONCLUSION) {
            rows.push_back(o);
        }
    });
    return rows;
}

bool Contains(const std::vector<MathObj>& rows, MathObj row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// True when a contingency of the conclusion is one of `rows`; a conclusion without a list depends
// on none.
bool NamesOneOf(MathObj conclusion, const std::vector<MathObj>& rows) {
    const ObjHandle* list = ContingListOf(conclusion);
    if (list == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        if (Contains(rows, ContingItem(list, i))) {
            return true;
        }
    }
    return false;
}

// The conclusions the replay's cascade can have marked: newly out of date, and reached from a
// changed row through conclusions newly out of date themselves (the cascade stops at a
// conclusion marked already).
std::vector<MathObj> NewlyMarkedDependents(MathObj root, const std::vector<bool>& marksAfter,
                                           const std::vector<MathObj>& changed) {
    const std::vector<MathObj> all = Conclusions(root);
    std::vector<MathObj> candidates;
    for (size_t i = 0; i < all.size() && i < marksAfter.size(); ++i) {
        // A conclusion already out of date after the command is no candidate, so no chain passes
        // through it.
        if (!marksAfter[i] && IsOutOfDate(all[i])) {
            candidates.push_back(all[i]);
        }
    }
    std::vector<MathObj> reached = changed;
    std::vector<MathObj> marked;
    // Repeats until a pass adds nothing, since a conclusion may stand before the one it names. If
    // c2 precedes c1, c2 names c1 and c1 names a changed row, the first pass finds c1 and the
    // second c2. Each row is added once, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (MathObj row : candidates) {
            if (!Contains(marked, row) && NamesOneOf(row, reached)) {
                marked.push_back(row);
                reached.push_back(row);
                grew = true;
            }
        }
    }
    return marked;
}

} // namespace

std::vector<bool> ConclusionMarks(MathObj root) {
    std::vector<bool> marks;
    for (MathObj row : Conclusions(root)) {
        marks.push_back(IsOutOfDate(row));
    }
    return marks;
}

std::vector<MathObj> RowsReplayNotesChanged() {
    std::vector<MathObj> rows;
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        // The index is checked against the parent's present children before GetSubObj uses it.
        if (e.kind != UndoKind::REPLACED || e.binding || e.parent == nullptr || e.index < 0 ||
            e.index >= SubObjCount(e.parent)) {
            continue;
        }
        MathObj child = GetSubObj(e.parent, e.index);
        // An empty place has no child to start from, so the row is found from the parent.
        MathObj row = RowOf(child != nullptr ? child : e.parent);
        if (row != nullptr && ObjType(row) != OBJ_CONCLUSION && !Contains(rows, row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::string SavedTextWithoutRedoMarks(Notebook& notebook, const std::vector<bool>& marksAfter,
                                      const std::vector<MathObj>& changed) {
    // Chosen once, while the marks are still on: the same list serves to take them off and to put
    // them back, and a second search after the clearing would find none of them.
    const std::vector<MathObj> marked = NewlyMarkedDependents(notebook.root, marksAfter, changed);
    for (MathObj row : marked) {
        StatementFields(row).flags &= static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
    }
    std::string text = SavedRowsText(notebook);
    for (MathObj row : marked) {
        StatementFields(row).flags |= STATEMENT_OUT_OF_DATE;
    }
    return text;
}

} // namespace qv::test
