#pragma once

// The question asked when several transformation rules apply to the selection: the results
// are shown four at a time, and the user picks one or pages through them.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

struct TransformAmbiguityRecord {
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

int32_t RunTransformAmbiguityDialog(TransformAmbiguityRecord& record);
// Handlers of the four items: each draws its result centred and chooses it when clicked.
void TransformAmbiguityItem1Handler(int32_t message);
void TransformAmbiguityItem2Handler(int32_t message);
void TransformAmbiguityItem3Handler(int32_t message);
void TransformAmbiguityItem4Handler(int32_t message);

} // namespace qv
