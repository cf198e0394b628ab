/*
 * Evaluates expressions on the calculation stack and hands the result back as an object, a plain
 * scalar or a truth value. The three trial evaluations pass a lambda to one helper, which opens a
 * session, runs the lambda and turns an evaluation error into an empty result. Each lambda pushes
 * its operands, works on the top entry and pops the result before the session ends. The condition
 * test opens its own session without that helper, so its errors reach the caller.
 */
#include "numeric/evaluate.h"

#include <cmath>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/error_obj.h"
#include "math/uncalculate.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_stack.h"

namespace qv {
namespace {

// Runs fn on a session above the stack; nullopt when an evaluation error stops it. The error
// object is put back, since the object it names may be gone before anyone reads it.
template <class Fn>
auto TryOnSession(MathObj obj, Fn&& fn, bool useDefinitions = false)
    -> std::optional<decltype(fn())> {
    MathObj errorObj = _calcCurrentObj;
    try {
        const ErrorFrame frame;
        const CalcSession session(obj, useDefinitions, /*aboveOuter=*/true);
        auto result = fn();
        // The result must already be popped here, because this checks for leftover entries.
        session.end();
        return result;
    } catch (const QvError& e) {
        SetErrorObj(errorObj);
        // An interruption is rethrown before the fatal-error flag is cleared, so it still stops
        // the outer work.
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
        return std::nullopt;
    }
}

// The value on top of the stack as an object of the form asked for.
MathObj PopAsObj(NumericForm form) {
    switch (form) {
    case NumericForm::VALUE:
        return PopObject();
    case NumericForm::EXACT:
        if (TopIsScalar() && TopType() == CALC_COMPLEX) {
            const ComplexValue z = PopComplex();
            return UnCalcComplex(z.re, z.im);
        }
        return UnCalcNumber(PopReal(), /*allowTranscendental=*/false);
    }
    return nullptr;
}

} // namespace

MathObj EvalNumericObj(MathObj obj, NumericForm form, NumericStep step) {
    return TryOnSession(obj,
                        [&] {
                            Calc(obj);
                            if (step == NumericStep::ABS) {
                                AbsTop();
                            }
                            return PopAsObj(form);
                        })
        .value_or(nullptr);
}

MathObj EvalNumericPower(MathObj base, MathObj exponent, NumericForm form) {
    return TryOnSession(base,
                        [&] {
                            Calc(base);
                            // The exponent goes above the base; the power then replaces both with
                            // one entry.
                            Calc(exponent);
                            PowerTop();
                            return PopAsObj(form);
                        })
        .value_or(nullptr);
}

std::optional<NumericScalar> EvalNumericScalar(MathObj obj, bool useDefinitions) {
    const auto value = TryOnSession(
        obj,
        [&]() -> std::optional<NumericScalar> {
            Calc(obj);
            // A vector is popped as raw bytes so that no entry remains when the session ends.
            if (!TopIsScalar()) {
                (void)PopBytes();
                return std::nullopt;
            }
            if (TopType() == CALC_COMPLEX) {
                const ComplexValue z = PopComplex();
                return NumericScalar{z.re, z.im, true};
            }
            return NumericScalar{PopReal(), 0, false};
        },
        useDefinitions);
    // Flattens the nested optional: a failed evaluation and a non-scalar value both become
    // nullopt.
    return value.value_or(std::nullopt);
}

bool EvalConditionHolds(MathObj condition) {
    const CalcSession session(condition, /*useDefinitions=*/false, /*aboveOuter=*/true);
    Calc(condition);
    bool holds = false;
    if (TopIsScalar() && TopType() == CALC_INT) {
        holds = PopInt() != 0;
    } else {
        const double x = PopReal();
        // NaN != 0 is true, so without this test an undefined condition would count as holding.
        if (std::isnan(x)) {
            xThrowError(UndefinedValueError);
        }
        holds = x != 0;
    }
    session.end();
    return holds;
}

} // namespace qv
