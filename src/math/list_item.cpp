/*
 * Reads one row of a holder's contingency list by position and throws, rather than answering, when
 * the position is outside the list or the row is a conclusion marked with an error.
 */
#include "math/list_item.h"

#include "base/error_codes.h"
#include "math/conclusions.h"
#include "math/error_obj.h"
#include "math/statement.h"
#include "math/store.h"

namespace qv {

MathObj GetListItem(MathObj holder, int32_t index) {
    const ObjHandle* list = ContingListOf(holder);
    if (list == nullptr || index < 0 || index >= ContingCount(list)) {
        ThrowErrorObj(ReManipSelectionError, holder);
    }
    MathObj row = ContingItem(list, index);
    if (row != nullptr && ObjType(row) == OBJ_CONCLUSION && StatementFields(row).error != 0) {
        ThrowErrorObj(CascadingErrorError, StatementExpr(row));
    }
    return row;
}

} // namespace qv
