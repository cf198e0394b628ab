#include "notebook/outline.h"

#include <optional>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/undo_on_throw.h"
#include "math/error_obj.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/view_services.h"
#include "notebook/document_views.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/process_services.h"

namespace qv {

uint8_t _collapseMode = 0;
uint8_t _collapseRowsOnly = 0;

namespace {

constexpr uint8_t MAX_ROW_LEVEL = ROW_CONTINUES - 1;

uint8_t LevelAt(MathObj parent, int32_t i) {
    return Blk(GetSubObj(parent, i)).indent;
}

bool IsContinuation(MathObj row) {
    return Blk(row).indent == ROW_CONTINUES;
}

bool IsCollapsed(MathObj obj) {
    return (Blk(obj).flags & OBJ_COLLAPSED) != 0;
}

bool IsLocked(MathObj obj) {
    return (Blk(obj).flags & OBJ_LOCKED_ROW) != 0;
}

void SetCollapsed(MathObj obj, bool on) {
    if (on) {
        Blk(obj).flags |= OBJ_COLLAPSED;
    } else {
        Blk(obj).flags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
    }
}

// A row of a theory, as opposed to the root or a detached row.
bool IsPlacedRow(MathObj obj) {
    return IsRowObj(obj) && ParentOf(obj) != nullptr && IsTheoryObj(ParentOf(obj));
}

bool HasGroup(MathObj row) {
    MathObj parent = ParentOf(row);
    const int32_t i = IndexInParent(row);
    return RowGroupEnd(parent, i) != NextRowStart(parent, i);
}

uint8_t ShiftedLevel(uint8_t level, int32_t delta) {
    const int32_t moved = level + delta;
    if (moved < 0) {
        return 0;
    }
    return static_cast<uint8_t>(moved > MAX_ROW_LEVEL ? MAX_ROW_LEVEL : moved);
}

// Expands the collapsed headers of the groups that hold `row` in its theory; answers the
// farthest locked collapsed header, or null.
MathObj ExposeHeaders(MathObj row) {
    MathObj theory = ParentOf(row);
    MathObj lockedHeader = nullptr;
    MathObj lineStart = StartOfRowProp(row);
    int32_t level = Blk(lineStart).indent;
    for (int32_t j = IndexInParent(lineStart) - 1; j >= FirstProp(theory) && level > 0; --j) {
        MathObj header = GetSubObj(theory, j);
        if (IsContinuation(header) || Blk(header).indent >= level) {
            continue;
        }
        level = Blk(header).indent;
        if (!IsCollapsed(header)) {
            continue;
        }
        if (IsLocked(header)) {
            lockedHeader = header;
        } else {
            SetCollapsed(header, false);
            ClearLaidOutUp(header);
        }
    }
    return lockedHeader;
}

void MoveGroupSlots(MathObj parent, int32_t from, int32_t count, int32_t insertAt,
                    bool continuation, int32_t delta, uint8_t firstLevel) {
    for (int32_t k = 0; k < count; ++k) {
        InsertSubObj(parent, insertAt, nullptr);
    }
    if (from >= insertAt) {
        from += count;
    }
    for (int32_t k = 0; k < count; ++k) {
        MathObj row = DetachSubObj(parent, from + k);
        ObjBlock& b = Blk(row);
        if (continuation) {
            if (b.indent != ROW_CONTINUES) {
                b.indent = ROW_CONTINUES;
                b.flags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
            }
        } else if (b.indent == ROW_CONTINUES) {
            if (k == 0) {
                b.indent = firstLevel;
            }
        } else {
            b.indent = ShiftedLevel(b.indent, delta);
        }
        SetSubObj(parent, insertAt + k, row);
    }
    DeleteSubObjs(parent, from, from + count);
}

// A collapsed sum or product shows one term, whose index its level byte keeps. A selection
// left of it shows the term before, one right of it the term after; answers whether the
// shown term or the selection moved. A shown term that changed slides out of view.
bool MoveShownTerm(SelRec& entry) {
    MathObj obj = entry.obj;
    const char type = ObjType(obj);
    if ((type != OBJ_SUM && type != OBJ_PRODUCT) || !IsCollapsed(obj)) {
        return false;
    }
    const int32_t count = SubObjCount(obj);
    const int32_t shown = Blk(obj).indent;
    const int32_t start = entry.start(count);
    const int32_t end = entry.end(count);
    if (shown >= end) {
        if (shown > 0) {
            Blk(obj).indent = static_cast<uint8_t>(shown - 1);
            entry.pos = (0 << SEL_RANGE_SHIFT) | (shown - 1);
            seam<DocumentViews>().indentSlide(obj, 1);
        } else {
            entry.pos = (1 << SEL_RANGE_SHIFT) | count;
        }
        return true;
    }
    if (start >= shown + 1) {
        if (count == shown + 1) {
            entry.pos = (0 << SEL_RANGE_SHIFT) | shown;
        } else {
            Blk(obj).indent = static_cast<uint8_t>(shown + 1);
            entry.pos = ((shown + 2) << SEL_RANGE_SHIFT) | count;
            seam<DocumentViews>().indentSlide(obj, -1);
        }
        return true;
    }
    return false;
}

} // namespace

int32_t RowVisibleEnd(MathObj parent, int32_t i) {
    const int32_t count = SubObjCount(parent);
    if (i >= count) {
        return count;
    }
    int32_t start = i;
    while (start > FirstProp(parent) && LevelAt(parent, start) == ROW_CONTINUES) {
        --start;
    }
    if (IsCollapsed(GetSubObj(parent, start))) {
        return RowGroupEnd(parent, start);
    }
    return NextRowStart(parent, start);
}

MathObj DocExposeRow(MathObj obj) {
    MathObj row = RowOf(obj);
    for (MathObj o = obj; o != nullptr && o != row; o = ParentOf(o)) {
        if (IsCollapsed(o)) {
            SetCollapsed(o, false);
            ClearLaidOutUp(o);
        }
    }
    MathObj result = obj;
    for (MathObj r = row; r != nullptr && IsPlacedRow(r); r = ParentOf(r)) {
        MathObj locked = ExposeHeaders(r);
        if (locked != nullptr) {
            result = locked;
        }
    }
    InvalObj(obj);
    RevealSelection();
    return result;
}

MathObj ExposeRowAndGroup(MathObj obj) {
    if (IsRowObj(obj) && IsCollapsed(obj) && !IsLocked(obj)) {
        SetCollapsed(obj, false);
        ClearLaidOutUp(obj);
    }
    return ExposeRow(obj);
}

void ExposeAndSelect(MathObj obj) {
    MathObj shown = ExposeRow(obj);
    if (CurrentNotebook() != nullptr) {
        SelectObj(shown, SEL_WHOLE);
    }
}

void CollapseOne(MathObj obj) {
    // Collapsing a large notebook can be interrupted with Escape.
    xCheckAbort();
    if (IsRowObj(obj)) {
        if (!IsPlacedRow(obj) || IsLocked(obj)) {
            return;
        }
        SetCollapsed(obj, HasGroup(obj) && _collapseMode != 0);
        return;
    }
    if (_collapseRowsOnly == 0) {
        SetCollapsed(obj, _collapseMode != 0);
    }
}

void CollapseAll(uint8_t mode) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    // Collapsing changes what the notebook keeps and records none of it: the record of the
    // command before ends, or its Undo would be replayed over rows collapsed since.
    UndoReset();
    _collapseMode = mode;
    _collapseRowsOnly = mode;
    ShowSelection(false);
    const UndoOnThrow shown([] {
        ShowSelection(true);
        SetNotebookChanged();
    });
    try {
        WalkObjTree(CurrentNotebook()->root, CollapseOne, nullptr);
    } catch (const QvError&) {
        // An interrupted walk has changed part of the notebook: show that part as it is.
        InvalNotebook(CurrentNotebook());
        throw;
    }
    InvalNotebook(CurrentNotebook());
    ShowSelection(true);
    RevealSelection();
    SetNotebookChanged();
    if (mode != 0) {
        UnselectAll();
    }
}

bool ToggleCollapseSelected() {
    bool toggled = false;
    UndoReset();
    ShowSelection(false);
    for (int32_t i = 0; CurrentSelList() != nullptr && CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj row = CurrentSelList()[i].obj;
        if (!IsPlacedRow(row) || IsLocked(row)) {
            continue;
        }
        if (!HasGroup(row)) {
            SetCollapsed(row, false);
            continue;
        }
        SetCollapsed(row, !IsCollapsed(row));
        InvalObj(row);
        MathObj theory = ParentOf(row);
        const int32_t next = NextRowStart(theory, IndexInParent(row));
        if (next < SubObjCount(theory)) {
            InvalObj(GetSubObj(theory, next));
        }
        SetNotebookChanged();
        toggled = true;
    }
    ShowSelection(true);
    RevealSelection();
    return toggled;
}

void IndentSelected(uint8_t mode) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    if (SelectionCount() == 0) {
        xThrowError(NoSelectionsToExposeError);
    }
    UndoReset();
    ShowSelection(false);
    _collapseMode = mode;
    _collapseRowsOnly = 0;
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj obj = CurrentSelList()[i].obj;
        if (_collapseMode == 0 && MoveShownTerm(CurrentSelList()[i])) {
            // One step per command; the rest of the pass collapses.
            _collapseMode = 1;
        }
        CollapseOne(obj);
        InvalObj(obj);
        if (IsPlacedRow(obj)) {
            MathObj theory = ParentOf(obj);
            const int32_t next = NextRowStart(theory, IndexInParent(obj));
            if (next < SubObjCount(theory)) {
                InvalObj(GetSubObj(theory, next));
            }
        }
    }
    ShowSelection(true);
    SetNotebookChanged();
    RevealSelection();
}

void MoveRows(MathObj parent, int32_t from, int32_t to, bool afterGroup, bool asChild,
              bool asContinuation) {
    MathObj target = GetSubObj(parent, to);
    if (asChild && !IsLocked(target)) {
        SetCollapsed(target, false);
    }
    int32_t insertAt = to;
    if (afterGroup) {
        insertAt = RowGroupEnd(parent, to);
    } else if (asChild || asContinuation) {
        insertAt = NextRowStart(parent, to);
    }
    const int32_t groupEnd = RowGroupEnd(parent, from);
    if (insertAt > from && insertAt < groupEnd) {
        return;
    }
    int32_t delta = Blk(target).indent - LevelAt(parent, from);
    int32_t firstLevel = Blk(target).indent;
    if (asChild) {
        ++delta;
        ++firstLevel;
    }
    const bool continuation = (asContinuation && !asChild) || delta == ROW_CONTINUES;
    if (continuation) {
        for (int32_t k = from; k < groupEnd; ++k) {
            if (IsLocked(GetSubObj(parent, k))) {
                ThrowErrorObj(CantDoItToLockedPropError, GetSubObj(parent, k));
            }
        }
    }
    // For Undo the move is the group's rows deleted from the last, then inserted in order
    // at their new place; undone in reverse, that puts each row back with its old level.
    const int32_t count = groupEnd - from;
    const bool recording = UndoStarted();
    for (int32_t k = count - 1; k >= 0 && recording; --k) {
        UndoSavePropDel(GetSubObj(parent, from + k));
    }
    MoveGroupSlots(
        parent, from, count, insertAt, continuation, delta,
        ShiftedLevel(static_cast<uint8_t>(firstLevel > MAX_ROW_LEVEL ? MAX_ROW_LEVEL : firstLevel),
                     0));
    const int32_t newStart = insertAt <= from ? insertAt : insertAt - count;
    for (int32_t k = 0; k < count && recording; ++k) {
        UndoSavePropIns(GetSubObj(parent, newStart + k));
    }
    InvalObj(parent);
    SetNotebookChanged();
}

namespace {

// Where an indent or outdent acts: the entry's row, its theory and its index there.
struct RowMoveSite {
    MathObj row = nullptr;
    MathObj theory = nullptr;
    int32_t index = 0;
};

// The opening both indent commands share. Nothing moves for an entry outside any theory or
// for a theory's first row, which is only selected again; otherwise the row's cached layout
// is cleared and its site answered.
std::optional<RowMoveSite> BeginRowMove(const SelRec& entry) {
    MathObj row = GetSelProp(entry.obj);
    if (row == nullptr) {
        return std::nullopt;
    }
    MathObj theory = ParentOf(row);
    const int32_t i = IndexInParent(row);
    if (i <= FirstProp(theory)) {
        SelectObj(entry.obj, entry.pos);
        return std::nullopt;
    }
    ClearLaidOutUp(row);
    return RowMoveSite{row, theory, i};
}

// After an indent or outdent: the entry is selected again and the row redrawn.
void FinishRowMove(const SelRec& entry, MathObj row) {
    SelectObj(entry.obj, entry.pos);
    InvalObj(row);
    SetNotebookChanged();
}

// The nearest row before i, skipping continuation rows, whose level satisfies `accept`.
template <class Accept>
int32_t FindEarlierRow(MathObj theory, int32_t i, Accept accept) {
    for (int32_t j = i - 1; j >= FirstProp(theory); --j) {
        const uint8_t level = LevelAt(theory, j);
        if (level != ROW_CONTINUES && accept(level)) {
            return j;
        }
    }
    return -1;
}

} // namespace

// Not const although the entry's fields are only read: selecting the entry again goes through
// the current selection list, and when the entry is one of that list's own records the call
// rewrites it.
// NOLINTNEXTLINE(readability-make-member-function-const)
void SelRec::indentRow() {
    const std::optional<RowMoveSite> site = BeginRowMove(*this);
    if (!site) {
        return;
    }
    const auto [row, theory, i] = *site;
    if (IsContinuation(row)) {
        // A continuation row is already as deep as a row can go.
        xBeep();
        FinishRowMove(*this, row);
        return;
    }
    MathObj before = StartOfRowProp(GetSubObj(theory, i - 1));
    const int32_t b = Blk(before).indent;
    const int32_t a = Blk(row).indent;
    if (a >= b + 1) {
        MoveRows(theory, i, IndexInParent(before), false, false, /*asContinuation=*/true);
    } else if (a == b) {
        MoveRows(theory, i, IndexInParent(before), false, /*asChild=*/true, false);
    } else {
        const int32_t j = FindEarlierRow(theory, i, [a](uint8_t level) { return level == a + 1; });
        if (j >= 0) {
            MoveRows(theory, i, j, /*afterGroup=*/true, false, false);
            (void)ExposeRow(row);
        }
    }
    FinishRowMove(*this, row);
}

// Not const, for the reason given at indentRow.
// NOLINTNEXTLINE(readability-make-member-function-const)
void SelRec::outdentRow() {
    const std::optional<RowMoveSite> site = BeginRowMove(*this);
    if (!site) {
        return;
    }
    const auto [row, theory, i] = *site;
    if (IsContinuation(row)) {
        MathObj lineStart = StartOfRowProp(row);
        MoveRows(theory, i, IndexInParent(lineStart), false, /*asChild=*/true, false);
    } else if (Blk(row).indent > 0) {
        const int32_t a = Blk(row).indent;
        const int32_t j = FindEarlierRow(theory, i, [a](uint8_t level) { return level < a; });
        if (j >= 0) {
            MoveRows(theory, i, j, /*afterGroup=*/true, false, false);
        }
    } else {
        // A top-level row cannot go further out.
        xBeep();
    }
    FinishRowMove(*this, row);
}

} // namespace qv
