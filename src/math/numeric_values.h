#pragma once

// The numeric values the engine asks for while it simplifies, factors and checks: a trial
// value that may fail, the value of a condition, an integer bound, a definition tested for
// runaway recursion, and whether a value table is in force. The evaluator sits above the
// engine and provides them (SeamDefault<NumericValues>).

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

// How a numeric value comes back as an object.
enum class NumericForm : uint8_t {
    VALUE, // the value as the evaluator builds it (an integer stays an integer)
    EXACT, // turned back into an exact form (fractions, roots, i) where one is found
};

// What is done to the value before it becomes an object.
enum class NumericStep : uint8_t {
    NONE,
    ABS, // its absolute value
};

// A scalar value.
struct NumericScalar {
    double re = 0;
    double im = 0;
    bool complex = false;
};

// Called with each value an iteration runs through: the iteration's variable (not owned) and
// the value as a new object, owned by the caller and disposed after the call.
using RangeVisit = std::function<void(MathObj variable, MathObj value)>;

// The child of a value table row that holds its heading.
constexpr int32_t TABLE_HEADING = 0;

class NumericValues {
public:
    NumericValues() = default;
    virtual ~NumericValues() = default;
    NumericValues(const NumericValues&) = delete;
    NumericValues& operator=(const NumericValues&) = delete;
    NumericValues(NumericValues&&) = delete;
    NumericValues& operator=(NumericValues&&) = delete;

    // The trial evaluations work above any evaluation in progress, without definitions; each
    // reports "no value" (null or nullopt) when evaluating fails, swallowing the error.
    [[nodiscard]] virtual MathObj tryObj(MathObj obj, NumericForm form, NumericStep step) = 0;
    [[nodiscard]] virtual MathObj tryPower(MathObj base, MathObj exponent, NumericForm form) = 0;
    [[nodiscard]] virtual std::optional<NumericScalar> tryScalar(MathObj obj) = 0;
    // As tryScalar, with the notebook's definitions and the values bound while evaluating
    // (an integral's own variable): a definite integral's numeric value.
    [[nodiscard]] virtual std::optional<NumericScalar> tryCalculated(MathObj obj) = 0;
    // Throws 66177 for an undefined value and lets every evaluation error through.
    [[nodiscard]] virtual bool conditionHolds(MathObj condition) = 0;
    // Evaluations that report their errors.
    [[nodiscard]] virtual int32_t integer(MathObj obj) = 0;
    // The integer values of a range's two ends, evaluated with the notebook's definitions.
    [[nodiscard]] virtual std::pair<int32_t, int32_t> integerRange(MathObj start, MathObj end) = 0;
    [[nodiscard]] virtual NumericScalar complex(MathObj obj) = 0;
    // The value of obj as a new object (obj is consumed).
    [[nodiscard]] virtual MathObj toObj(MathObj obj) = 0;
    // False only when the definition recurses without end.
    [[nodiscard]] virtual bool checkDefinition(MathObj obj, char slot) = 0;
    // The values an iteration runs through, each visited with the variable bound to it and
    // unbound after, whatever happens; each visit follows a check for an abort. The integers
    // from `from` to `to` that the variable's declared bounds allow, as reals:
    virtual void visitBoundedIntegers(MathObj variable, int32_t from, int32_t to,
                                      const RangeVisit& visit) = 0;
    // The values of "variable = a : b" by 1. Throws 66170 for another expression.
    virtual void visitRange(MathObj rangeExpr, const RangeVisit& visit) = 0;
    // Whether a value table row is in force, and setting it.
    [[nodiscard]] virtual bool tableInForce(MathObj table) = 0;
    virtual void setTableInForce(MathObj table, bool on) = 0;
};

template <>
struct SeamDefault<NumericValues> {
    static NumericValues& instance();
};

// Integrand evaluations one numeric integration may make before it gives up (undefined): an
// integrand that never meets its tolerance must not run without end. A check that has a
// way round an integration that does not settle lowers it for its scope.
constexpr int64_t DEFAULT_INTEGRAND_EVALUATIONS = 1'000'000;
// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
extern int64_t _integrandEvaluationBudget;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

// The trial evaluations as the engine's own calls.
[[nodiscard]] MathObj TryNumericObj(MathObj obj, NumericForm form,
                                    NumericStep step = NumericStep::NONE);
[[nodiscard]] MathObj TryNumericPower(MathObj base, MathObj exponent, NumericForm form);
[[nodiscard]] std::optional<NumericScalar> TryNumericScalar(MathObj obj);
[[nodiscard]] std::optional<NumericScalar> TryCalculatedScalar(MathObj obj);
[[nodiscard]] bool NumericConditionHolds(MathObj condition);

} // namespace qv
