/*
 * Solves a system of first-order differential equations step by step and fills one value table per
 * equation. ODEReadEquation takes the variables and the right side out of a statement; the caller
 * then supplies each record's table and starting y before ODEIntegrate runs. Right sides see the
 * current point only through variable bindings, so each stage sets trialY in all records, binds
 * them and then evaluates. The records double as working storage, and y moves forward in place
 * from point to point.
 */
#include "numeric/ode_table.h"

#include <cmath>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/value_table.h"

namespace qv {

OdeSettings _odeSettings;
std::vector<OdeEquation> _odeEquations;

namespace {

// Binds x and every trial y, then stores each right side's value as the trial slope
// (which 1) or the middle slope (which 0).
void ODEEvalSlopes(std::span<OdeEquation> equations, MathObj x, int32_t which, double at) {
    BindVarReal(x, at);
    for (OdeEquation& eq : equations) {
        BindVarReal(eq.depVar, eq.trialY);
    }
    // The evaluation waits until all the dependent variables are bound, since a right side may use
    // the y of another equation; a single loop would mix values from two stages.
    for (OdeEquation& eq : equations) {
        const double slope = CalcReal(eq.f);
        (which == 1 ? eq.kt : eq.km) = slope;
        xCheckAbort();
    }
}

} // namespace

MathObj ODEReadEquation(MathObj statement, OdeEquation& eq) {
    MathObj expr = StatementExpr(statement);
    if (expr == nullptr || ObjType(expr) != OBJ_EQUAL || SubObjCount(expr) != 2) {
        ThrowErrorObj(BadODEEquationError, expr != nullptr ? expr : statement);
    }
    MathObj left = GetSubObj(expr, 0);
    MathObj x = nullptr;
    MathObj y = nullptr;
    if (ObjType(left) == OBJ_PRODUCT && SubObjCount(left) == 2) {
        MathObj op = GetSubObj(left, 0);
        if (ObjType(op) != OBJ_DERIV_OP) {
            ThrowErrorObj(BadODENoDerivError, left);
        }
        x = Child(op, 0);
        if (x == nullptr || !IsVarObj(x)) {
            ThrowErrorObj(BadPartialDerivError, op);
        }
        y = GetSubObj(left, 1);
    } else if (ObjType(left) == OBJ_QUOTIENT && SubObjCount(left) == 2) {
        MathObj top = GetSubObj(left, 0);
        MathObj bottom = GetSubObj(left, 1);
        if (!IsDifferentialFactor(top)) {
            ThrowErrorObj(BadODENoDerivError, top);
        }
        if (!IsDifferentialFactor(bottom)) {
            ThrowErrorObj(BadODENoDerivError, bottom);
        }
        y = GetSubObj(top, 1);
        x = GetSubObj(bottom, 1);
    } else {
        ThrowErrorObj(BadODENoDerivError, left);
    }
    // The value is bound to the dependent variable: anything else cannot be solved for.
    if (!IsVarObj(y)) {
        ThrowErrorObj(BadODENoDerivError, left);
    }
    // The record is written only once all checks have passed, so a throw leaves it as it was.
    // Table and starting values are not touched here.
    eq.depVar = y;
    eq.f = GetSubObj(expr, 1);
    eq.statement = statement;
    return x;
}

void ODEIntegrate(std::span<OdeEquation> equations, MathObj x, const OdeSettings& settings,
                  int32_t& stored) {
    stored = 0;
    const double h = settings.separation;
    const double hh = h / 2;
    const double h6 = h / 6;
    for (int32_t n = 0;; ++n) {
        // Computed from n rather than by adding h each time, so rounding errors do not pile up
        // along the table.
        const double at = n * h + settings.start;
        for (OdeEquation& eq : equations) {
            // The value is stored before the step is taken: row 0 is the initial value, and N
            // points need N - 1 steps. Row 0 is written before numPoints is tested, so each table
            // needs room for at least one value.
            TableValues(eq.table)[n] = eq.y;
        }
        stored = n + 1;
        if (n + 1 >= settings.numPoints) {
            return;
        }
        for (OdeEquation& eq : equations) {
            eq.trialY = eq.y;
        }
        ODEEvalSlopes(equations, x, 1, at);
        // The first slope is saved because the next stage overwrites kt.
        for (OdeEquation& eq : equations) {
            eq.k1 = eq.kt;
        }
        // Euler's step uses the first slope alone. All slopes were taken before any y moves, so
        // the equations stay at the same point.
        if (settings.algorithm != 0) {
            for (OdeEquation& eq : equations) {
                eq.y += h * eq.k1;
            }
            continue;
        }
        for (OdeEquation& eq : equations) {
            eq.trialY = eq.y + hh * eq.k1;
        }
        ODEEvalSlopes(equations, x, 1, at + hh);
        for (OdeEquation& eq : equations) {
            eq.trialY = eq.y + hh * eq.kt;
        }
        // The third slope goes to km, so that the second, still in kt, survives for the sum below.
        ODEEvalSlopes(equations, x, 0, at + hh);
        for (OdeEquation& eq : equations) {
            eq.trialY = eq.y + h * eq.km;
            // From here km holds the second and third slopes together. This must follow the trialY
            // line, which needs the third alone, and precede the last stage, which puts the fourth
            // into kt.
            eq.km += eq.kt;
        }
        ODEEvalSlopes(equations, x, 1, at + h);
        for (OdeEquation& eq : equations) {
            // For y' = y with y = 1 and h = 1 the slopes are 1, 1.5, 1.75 and 2.75, so y grows by
            // (1 + 2.75 + 2 * 3.25) / 6, to about 2.708.
            eq.y += h6 * (eq.k1 + eq.kt + 2 * eq.km);
        }
    }
}

// Null variables are skipped, so this also serves after a system was only partly read.
void ODEUnbindAll(std::span<OdeEquation> equations, MathObj x) {
    if (x != nullptr) {
        UnbindVar(x);
    }
    for (OdeEquation& eq : equations) {
        if (eq.depVar != nullptr) {
            UnbindVar(eq.depVar);
        }
    }
}

// Rounds to the nearest number of steps: 0 to 1 at 0.3 is 3.33 steps, hence 3 steps and 4 points,
// for which ODESeparationFor then gives 1/3. A separation of 0 yields infinity or NaN.
double ODEPointsFor(double start, double end, double separation) {
    return std::floor((end - start) / separation + 0.5) + 1;
}

double ODESeparationFor(double start, double end, double points) {
    return (end - start) / (points - 1);
}

} // namespace qv
