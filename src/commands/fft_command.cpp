/*
 * Builds the transform of each selected value table and inserts it after its source. TableFFT
 * copies the selection, clears it and walks the copy, because InsertDerivedTable moves the live
 * selection to each new table's heading. Undo is reset once, before the loop, and
 * InsertDerivedTable then records each insertion.
 */
#include "commands/fft_command.h"

#include "base/error_codes.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "graph/table_edit.h"
#include "math/error_obj.h"
#include "math/selection_hidden.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/fft.h"
#include "numeric/value_table.h"
#include "x11/alert.h"

namespace qv {

void InsertDerivedTable(MathObj table, MathObj source) {
    InsertRowAfterIndented(table, source);
    UndoSavePropIns(table);
    InvalObj(table);
    SelectObj(GetSubObj(table, TABLE_HEADING), SEL_WHOLE);
    RevealSelection();
    SetNotebookChanged();
}

void TableFFT(int32_t sign) {
    if (CurrentSelList() == nullptr) {
        return;
    }
    const SelectionHidden hidden;
    SelList saved{};
    GetSelection(saved);
    UnselectAll();
    UndoReset();
    for (const SelRec& entry : saved) {
        if (entry.obj == nullptr) {
            break;
        }
        MathObj source = GetSelProp(entry.obj);
        if (source == nullptr || ObjType(source) != OBJ_VALUE_TABLE) {
            ThrowErrorObj(BadFFTError, entry.obj);
        }
        // A value still in the cell editor counts.
        TableSync(source);
        bool truncated = false;
        // OwnedObj keeps the new table until release() hands it over for insertion, so an
        // exception before that does not leak it.
        OwnedObj table(TableTransform(source, sign, &truncated));
        if (truncated) {
            (void)xInfoAlert(rid_FFTTruncatedString);
        }
        InsertDerivedTable(table.release(), source);
    }
}

} // namespace qv
