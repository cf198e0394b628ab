#pragma once

// An expression's value with the variable bound to a trial point, as the readers of an
// integrand's expression take it: an error at the point tells nothing of the expression, an
// interruption goes on.

#include <optional>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/forward.h"
#include "numeric/calc_stack.h"

namespace qv {

// What read gives; nothing where it raises an error of the program's own (an interruption
// goes on).
template <typename Read>
auto GuardedTrial(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const QvError& e) {
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
        return std::nullopt;
    }
}

// The value of expr with variable bound to x (left bound: UnbindAfterTrial unbinds it).
[[nodiscard]] std::optional<ComplexValue> TrialValue(MathObj expr, MathObj variable, double x);

} // namespace qv
