#pragma once

// The integral rule rows as compiled from the rule text (tools/intrules.py): every rule
// 1 to 1354 but the empty slots, with its amendments applied, sorted by number.

#include <cstddef>
#include <cstdint>

#include "inttable/rule_reader.h"

namespace qv {

struct IntRuleRow {
    int32_t number = 0;
    RuleNotation notation = RuleNotation::A;
    const char* pattern = nullptr;
    const char* result = nullptr;
};

extern const IntRuleRow INT_RULE_ROWS[];
extern const size_t INT_RULE_ROW_COUNT;

// The row of rule `number`, or null for a number without one.
[[nodiscard]] const IntRuleRow* FindIntRuleRow(int32_t number);

} // namespace qv
