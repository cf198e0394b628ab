#include "numeric/func_call.h"

#include <cmath>
#include <limits>

#include "app/error_codes.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/store.h"
#include "math/symbols.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_functions.h"

namespace qv {

namespace {

constexpr int32_t SPECIAL_GROUP_MASK = 0xFC0;
constexpr int32_t SPECIAL_GROUP = 0x80;

// log to the base of the subscript: the argument's logarithm over the base's.
void CalcLogWithBase(MathObj base, MathObj argument) {
    Calc(argument);
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        const Complex z = PopComplex();
        Calc(base);
        const Complex b = PopComplex();
        PushComplex(ComplexDiv(ComplexLog(z), ComplexLog(b)));
        return;
    }
    const double x = PopReal();
    if (x == 0) {
        PushReal(-std::numeric_limits<double>::infinity());
        return;
    }
    if (x < 0 || std::isnan(x)) {
        PushReal(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    Calc(base);
    PushReal(std::log(x) / std::log(PopReal()));
}

void CalcElementary(int32_t code, MathObj argument) {
    Calc(argument);
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        PushComplex(ComplexFunc(code, PopComplex()));
        return;
    }
    const double x = PopReal();
    const double y = RealFunc(code, x);
    if (std::isnan(y) && !std::isnan(x)) {
        // Outside the real domain the complex function may still have a value.
        PushComplex(ComplexFunc(code, {x, 0}));
        return;
    }
    PushReal(y);
}

} // namespace

void CalcFuncCall(MathObj call) {
    MathObj function = SubObjCount(call) > 0 ? GetSubObj(call, 0) : nullptr;
    MathObj argument = SubObjCount(call) > 1 ? GetSubObj(call, 1) : nullptr;
    if (function == nullptr || argument == nullptr) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    BindNumberOrName(function);
    const int32_t code = SymbolCodeOf(function);
    if (code == 0) {
        if (ObjType(function) == OBJ_SUBSCRIPT && SubObjCount(function) == 2 &&
            GetSubObj(function, 0) != nullptr && GetSubObj(function, 1) != nullptr) {
            BindNumberOrName(GetSubObj(function, 0));
            const int32_t baseCode = SymbolCodeOf(GetSubObj(function, 0));
            if (baseCode == LOG10_CODE || baseCode == LN_CODE) {
                CalcLogWithBase(GetSubObj(function, 1), argument);
                return;
            }
        }
        // User functions and value tables are applied by their own code, which this build
        // does not have yet.
        ThrowErrorObj(ObjType(function) == OBJ_NAME ? UndeclNameError : CantEvalFunctionError,
                      call);
    }
    if ((code & SPECIAL_GROUP_MASK) == SPECIAL_GROUP) {
        if (code == APPEND_LIST_CODE) {
            ThrowErrorObj(CantEvalFunctionError, call);
        }
        CalcSpecialFunc(call, code);
        return;
    }
    CalcElementary(code, argument);
}

} // namespace qv
