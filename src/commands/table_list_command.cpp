#include "commands/table_list_command.h"

#include "display/invalidate.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/table_list.h"

namespace qv {

void MacListConvertTableToList() {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return;
    }
    // The entry may be the table or any part of it, such as its heading.
    MathObj table = GetSelProp(CurrentSelList()[0].obj);
    OwnedObj expr(TableToList(table));
    MathObj row = NewStatementObj(expr.release());
    InsertRowAfter(row, table);
    RedrawObj(row);
    UndoReset();
    UndoSavePropIns(row);
    RevealSelection();
    SetNotebookChanged();
}

} // namespace qv
