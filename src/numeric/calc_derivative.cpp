#include "numeric/calc_derivative.h"

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/value_class.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_stack.h"

namespace qv {

bool _estimateFromBounds = false;

namespace {

// Sets the estimating flag for a scope and puts the old value back however it ends.
class EstimateScope {
public:
    explicit EstimateScope(bool on)
        : saved_(_estimateFromBounds) {
        _estimateFromBounds = on;
    }
    ~EstimateScope() { _estimateFromBounds = saved_; }
    EstimateScope(const EstimateScope&) = delete;
    EstimateScope& operator=(const EstimateScope&) = delete;
    EstimateScope(EstimateScope&&) = delete;
    EstimateScope& operator=(EstimateScope&&) = delete;

private:
    bool saved_ = false;
};

// The variable's binding as it was, put back on every exit: a variable that had a number
// bound gets it again, one that took its value from a definition is left unbound.
class BindingRestore {
public:
    BindingRestore(MathObj var, double x0)
        : var_(var)
        , wasBound_(HasBoundValue(var))
        , x0_(x0) {}
    ~BindingRestore() {
        try {
            if (wasBound_) {
                BindVarReal(var_, x0_);
            } else {
                UnbindVar(var_);
            }
        } catch (const QvError&) {
            QV_CHECK(false, "UnbindVar");
        }
    }
    BindingRestore(const BindingRestore&) = delete;
    BindingRestore& operator=(const BindingRestore&) = delete;
    BindingRestore(BindingRestore&&) = delete;
    BindingRestore& operator=(BindingRestore&&) = delete;

private:
    MathObj var_ = nullptr;
    bool wasBound_ = false;
    double x0_ = 0;
};

} // namespace

void CalcVarValue(MathObj var) {
    MathObj differential = GetVarDifferential(var);
    if (differential != nullptr) {
        CheckStackDepth(differential);
        Calc(differential);
        return;
    }
    if (!_estimateFromBounds) {
        ThrowErrorObj(VarUndefinedError, var);
    }
    const VarBounds bounds = GetVarBounds(var);
    if (bounds.lower == nullptr || bounds.upper == nullptr) {
        PushReal(DEFAULT_DIFFERENTIAL);
        return;
    }
    // The bounds may themselves need the estimate; they are evaluated without it.
    const EstimateScope plain(false);
    Calc(bounds.upper);
    Calc(bounds.lower);
    NegateTop();
    AddTop();
    PushReal(DEFAULT_DIFFERENTIAL);
    MultiplyTop();
}

void CalcDerivativeValue(MathObj product, int32_t index, MathObj op) {
    MathObj q = SubObjCount(op) > 0 ? GetSubObj(op, 0) : nullptr;
    if (q == nullptr || !IsVarObj(q) || GetClass(q) != CLASS_VARIABLE) {
        ThrowErrorObj(BadPartialDerivError, q != nullptr ? q : op);
    }
    Calc(q);
    const double x0 = PopReal();
    double h = 0;
    {
        const EstimateScope estimate(true);
        CalcVarValue(q);
        h = PopReal();
    }
    const BindingRestore restore(q, x0);
    BindVarReal(q, x0 + 0.5 * h);
    CalcProduct(product, index + 1);
    BindVarReal(q, x0 - 0.5 * h);
    CalcProduct(product, index + 1);
    NegateTop();
    AddTop();
    PushReal(h);
    DivideTop();
}

} // namespace qv
