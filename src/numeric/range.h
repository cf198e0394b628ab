#pragma once

// Ranges let a variable run through values: from a start to an end by a step or in a number
// of intervals, or over the integers its declared bounds allow.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Range kinds: how the step value is read.
constexpr int32_t RANGE_EMPTY = 0;
constexpr int32_t RANGE_STEP = 1;
constexpr int32_t RANGE_INTERVALS = 2;
constexpr int32_t RANGE_LOG_STEP = 3;
// Added to a kind: keep the given bounds (10), or round them to integers (20).
constexpr int32_t RANGE_NO_CLAMP = 10;
constexpr int32_t RANGE_ROUNDED = 20;

struct Range {
    // For a range over the elements of a list, the list (owned); null otherwise.
    MathObj list = nullptr;
    // The variable bound to the current value. Not owned.
    MathObj variable = nullptr;
    // True once the variable's value was set here: a variable whose binding cannot be
    // written (no knowledge of it in the current theory) was never bound, and is not unbound.
    bool bound = false;
    int32_t index = 0;
    // The last valid index; -1 for an empty range.
    int32_t lastIndex = -1;
    double start = 0;
    double end = 0;
    double step = 0;
    double current = 0;

    // Throws 66170 when variable is no variable, 66177 for a bound that is not finite,
    // 66178 for a zero step.
    void init(MathObj var, double from, double to, double stepValue, int32_t kind);
    // expression: variable = a : b. Throws 66170 for anything else.
    void initFromExpr(MathObj expression, double stepValue, int32_t kind);
    void setStep(double value, int32_t kind);
    // The integers from low to high that the variable's declared bounds allow, by 1.
    // Throws 66170 when var is no variable.
    void evalBounds(MathObj var, double low, double high);
    // The next index; true while the range is valid.
    bool advance();
    // Computes the value of the current index and binds it.
    void putCurrent();
};

[[nodiscard]] bool RangeIsInvalid(const Range& range);
void RangeFree(Range& range);
// Stores x as the current value of an arithmetic range.
void RangePut(Range& range, double x);
// The variable of "v = a : b", of a list whose first element is a variable, or the only
// free variable of the expression; null otherwise. Not owned.
[[nodiscard]] MathObj RangeVariableOf(MathObj expression);

} // namespace qv
