/*
 * Finds the bounds of outline groups, and of lines made of several rows, by scanning the indent
 * bytes of neighbouring rows, forwards to an exclusive end index or backwards to the row that
 * starts the line.
 */
#include "math/row_groups.h"

#include <cstdint>

#include "base/assert_log.h"
#include "math/store.h"
#include "math/theory.h"

namespace qv {
namespace {

uint8_t RowLevelAt(MathObj parent, int32_t i) {
    return Blk(GetSubObj(parent, i)).indent;
}

bool IsContinuationRow(MathObj row) {
    return Blk(row).indent == ROW_CONTINUES;
}

} // namespace

int32_t RowGroupEnd(MathObj parent, int32_t i) {
    const int32_t count = SubObjCount(parent);
    const uint8_t level = RowLevelAt(parent, i);
    int32_t j = i + 1;
    if (level == ROW_CONTINUES) {
        while (j < count && RowLevelAt(parent, j) == ROW_CONTINUES) {
            ++j;
        }
        return j;
    }
    // The continuation test stands apart from the level comparison, so such rows stay in the group
    // whatever their byte. Levels 0, 1, continuation, 2, 0 with i = 1 stop at j = 4.
    while (j < count && (RowLevelAt(parent, j) == ROW_CONTINUES || RowLevelAt(parent, j) > level)) {
        ++j;
    }
    return j;
}

int32_t NextRowStart(MathObj parent, int32_t i) {
    const int32_t count = SubObjCount(parent);
    int32_t j = i + 1;
    while (j < count && RowLevelAt(parent, j) == ROW_CONTINUES) {
        ++j;
    }
    return j;
}

MathObj StartOfRowProp(MathObj obj) {
    MathObj row = RowOf(obj);
    if (row == nullptr || ParentOf(row) == nullptr) {
        return row;
    }
    MathObj theory = ParentOf(row);
    const int32_t first = FirstProp(theory);
    int32_t i = IndexInParent(row);
    // The bound keeps the scan off children that precede the theory's first row.
    while (i > first && IsContinuationRow(GetSubObj(theory, i))) {
        --i;
    }
    // Still on a continuation only when the theory's first row continues a line.
    QV_CHECK(!IsContinuationRow(GetSubObj(theory, i)), "StartOfRowProp: All inline.");
    return GetSubObj(theory, i);
}

} // namespace qv
