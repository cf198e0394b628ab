#include "display/replace.h"

#include <exception>
#include <utility>

#include "base/error_stack.h"
#include "display/invalidate.h"
#include "display/operator_insert.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// The object an edit of obj is recorded as: a value table's cell editor stands for its whole
// table. What is typed there is written back into the values, or deletes or adds a line, so
// Undo must give back the table as it was (values, their x and the cell edited), not only the
// editor's text.
MathObj RecordedUnit(MathObj obj) {
    MathObj parent = ParentOf(obj);
    if (parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE &&
        IndexInParent(obj) == TABLE_CELL_EDITOR) {
        return parent;
    }
    return obj;
}

// A number typed into a value cell counts at once: the values hold what the table shows, so
// the rows that read the table are computed again from it. An emptied cell is no number yet
// (it would read as 0); it waits for the next key, another cell, or BackSpace taking its line.
// Header fields wait too: their text may be half a range while it is typed.
void WriteBackTypedValue(MathObj editor) {
    MathObj table = ParentOf(editor);
    if (table == nullptr || ObjType(table) != OBJ_VALUE_TABLE ||
        IndexInParent(editor) != TABLE_CELL_EDITOR || TableFields(table).selectedCell < 0 ||
        ObjText(editor).empty()) {
        return;
    }
    TableFields(table).flags |= TABLE_EDIT_PENDING;
    if (TableSyncValue(table)) {
        InvalObj(table);
    }
}

} // namespace

void NoteReplaceTarget(MathObj obj) {
    // A placeholder of a conclusion is split off like any other part: filling it in place
    // would make the conclusion state what it was never derived to.
    // The keys of an apply build its conclusion: they edit it in place.
    if (obj == nullptr || IsRowObj(obj) || _applying) {
        return;
    }
    MathObj row = RowOf(obj);
    if (row == nullptr || ObjType(row) != OBJ_CONCLUSION || ParentOf(row) == nullptr) {
        return;
    }
    // The copy keeps the conclusion's place in the outline; the two rows then trade
    // expressions so that the edited one is no longer derived.
    OwnedObj copy(DupObj(row));
    InsertRowAfter(copy.get(), row);
    MathObj given = copy.release();
    MathObj edited = DetachSubObj(row, 0);
    MathObj unedited = DetachSubObj(given, 0);
    SetSubObj(row, 0, unedited);
    SetSubObj(given, 0, edited);
    FreeSteps(given);
    StatementFields(given).flags &= static_cast<uint8_t>(~STATEMENT_WORKING);
    StatementFields(given).contingencies = nullptr;
    Blk(given).type = OBJ_STATEMENT;
    if (_undoEachStep) {
        UndoSavePropIns(given);
    }
    ClearLaidOutUp(unedited);
    SetNotebookChanged();
}

void UndoNoteReplace(MathObj obj) {
    if (_quietEdit || obj == nullptr) {
        return;
    }
    NoteReplaceTarget(obj);
    MathObj unit = RecordedUnit(obj);
    if (_undoEachStep && ParentOf(unit) != nullptr) {
        UndoSave(ParentOf(unit), IndexInParent(unit));
    }
}

void FinishReplace(MathObj obj) {
    if (!_quietEdit && obj != nullptr) {
        WriteBackTypedValue(obj);
        if (_undoEachStep) {
            // Only the slot's new content is recorded here. A conclusion is split before an
            // edit, never after it: splitting now would give the conclusion the edited
            // expression it was never derived to (a placeholder filled in a conclusion stays
            // in the conclusion).
            // An interruption while saving comes after the change: the change is noted and
            // drawn before the interruption goes on to the caller.
            std::exception_ptr interrupted;
            MathObj unit = RecordedUnit(obj);
            if (ParentOf(unit) != nullptr) {
                try {
                    UndoSave(ParentOf(unit), IndexInParent(unit));
                } catch (const QvError&) {
                    interrupted = std::current_exception();
                }
            }
            NoteObjChanged(obj);
            RedrawObj(obj);
            if (interrupted) {
                std::rethrow_exception(interrupted);
            }
            return;
        }
        NoteObjChanged(obj);
        ClearLaidOutUp(obj);
    }
    xCheckAbort();
}

void ReplaceSelectedBy(MathObj old, MathObj replacement, SelPos position) {
    OwnedObj owned(replacement);
    UndoNoteReplace(old);
    ReplaceInParent(old, owned.release());
    TrimDeadSelection();
    ReselectObj(replacement, position);
    FinishReplace(replacement);
}

void ReplaceSelection(MathObj replacement, const SelRec& entry, MathObj select,
                      SelPos selectPosition) {
    OwnedObj owned(replacement);
    MathObj obj = entry.obj;
    const char type = ObjType(obj);
    if ((type == OBJ_SUM || type == OBJ_PRODUCT) && entry.pos >= 0) {
        UndoNoteReplace(obj);
        const int32_t count = SubObjCount(obj);
        const int32_t start = std::min(entry.start(count), count);
        const int32_t end = std::max(start, std::min(entry.end(count), count));
        if (start == 0 && end == count) {
            ReplaceInParent(obj, owned.release());
        } else {
            DeleteSubObjs(obj, start, end);
            InsertSubObj(obj, start, owned.release());
        }
        TrimDeadSelection();
        ReselectObj(select, selectPosition);
        FinishReplace(replacement);
        return;
    }
    const int32_t side = entry.insertSide();
    if (side != 0) {
        // A new object beside an insertion point becomes a factor next to it.
        SetOperator(OBJ_PRODUCT, false);
        _lastTypedOperator = OBJ_PRODUCT;
        entry.wrapOperator(owned.release(), side > 0, select, selectPosition);
        return;
    }
    UndoNoteReplace(obj);
    ReplaceInParent(obj, owned.release());
    TrimDeadSelection();
    FinishReplace(replacement);
    ReselectObj(select, selectPosition);
}

void RefreshObj(MathObj obj) {
    NoteObjChanged(obj);
    RedrawObj(obj);
}

MathObj InsertNewStatement(MathObj row, bool recordUndo) {
    MathObj placeholder = NewPlaceholderObj();
    OwnedObj statement(NewStatementObj(placeholder));
    InsertRowAfter(statement.get(), row);
    MathObj inserted = statement.release();
    if (recordUndo && _undoEachStep && !_quietEdit) {
        UndoSavePropIns(inserted);
    }
    ReselectObj(placeholder, SEL_WHOLE);
    FinishReplace(placeholder);
    if (_undoEachStep && CurrentNotebook() != nullptr) {
        CurrentNotebook()->invalViews();
    }
    SetNotebookChanged();
    return placeholder;
}

} // namespace qv
