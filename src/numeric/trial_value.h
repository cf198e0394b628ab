#pragma once

// An expression's value with the variable bound to a trial point, as the readers of an
// integrand's expression take it: an error at the point tells nothing of the expression, an
// interruption goes on. Every trial counts against the readings' budget and polls for Escape.

#include <cstdint>
#include <optional>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/forward.h"
#include "numeric/calc_stack.h"

namespace qv {

// Trial evaluations so far, all readings together (tests and the sweep read it; the methods'
// own evaluations are _integrandEvaluations).
extern int64_t _trialEvaluations;

// Thrown by a trial once the readings of the integral being computed have taken all the
// evaluations they may: the integral has no value then.
struct ReadingBudgetSpent {};

// Counts one trial against the budget of the readings under way (ReadingBudgetSpent past it)
// and polls for an interruption.
void CountTrial();

// The budget of one integral's readings while it lives. An integral inside the integrand has a
// budget of its own; the trials it makes leave the outer one's as they were.
class ReadingBudget {
public:
    explicit ReadingBudget(int64_t trials);
    ~ReadingBudget();
    ReadingBudget(const ReadingBudget&) = delete;
    ReadingBudget& operator=(const ReadingBudget&) = delete;
    ReadingBudget(ReadingBudget&&) = delete;
    ReadingBudget& operator=(ReadingBudget&&) = delete;

private:
    int64_t saved_ = 0;
    int64_t savedStart_ = 0;
};

// The trials made so far under the innermost reading budget (0 outside one): an integral's
// methods count them as spent, so that a "?" costs no more with the readings than without.
[[nodiscard]] int64_t TrialsMade();

// What read gives; nothing where it raises an error of the program's own (an interruption
// goes on, and so does a spent budget).
template <typename Read>
auto GuardedTrial(Read read) -> decltype(read()) {
    CountTrial();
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
