#include "numeric/newton.h"

#include <utility>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/value_class.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"

namespace qv {
namespace {

// The pattern letter that stands for the unknown while the derivative is taken and the
// steps are made: a letter of the variable class, so that it is not taken as a constant.
constexpr char STAND_IN_LETTER = 'x';

// Set while Newton's method runs: the derivative it takes must not start it again.
bool newtonRunning = false;

class NewtonGuard {
public:
    NewtonGuard() { newtonRunning = true; }
    ~NewtonGuard() { newtonRunning = false; }
    NewtonGuard(const NewtonGuard&) = delete;
    NewtonGuard& operator=(const NewtonGuard&) = delete;
    NewtonGuard(NewtonGuard&&) = delete;
    NewtonGuard& operator=(NewtonGuard&&) = delete;
};

// obj with the unknown replaced by the number v.
MathObj At(MathObj obj, MathObj unknown, double v) {
    const OwnedObj value(NewRealObj(v));
    return ReplaceAllObj(DupObj(obj), unknown, value.get());
}

} // namespace

void CalcNewtonRoot(MathObj call) {
    if (newtonRunning) {
        PushReal(1.0);
        return;
    }
    const NewtonGuard guard;
    MathObj list = Unparen(Child(call, 1));
    if (list == nullptr || ObjType(list) != OBJ_MATRIX || SubObjCount(list) != 3 ||
        GetSubObj(list, 0) == nullptr || GetSubObj(list, 1) == nullptr ||
        GetSubObj(list, 2) == nullptr) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    MathObj f = GetSubObj(list, 0);
    const OwnedObj copy(DupObj(f));
    OwnedObj unknown(FindVarOfClass(copy.get(), nullptr, nullptr, 0, false));
    OwnedObj evaluated;
    {
        // A definition of the unknown in force would turn the expression into a number
        // (its derivative 0), and the steps would divide by it: the iteration runs on its
        // own trial values instead.
        const HeldUnknown held(unknown.get());
        evaluated.reset(CalcToObj(DupObj(f)));
    }
    if (unknown == nullptr) {
        evaluated.reset(CalcToObj(evaluated.release()));
        MathObj failing = CalcFailingVar(evaluated.get());
        if (failing == nullptr) {
            ThrowErrorObj(CantEvalFunctionError, call);
        }
        unknown.reset(DupObj(failing));
    }
    // The unknown is a variable of class 2, so the derivative is taken with respect to it
    // (a name declared nowhere would count as a constant).
    if (!IsVarObj(unknown.get()) || GetClass(unknown.get()) != CLASS_VARIABLE) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    // The derivative is taken with respect to a stand-in that no knowledge covers: the
    // unknown itself, given a definition, would count as a constant.
    const OwnedObj standIn(NewWildcardObj(STAND_IN_LETTER));
    const OwnedObj g(ReplaceAllObj(evaluated.release(), unknown.get(), standIn.get()));
    OwnedObj op(NewDerivOpObj(DupObj(standIn.get()), DERIV_KIND_D_OVER_DX));
    MathObj request = BuildNode(NewProductObj, std::move(op), OwnCopy(g.get()));
    const OwnedObj slope(Simplify(Simplify(DerivativeObj(request))));

    OwnedObj x(CalcToObj(DupObj(GetSubObj(list, 1))));
    const int32_t steps = CalcInt(GetSubObj(list, 2));
    for (int32_t k = 0; k < steps; ++k) {
        const double v = CalcReal(x.get());
        OwnedObj value(At(g.get(), standIn.get(), v));
        OwnedObj rate(At(slope.get(), standIn.get(), v));
        MathObj ratio = NewQuotientObj(value.release(), rate.release());
        x.reset(NewDiffObj(NewRealObj(v), ratio));
    }
    PushReal(CalcReal(x.get()));
}

} // namespace qv
