#include "commands/table_list_command.h"

#include "base/error_codes.h"
#include "display/invalidate.h"
#include "math/error_obj.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/table_list.h"

namespace qv {

void MacListConvertTableToList() {
    const SelRec* list = CurrentSelList();
    // The entry may be the table or any part of it, such as its heading.
    const MathObj table =
        list != nullptr && list[0].obj != nullptr ? GetSelProp(list[0].obj) : nullptr;
    // Anything but a table has no values to list: a row of a placeholder would be no answer.
    if (table == nullptr || ObjType(table) != OBJ_VALUE_TABLE) {
        ThrowErrorObj(TableToListNeedsTableError, list != nullptr ? list[0].obj : nullptr);
    }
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
