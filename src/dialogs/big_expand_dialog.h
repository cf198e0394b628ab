#pragma once

// The question asked before an expansion that would make a very large expression.

#include <cstdint>

#include "math/questions.h"

namespace qv {

// The expression is the dialog object for the run (dialog_items.h).
int32_t RunBigExpandDialog(BigExpandRecord& record);

} // namespace qv
