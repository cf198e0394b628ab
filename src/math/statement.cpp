/*
 * Builds statement rows as a single object block, one child slot followed by the payload, and
 * gives access to both parts.
 */
#include "math/statement.h"

#include "math/store.h"

namespace qv {

MathObj NewStatementObj(MathObj expr) {
    MathObj row = NewObj(OBJ_STATEMENT, sizeof(MathObj) + sizeof(StatementPayload));
    Blk(row).count = 1;
    // Null goes in before SetSubObj runs, so the slot has a defined value whatever NewObj left
    // there.
    SubObjSlots(row)[0] = nullptr;
    (void)MakeObjPayload<StatementPayload>(row);
    SetSubObj(row, 0, expr);
    return row;
}

StatementPayload& StatementFields(MathObj row) {
    return *ObjPayload<StatementPayload>(row);
}

MathObj StatementExpr(MathObj row) {
    return SubObjCount(row) > 0 ? GetSubObj(row, 0) : nullptr;
}

bool IsStatementOrConclusion(MathObj row) {
    return row != nullptr && (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION);
}

} // namespace qv
