/*
 * Turns a value table into an equation between its heading and a one-row matrix of its values, and
 * lets a derivation step redo this from its sources. ReTableToList takes the first table among the
 * contingencies, passes it to TableToList and puts the result in the conclusion's first place.
 */
#include "numeric/table_list.h"

#include "base/error_codes.h"
#include "math/conclusions.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "numeric/value_table.h"

namespace qv {

MathObj TableToList(MathObj table) {
    if (table == nullptr || ObjType(table) != OBJ_VALUE_TABLE) {
        return NewPlaceholderObj();
    }
    const int32_t count = TableFields(table).count;
    const bool complex = IsComplexTable(table);
    OwnedObj list(NewMatrixObj(1, count));
    for (int32_t i = 0; i < count; ++i) {
        // Fetched again on each turn, since creating objects may move the block. Complex values
        // lie in pairs: value 2 is entries 4 and 5.
        const double* values = TableValues(table);
        MathObj value =
            complex ? NewComplexObj(values[2 * i], values[2 * i + 1]) : NewRealObj(values[i]);
        SetSubObj(list.get(), i, value);
    }
    return BuildNode(NewEqualObj, OwnCopy(GetSubObj(table, TABLE_HEADING)), OwnNew(list.release()));
}

void ReTableToList(MathObj conclusion, const StepNode& /*step*/) {
    const ObjHandle* sources = ContingListOf(conclusion);
    for (int32_t i = 0; i < ContingCount(sources); ++i) {
        MathObj row = ContingItem(sources, i);
        if (row != nullptr && ObjType(row) == OBJ_VALUE_TABLE) {
            SetSubObj(conclusion, 0, TableToList(row));
            return;
        }
    }
    ThrowErrorObj(ReManipSelectionError, conclusion);
}

} // namespace qv
