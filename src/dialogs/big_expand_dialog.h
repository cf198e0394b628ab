#pragma once

// The question asked before an expansion that would make a very large expression.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct BigExpandRecord {
    // The expression about to be expanded, shown in the dialog. Not owned.
    MathObj expr = nullptr;
    // In and out: the "don't ask again" check box.
    int32_t dontAsk = 0;
    // Whether the numeric expansion button is offered.
    bool numericAllowed = false;
};

// Answers of the question.
constexpr int32_t BIG_EXPAND_NO = 0;
constexpr int32_t BIG_EXPAND_YES = 1;
constexpr int32_t BIG_EXPAND_NUMERICALLY = 2;

// The expression is the dialog object for the run (dialog_items.h).
int32_t RunBigExpandDialog(BigExpandRecord& record);

} // namespace qv
