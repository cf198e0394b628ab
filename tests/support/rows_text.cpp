/*
 * Walks the sub-objects directly under the notebook's root in order and ends each row's text with
 * a newline, the last one too, so a notebook without rows gives an empty string.
 */
#include "support/rows_text.h"

#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "support/expr_text.h"

namespace qv::test {

std::string RowsText(Notebook& notebook) {
    std::string text;
    for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
        const MathObj row = GetSubObj(notebook.root, i);
        text += ObjType(row);
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            text += " " + WriteExpr(StatementExpr(row));
        }
        text += "\n";
    }
    return text;
}

} // namespace qv::test
