/*
 * Creates theories and places rows in them, keeping indent levels and line groups consistent as
 * rows come and go. An insertion beside a reference first works out a place (theory, child index,
 * level) and only then touches the tree, so a throw for want of a place leaves the tree unchanged.
 * Grouping runs in the same two stages: the selection is searched for the deepest and outermost
 * theories, then the new sub-theory is inserted, row groups are moved into it and knowledge is
 * rebuilt. The commands reset undo before saving their first step.
 */
#include "math/theory.h"

#include <algorithm>
#include <vector>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/stack_depth.h"
#include "framework/undo_on_throw.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/row_groups.h"
#include "math/selection_record.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/types.h"
#include "math/view_services.h"

namespace qv {
namespace {

// These counts equal ROOT_FIRST_ROW and SUB_THEORY_FIRST_ROW, so rows begin right behind the raw
// slots; change them together, or FirstProp no longer points at the first row.
constexpr int32_t ROOT_RAW_SLOTS = 2;
constexpr int32_t SUB_THEORY_RAW_SLOTS = 1;

// A theory not yet attached to a notebook has none to mark, so rows can be appended to it while it
// is detached.
void MarkNotebookOf(MathObj theory) {
    Notebook* notebook = NotebookOf(theory);
    if (notebook != nullptr) {
        seam<DocumentState>().markChanged(*notebook);
    }
}

struct Place {
    MathObj theory = nullptr;
    int32_t index = 0;
    uint8_t level = 0;
};

// Tries the reference's row, then the first selected entry's row, then the end of the current root
// at level 0. A reference that is given but lies in no row does not fall back to the selection: it
// throws.
Place PlaceAfter(MathObj reference) {
    MathObj row = nullptr;
    if (reference != nullptr) {
        row = RowOf(reference);
    } else if (CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr) {
        row = GetSelProp(CurrentSelList()[0].obj);
    } else if (CurrentTheoryRoot() != nullptr) {
        return Place{CurrentTheoryRoot(), SubObjCount(CurrentTheoryRoot()), 0};
    }
    // A theory without rows takes the new row inside itself: a fresh sub-theory has count 1 <= 1,
    // so the row goes in at index 1. Once it has rows, the new row goes beside the theory in its
    // parent, and a root, having no parent, throws.
    if (row != nullptr && IsTheoryObj(row) && SubObjCount(row) <= FirstProp(row)) {
        return Place{row, FirstProp(row), 0};
    }
    if (row == nullptr || ParentOf(row) == nullptr) {
        xThrowError(oBadEncodingError);
    }
    MathObj theory = ParentOf(row);
    uint8_t level = Blk(row).indent;
    // A continuing row stores a marker in place of a level, so the level comes from the row that
    // starts its line.
    if (level == ROW_CONTINUES) {
        level = Blk(StartOfRowProp(row)).indent;
    }
    return Place{theory, RowGroupEnd(theory, IndexInParent(row)), level};
}

void InsertAt(MathObj row, const Place& place) {
    Blk(row).indent = place.level;
    InsertSubObj(place.theory, place.index, row);
    ClearLaidOutUp(row);
    MarkNotebookOf(place.theory);
}

// Moves row R with its group to the end of sub-theory T, levels counted from R's.
void MoveRowGroupInto(MathObj row, MathObj theory) {
    MathObj parent = ParentOf(row);
    if (parent == nullptr || parent == theory || Encloses(row, theory)) {
        return;
    }
    // The index stays put while rows leave, as each removal brings the next row to it. The count
    // is taken beforehand because the group's end moves too.
    int32_t at = IndexInParent(row);
    const uint8_t base = Blk(row).indent == ROW_CONTINUES ? 0 : Blk(row).indent;
    const int32_t count = RowGroupEnd(parent, at) - at;
    for (int32_t k = 0; k < count; ++k) {
        // T itself may stand in R's group (it went in beside a row of the group selected
        // before R): it stays where it is, or it would become its own ancestor.
        if (GetSubObj(parent, at) == theory) {
            ++at;
            continue;
        }
        // Saved while the row still stands in its parent, before it is detached.
        UndoSavePropDel(GetSubObj(parent, at));
        MathObj moved = DetachSubObj(parent, at);
        DeleteSubObjs(parent, at, at + 1);
        ObjBlock& b = Blk(moved);
        // The first row moved must open a line of its own. With base 2, levels 2, 3, 2 become 0,
        // 1, 0; continuing rows keep their marker, and a level below base is held at 0 so that the
        // unsigned byte cannot wrap.
        if (k == 0 && b.indent == ROW_CONTINUES) {
            b.indent = 0;
        } else if (b.indent != ROW_CONTINUES) {
            b.indent = static_cast<uint8_t>(b.indent >= base ? b.indent - base : 0);
        }
        InsertSubObj(theory, SubObjCount(theory), moved);
    }
    InvalObj(parent);
    InvalObj(theory);
    SetNotebookChanged();
}

struct GroupPlace {
    MathObj reference = nullptr;
    MathObj outermost = nullptr;
};

// The row beside which the new sub-theory goes (in the deepest theory of the selection)
// and the outermost theory involved.
GroupPlace FindGroupPlace() {
    GroupPlace place;
    MathObj deepest = nullptr;
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj row = GetSelProp(CurrentSelList()[i].obj);
        if (row == nullptr) {
            continue;
        }
        MathObj parent = ParentOf(row);
        if (place.reference == nullptr) {
            place = GroupPlace{row, parent};
            deepest = parent;
            continue;
        }
        MathObj deeper = DeeperRelative(parent, deepest);
        if (deeper == nullptr) {
            ThrowErrorObj(IncompatTheoryError, row);
        }
        // Only a strictly deeper theory replaces the reference, which therefore ends as the first
        // selected row of the deepest theory.
        if (deeper == parent && parent != deepest) {
            deepest = parent;
            place.reference = row;
        } else if (parent != deepest) {
            // Here the parent lies above the deepest theory, and it becomes outermost only if it
            // also lies above the present one. With rows selected in T2, then in T1 around it,
            // then in the root, outermost goes T2, T1, root while the reference stays in T2.
            MathObj inner = DeeperRelative(parent, place.outermost);
            if (inner == nullptr) {
                ThrowErrorObj(IncompatTheoryError, row);
            }
            place.outermost = inner == place.outermost ? parent : place.outermost;
        }
    }
    return place;
}

void GroupSelectedRows(MathObj sub) {
    const GroupPlace place = FindGroupPlace();
    if (place.reference == nullptr) {
        DisposeObj(sub);
        return;
    }
    // Collected before anything moves, and once per row even when several selected entries lie in
    // it.
    std::vector<MathObj> rows;
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj row = GetSelProp(CurrentSelList()[i].obj);
        if (row != nullptr && std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rows.push_back(row);
        }
    }
    MathObj parent = ParentOf(place.reference);
    Blk(sub).indent = Blk(place.reference).indent == ROW_CONTINUES
                          ? Blk(StartOfRowProp(place.reference)).indent
                          : Blk(place.reference).indent;
    InsertSubObj(parent, IndexInParent(place.reference), sub);
    UndoSavePropIns(sub);
    for (MathObj row : rows) {
        // A row already moved with the group of an earlier one has T as an ancestor now.
        if (!Encloses(sub, row)) {
            MoveRowGroupInto(row, sub);
        }
    }
    RebuildKnowledge(place.outermost);
}

} // namespace

MathObj NewNotebookRootObj(Notebook* notebook) {
    MathObj root = NewObj(OBJ_NOTEBOOK_ROOT, ROOT_RAW_SLOTS * sizeof(MathObj));
    Blk(root).count = ROOT_RAW_SLOTS;
    SubObjSlots(root)[0] = nullptr;
    // The root's second slot is a raw word: the notebook that owns the tree.
    SubObjSlots(root)[1] = reinterpret_cast<MathObj>(notebook);
    return root;
}

MathObj NewSubTheoryObj() {
    MathObj theory = NewObj(OBJ_SUB_THEORY, SUB_THEORY_RAW_SLOTS * sizeof(MathObj));
    Blk(theory).count = SUB_THEORY_RAW_SLOTS;
    SubObjSlots(theory)[0] = nullptr;
    return theory;
}

int32_t FirstProp(MathObj theory) {
    switch (ObjType(theory)) {
    case OBJ_GRAPH_2D:
        return GRAPH_2D_FIRST_ROW;
    case OBJ_NOTEBOOK_ROOT:
        return ROOT_FIRST_ROW;
    case OBJ_SUB_THEORY:
        return SUB_THEORY_FIRST_ROW;
    case OBJ_GRAPH_3D:
        return GRAPH_3D_FIRST_ROW;
    default:
        QV_CHECK(false, "FirstProp");
        return 0;
    }
}

void AppendRow(MathObj row, MathObj theory) {
    Blk(row).indent = 0;
    InsertSubObj(theory, SubObjCount(theory), row);
    ClearLaidOutUp(row);
    MarkNotebookOf(theory);
}

// Each declaration goes in ahead of those already there. The theory must already belong to a
// notebook.
bool InsertDecl(MathObj row, MathObj theory) {
    QV_CHECK(NotebookOf(theory) != nullptr, "InsertDecl");
    const int32_t first = FirstProp(theory);
    int32_t index = first;
    uint8_t level = 0;
    bool visible = true;
    if (SubObjCount(theory) > first && ObjType(GetSubObj(theory, first)) == OBJ_COMMENT) {
        MathObj comment = GetSubObj(theory, first);
        index = NextRowStart(theory, first);
        level = 1;
        visible = (Blk(comment).flags & OBJ_COLLAPSED) == 0;
    }
    Blk(row).indent = level;
    InsertSubObj(theory, index, row);
    ClearLaidOutUp(row);
    MarkNotebookOf(theory);
    return visible;
}

void InsertRowAfter(MathObj row, MathObj reference) {
    InsertAt(row, PlaceAfter(reference));
}

void InsertRowAfterIndented(MathObj row, MathObj reference) {
    Place place = PlaceAfter(reference);
    // The level stops one short of ROW_CONTINUES, since stepping onto that value would turn the
    // row into a continuation of the line before.
    if (place.level < ROW_CONTINUES - 1) {
        ++place.level;
    }
    InsertAt(row, place);
}

void InsertPageBreakCommand() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    // Read before the selection is cleared, as PlaceAfter could no longer find it there. With
    // nothing selected it is null and the row goes to the end of the current root.
    MathObj reference = CurrentSelList() != nullptr ? CurrentSelList()[0].obj : nullptr;
    UnselectAll();
    MathObj row = NewBlankRowObj();
    InsertRowAfter(row, reference);
    InvalObj(row);
    UndoReset();
    UndoSavePropIns(row);
    RevealSelection();
    SetNotebookChanged();
}

void GroupIntoSubTheory() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    FlushKnowledge();
    MathObj sub = NewSubTheoryObj();
    UndoReset();
    ShowSelection(false);
    if (SelectionCount() > 0) {
        const UndoOnThrow shown([] { ShowSelection(true); });
        try {
            GroupSelectedRows(sub);
        } catch (const QvError&) {
            // Until it is inserted the sub-theory belongs to this function; once it has a parent
            // the tree holds it and it must not be disposed of here.
            if (ParentOf(sub) == nullptr) {
                DisposeObj(sub);
            }
            throw;
        }
    } else {
        InsertRowAfter(sub, nullptr);
        UndoSavePropIns(sub);
        UnselectAll();
        MathObj statement = NewStatementObj(NewPlaceholderObj());
        AppendRow(statement, sub);
        SelectObj(GetSubObj(statement, 0), SEL_WHOLE);
        RebuildKnowledge(CurrentTheoryRoot());
    }
    ShowSelection(true);
    InvalObj(sub);
    RevealSelection();
}

void CheckStackDepth(MathObj obj) {
    if (xStackTooDeep()) {
        ThrowErrorObj(RecursiveDefineError, obj);
    }
}

// Walks up from each side in turn. Equal arguments meet at the first step and give a, so callers
// that need a strict relation compare the two themselves.
MathObj DeeperRelative(MathObj a, MathObj b) {
    if (a == nullptr || b == nullptr) {
        return nullptr;
    }
    for (MathObj o = a; o != nullptr; o = ParentOf(o)) {
        if (o == b) {
            return a;
        }
    }
    for (MathObj o = b; o != nullptr; o = ParentOf(o)) {
        if (o == a) {
            return b;
        }
    }
    return nullptr;
}

} // namespace qv
