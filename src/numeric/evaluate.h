#pragma once

// Numeric evaluation as the rest of the engine uses it: a nesting-safe session for one
// evaluation, and the one "try a numeric value, else keep the symbolic form" step of the
// simplifier. Callers outside the evaluator never touch the calculation stack.

#include <array>
#include <cstdint>
#include <optional>

#include "math/forward.h"
#include "math/numeric_values.h"

namespace qv {

// One evaluation. Inside another evaluation (or when asked to work above the stack) it
// pushes above the entries already there and gives the stack, the parameter frames and the
// definitions switch back as they were, however it ends. The previous error object comes back
// on a normal exit; after an error the innermost object stays the error object.
class CalcSession {
public:
    CalcSession(MathObj obj, bool useDefinitions, bool aboveOuter = false);
    ~CalcSession();
    CalcSession(const CalcSession&) = delete;
    CalcSession& operator=(const CalcSession&) = delete;
    CalcSession(CalcSession&&) = delete;
    CalcSession& operator=(CalcSession&&) = delete;

    // Checks that the evaluation left no entries behind (logs "EndCalc").
    void end() const;

private:
    // The parameter frames of user-function calls (one per pattern letter 'a' to 'p').
    static constexpr size_t SAVED_FRAMES = 26;

    MathObj savedObj_ = nullptr;
    uint8_t* savedTop_ = nullptr;
    std::array<const uint8_t*, SAVED_FRAMES> savedFrames_{};
    bool savedUse_ = true;
    bool nested_ = false;
    int exceptions_ = 0;
};

// Evaluations that report their errors, for callers that need a value or nothing; the
// calculation stack stays the evaluator's own.

[[nodiscard]] double CalcReal(MathObj obj);
[[nodiscard]] int32_t CalcInt(MathObj obj);
// The value of obj as a new object (obj is consumed). What cannot be evaluated stays as it
// is, with its parts evaluated where they can be; an equation is evaluated side by side.
[[nodiscard]] MathObj CalcToObj(MathObj obj);
[[nodiscard]] MathObj CalcAndSimplify(MathObj obj);
// The variable at which evaluating obj fails, or null.
[[nodiscard]] MathObj CalcFailingVar(MathObj obj);
// Tests a definition for runaway recursion: false only for 66169.
[[nodiscard]] bool CalcCheckDefinition(MathObj obj, char slot);

// The trial evaluations below work above any evaluation in progress, without definitions.
// Each reports "no value" (null or nullopt) when evaluating fails, swallowing the error and
// leaving the error object, the stack and the fatal-error flag as they were. Any other
// failure (an interruption by the user) passes through.

// What the engine reaches as TryNumericObj and the others (math/numeric_values.h).
// The value of obj as a new object, or null. obj stays the caller's.
[[nodiscard]] MathObj EvalNumericObj(MathObj obj, NumericForm form, NumericStep step);
// The value of base ^ exponent as a new object, or null. Both stay the caller's.
[[nodiscard]] MathObj EvalNumericPower(MathObj base, MathObj exponent, NumericForm form);
// The value of obj when it is a scalar, or nullopt; with the notebook's definitions and the
// values bound while evaluating (an integral's variable) when useDefinitions is set.
[[nodiscard]] std::optional<NumericScalar> EvalNumericScalar(MathObj obj,
                                                             bool useDefinitions = false);
// Whether a condition holds (nonzero); throws 66177 for an undefined value and lets every
// evaluation error through.
[[nodiscard]] bool EvalConditionHolds(MathObj condition);

} // namespace qv
