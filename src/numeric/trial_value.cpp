#include "numeric/trial_value.h"

#include <limits>

#include "base/abort_poll.h"
#include "numeric/calc.h"

namespace qv {

int64_t _trialEvaluations = 0;

namespace {

// The trials the readings under way may still make: no bound outside an integral.
int64_t trialsLeft = std::numeric_limits<int64_t>::max();
// What trialsLeft was when the innermost budget began.
int64_t trialsAtStart = std::numeric_limits<int64_t>::max();

} // namespace

void CountTrial() {
    ++_trialEvaluations;
    if (--trialsLeft < 0) {
        throw ReadingBudgetSpent{};
    }
    xCheckAbort();
}

ReadingBudget::ReadingBudget(int64_t trials)
    : saved_(trialsLeft)
    , savedStart_(trialsAtStart) {
    trialsLeft = trials;
    trialsAtStart = trials;
}

ReadingBudget::~ReadingBudget() {
    trialsLeft = saved_;
    trialsAtStart = savedStart_;
}

int64_t TrialsMade() {
    if (trialsAtStart == std::numeric_limits<int64_t>::max()) {
        return 0;
    }
    return trialsAtStart - trialsLeft;
}

std::optional<ComplexValue> TrialValue(MathObj expr, MathObj variable, double x) {
    return GuardedTrial([&]() -> std::optional<ComplexValue> {
        BindVarReal(variable, x);
        Calc(expr);
        return PopComplex();
    });
}

} // namespace qv
