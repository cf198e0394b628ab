#pragma once

// The question asked when several transformation rules apply to the selection: the results
// are shown four at a time, and the user picks one or pages through them.

#include <cstdint>

#include "math/questions.h"

namespace qv {

// The results are the items' objects (dialog_items.h): a press on box k answers k.
int32_t RunTransformAmbiguityDialog(TransformAmbiguityRecord& record);

} // namespace qv
