#pragma once

// The question asked when several transformation rules apply to the selection: the results
// are shown four at a time, and the user picks one or pages through them.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

struct TransformAmbiguityRecord {
    // The expression being transformed, shown above the results. Not owned.
    MathObj original = nullptr;
    // The results on offer, in rule order. Not owned.
    std::vector<MathObj> results;
    // The index of the result shown in the first item.
    int32_t scroll = 0;
};

// Results shown at once, one per item.
constexpr int32_t TRANSFORM_ITEMS = 4;
// Answers: 0 cancels, 1 to 4 choose the result of that item, 5 and 6 page on and back.
constexpr int32_t TRANSFORM_CANCEL = 0;
constexpr int32_t TRANSFORM_FORWARD = 5;
constexpr int32_t TRANSFORM_BACKWARD = 6;

// The results are the items' objects (dialog_items.h): a press on box k answers k.
int32_t RunTransformAmbiguityDialog(TransformAmbiguityRecord& record);

} // namespace qv
