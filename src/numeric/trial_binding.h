#pragma once

// Leaves a variable unbound however a trial that binds it ends: the integrand is probed at
// chosen points, each bound in turn, and an error or an early return must not leave the last
// point bound.

#include "base/error_stack.h"
#include "math/forward.h"
#include "numeric/calc.h"

namespace qv {

class UnbindAfterTrial {
public:
    explicit UnbindAfterTrial(MathObj variable)
        : variable_(variable) {}
    ~UnbindAfterTrial() {
        try {
            UnbindVar(variable_);
        } catch (const QvError&) {
            // Nothing to undo: the binding was never made.
        }
    }
    UnbindAfterTrial(const UnbindAfterTrial&) = delete;
    UnbindAfterTrial& operator=(const UnbindAfterTrial&) = delete;
    UnbindAfterTrial(UnbindAfterTrial&&) = delete;
    UnbindAfterTrial& operator=(UnbindAfterTrial&&) = delete;

private:
    MathObj variable_ = nullptr;
};

} // namespace qv
