#include "dispatch/unfilled_row.h"

#include <cstdint>
#include <vector>

#include "base/error_stack.h"
#include "dispatch/key_handlers.h"
#include "display/invalidate.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {

namespace {

// The theory among `root` and the theories below it that holds `row` as one of its rows, or
// null. Only the tree is walked: a row the command lost may be gone, and is never looked at.
MathObj TheoryHolding(MathObj root, MathObj row) {
    std::vector<MathObj> theories{root};
    while (!theories.empty()) {
        MathObj theory = theories.back();
        theories.pop_back();
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            MathObj child = GetSubObj(theory, i);
            if (child == row) {
                return theory;
            }
            if (child != nullptr && IsTheoryObj(child)) {
                theories.push_back(child);
            }
        }
    }
    return nullptr;
}

} // namespace

bool DropUnfilledRow(Notebook* notebook, MathObj row) {
    // The command may have closed the notebook or lost the row already: both are looked for.
    if (!IsOpenNotebook(notebook) || row == nullptr) {
        return false;
    }
    MathObj theory = TheoryHolding(notebook->root, row);
    if (theory == nullptr || ObjType(row) != OBJ_STATEMENT || StatementExpr(row) == nullptr ||
        !IsPlaceholderObj(StatementExpr(row))) {
        return false;
    }
    const int32_t at = IndexInParent(row);
    Notebook* current = CurrentNotebook();
    notebook->makeCurrent();
    // When a question was taken down by another notebook's command, that notebook is current
    // and the undo record is its own: the row goes without touching it.
    if (current == notebook && !_quietEdit && _undoEachStep && !UndoForgetNewRow(row)) {
        UndoSavePropDel(row);
    }
    Unselect(StatementExpr(row));
    Unselect(row);
    DeleteSubObjs(theory, at, at + 1);
    SetNotebookChanged();
    notebook->invalViews();
    InvalObj(theory);
    if (current != nullptr && current != notebook) {
        current->makeCurrent();
    }
    return true;
}

bool KeyIntoNewRow(MathObj placeholder, int32_t key) {
    Notebook* notebook = CurrentNotebook();
    MathObj row = ParentOf(placeholder);
    try {
        KeyObj(SelRec{placeholder, SEL_WHOLE});
    } catch (const QvError&) {
        (void)DropUnfilledRow(notebook, row);
        throw;
    }
    // A file read or a paste types its rows key by key: a row is empty between them.
    if (_readingNotebook || _quietEdit || key == '?') {
        return false;
    }
    return DropUnfilledRow(notebook, row);
}

} // namespace qv
