/*
 * Looks a rule number up by binary search, so the rows must stay in ascending order of number.
 */
#include "inttable/rule_data.h"

#include <algorithm>

namespace qv {

const IntRuleRow* FindIntRuleRow(int32_t number) {
    const IntRuleRow* end = INT_RULE_ROWS + INT_RULE_ROW_COUNT;
    const IntRuleRow* row =
        std::lower_bound(INT_RULE_ROWS, end, number,
                         [](const IntRuleRow& r, int32_t wanted) { return r.number < wanted; });
    // For a gap, lower_bound yields the next higher row.
    return row != end && row->number == number ? row : nullptr;
}

} // namespace qv
