/*
 * Turns a number expression into a double and moves doubles by a tiny relative step. CalcReal
 * recurses through signs, parentheses and quotients down to integers and reals, and throws on
 * anything else, null included.
 */
#include "numeric/calc_real.h"

#include <cfloat>
#include <cmath>

#include "app/error_stack.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"

namespace qv {

double _calcEpsilon = RealTolerance;

double CalcReal(MathObj expr) {
    if (expr == nullptr) {
        xThrowError(CantEvalFunctionError);
    }
    BindNumberOrName(expr);
    switch (ObjType(expr)) {
    case 'i':
        return IntObjValue(expr);
    case 'r':
        return RealObjValue(expr);
    case '-':
        return -CalcReal(GetSubObj(expr, 0));
    case '(':
        return CalcReal(GetSubObj(expr, 0));
    case '/':
        return CalcReal(GetSubObj(expr, 0)) / CalcReal(GetSubObj(expr, 1));
    default:
        // Only numbers are evaluated until the evaluator is part of the program.
        xThrowError(CantEvalFunctionError);
    }
}

// Zero needs its own case, because a step proportional to x would leave it unchanged.
double NudgeUp(double x) {
    if (x == 0) {
        return DBL_MIN;
    }
    return x + std::fabs(x) * _calcEpsilon;
}

double NudgeDown(double x) {
    if (x == 0) {
        return -DBL_MIN;
    }
    return x - std::fabs(x) * _calcEpsilon;
}

} // namespace qv
