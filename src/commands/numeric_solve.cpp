/*
 * Solves an equation in one variable numerically by looking for a zero of f = left side - right
 * side. BracketRoot scans the range for a sign change, NewtonSolve refines the point it answers by
 * Newton steps, and ReNumSolve applies both to a stored conclusion: it reads the rows, repairs the
 * range, writes x = root back and updates the companion graph. The scan counter is shared state:
 * NewtonSolve sets it to zero before the scan, and each scan, refinements included, adds one to
 * it.
 */
#include "commands/numeric_solve.h"

#include <algorithm>
#include <cmath>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/invalidate.h"
#include "graph/num_solve_graph.h"
#include "math/conclusions.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/feature_not_available.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "numeric/evaluate.h"
#include "x11/process_services.h"

namespace qv {

int32_t _numSolveScans = 0;

namespace {

// obj (borrowed) with x replaced by the number t: a new object.
MathObj At(MathObj obj, MathObj x, double t) {
    const OwnedObj value(NewRealObj(t));
    return ReplaceAllObj(DupObj(obj), x, value.get());
}

double ValueAt(MathObj obj, MathObj x, double t) {
    const OwnedObj at(At(obj, x, t));
    return CalcReal(at.get());
}

// The slope of f in x, expanded and simplified; 0 when f does not change with x.
MathObj SlopeOf(MathObj f, MathObj x) {
    MathObj slope = DerivativeWrt(f, x);
    if (slope == nullptr) {
        return NewIntObj(0);
    }
    return Simplify(Simplify(ExpandOne(slope)));
}

MathObj DefaultRange() {
    return BuildNode(NewRangeObj, OwnNew(NewIntObj(NUM_SOLVE_DEFAULT_LOW)),
                     OwnNew(NewIntObj(NUM_SOLVE_DEFAULT_HIGH)));
}

void WriteRangeEnds(MathObj range, double a, double b) {
    SetSubObj(range, 0, NewRealObj(a));
    SetSubObj(range, 1, NewRealObj(b));
}

} // namespace

// A refinement passes one step as the new interval, so the width shrinks by the factor n each
// time: over -3..3 with 230 steps a step is about 0.026, and in the first refinement about
// 0.00011.
double BracketRoot(int32_t n, MathObj f, MathObj x, double a, double b, MathObj slope) {
    // This bounds the recursion. For 1/x the sign rises from minus to plus at 0 while the slope is
    // negative, so the crossing disagrees at every scale and only the count ends the search.
    if (_numSolveScans >= NUM_SOLVE_MAX_SCANS) {
        return a;
    }
    ++_numSolveScans;
    xCheckAbort();
    const double lo = std::min(a, b);
    double hi = std::max(a, b);
    // A zero width would make the step 0, and the scan would evaluate one point over and over.
    if (hi == lo) {
        hi = lo + 1;
    }
    const int32_t steps = std::max(n, 1);
    const double step = (hi - lo) / steps;
    double fa = ValueAt(f, x, lo);
    // The points are reached by adding the step, so the last lies one step past hi: a
    // crossing just beyond the upper end is still found.
    double t = lo;
    for (int32_t i = 0; i <= steps; ++i) {
        t += step;
        const double fb = ValueAt(f, x, t);
        const double dv = ValueAt(slope, x, t);
        // A zero at either end counts as a crossing, and a NaN makes both tests false. For x^2 - 4
        // over -3..3 the sign first falls between about -2.0087 and -1.9826, where the slope is
        // negative too, so -2.0087 is answered and the root at 2 is not reached.
        if (fa <= 0 && fb >= 0) {
            return dv >= 0 ? t - step : BracketRoot(n, f, x, t - step, t, slope);
        }
        if (fa >= 0 && fb <= 0) {
            return dv < 0 ? t - step : BracketRoot(n, f, x, t - step, t, slope);
        }
        fa = fb;
    }
    return lo;
}

MathObj NewtonSolve(MathObj x, MathObj equation, double a, double b) {
    if (equation == nullptr || SubObjCount(equation) != 2) {
        return NewPlaceholderObj();
    }
    // The difference is built as a sum with a negated term: x^2 = 4 becomes x^2 + -(4). Both sides
    // are copied, so the equation itself stays as it is.
    const OwnedObj f(BuildNode(NewSumObj, OwnCopy(GetSubObj(equation, 0)),
                               OwnNew(NewNegObj(DupObj(GetSubObj(equation, 1))))));
    const OwnedObj slope(SlopeOf(f.get(), x));
    _numSolveScans = 0;
    OwnedObj root(NewRealObj(BracketRoot(NUM_SOLVE_SUBDIVISIONS, f.get(), x, a, b, slope.get())));
    try {
        const ErrorFrame frame;
        // The number of steps is fixed and there is no test for convergence; once f(xk) is 0 the
        // point stays where it is. For x^2 - 4 the first step leads from -2.0087 to about
        // -2.00002.
        for (int32_t k = 0; k < NUM_SOLVE_NEWTON_STEPS; ++k) {
            const double xk = CalcReal(root.get());
            // xk - f(xk) / f'(xk), evaluated as one expression.
            MathObj quotient = BuildNode(NewQuotientObj, OwnNew(At(f.get(), x, xk)),
                                         OwnNew(At(slope.get(), x, xk)));
            MathObj next =
                BuildNode(NewSumObj, OwnNew(NewRealObj(xk)), OwnNew(NewNegObj(quotient)));
            root.reset(CalcToObj(next));
        }
        return NewRealObj(CalcReal(root.get()));
    } catch (const QvError&) {
        // An evaluation that fails gives no root: the undefined value.
        xClearFatalErrorFlag();
        return NewPlaceholderObj();
    }
}

void ReNumSolve(MathObj conclusion, const StepNode& step) {
    const MathObj previousTarget = SetCascadeTarget(conclusion);
    // The cascade target and the current theory outlive this call, so both the normal exit and the
    // error exit must run this.
    const auto done = [previousTarget] {
        ClearCurrentTheory();
        SetCascadeTarget(previousTarget);
    };
    try {
        SetTheoryImmature(TheoryOf(conclusion));
        const LocatedSelection at = LocateRemembered(conclusion, step.words, 0);
        // A copy, because parts of the conclusion and of the range row are replaced below while x
        // is still needed.
        const OwnedObj x(DupObj(at.obj));
        MathObj equationRow = GetListItem(conclusion, NUM_SOLVE_EQUATION_ROW);
        MathObj rangeRow = GetListItem(conclusion, NUM_SOLVE_RANGE_ROW);
        MathObj equation = equationRow != nullptr ? StatementExpr(equationRow) : nullptr;
        if (equation == nullptr || ObjType(equation) != OBJ_EQUAL || SubObjCount(equation) != 2) {
            ThrowErrorObj(ReManipSelectionError, equationRow != nullptr ? equationRow : conclusion);
        }
        MathObj r = rangeRow != nullptr ? StatementExpr(rangeRow) : nullptr;
        // A range row that holds no equation keeps its expression; the default range is used.
        OwnedObj made;
        // When this branch is taken, made owns a temporary equation and the row is left alone.
        // Otherwise r points into the row, and the repairs below change the row itself.
        if (r == nullptr || ObjType(r) != OBJ_EQUAL || SubObjCount(r) != 2) {
            made.reset(BuildNode(NewEqualObj, OwnCopy(x.get()), OwnNew(DefaultRange())));
            r = made.get();
        } else {
            MathObj right = GetSubObj(r, 1);
            if (right == nullptr || ObjType(right) != OBJ_RANGE || SubObjCount(right) != 2) {
                SetSubObj(r, 1, DefaultRange());
            }
            SetSubObj(r, 0, DupObj(x.get()));
        }
        MathObj range = GetSubObj(r, 1);
        double a = CalcReal(GetSubObj(range, 0));
        double b = CalcReal(GetSubObj(range, 1));
        // The ends are written back so that the range agrees with what is solved: 5..2 becomes
        // 2..5, and 4..4 becomes 4..5.
        if (b < a) {
            std::swap(a, b);
            WriteRangeEnds(range, a, b);
        } else if (a == b) {
            b = a + 1;
            WriteRangeEnds(range, a, b);
        }
        // The companion graph is optional: a part that is missing or of another kind only
        // leaves the graph as it is.
        NumSolveGraph companion;
        bool withGraph = false;
        try {
            const ErrorFrame frame;
            withGraph = ReadNumSolveGraph(GetListItem(conclusion, NUM_SOLVE_GRAPH),
                                          GetListItem(conclusion, NUM_SOLVE_LEFT),
                                          GetListItem(conclusion, NUM_SOLVE_RIGHT),
                                          GetListItem(conclusion, NUM_SOLVE_SOLUTION), companion);
        } catch (const QvError&) {
            xClearFatalErrorFlag();
            withGraph = false;
        }
        MathObj root = NewtonSolve(x.get(), equation, a, b);
        // The root goes into the conclusion even when it is the placeholder, so a failed solve
        // replaces the old solution.
        SetSubObj(conclusion, 0, BuildNode(NewEqualObj, OwnCopy(x.get()), OwnNew(root)));
        if (withGraph) {
            UpdateNumSolveGraph(companion, x.get(), range, equation, root);
            SetTheoryImmature(TheoryOf(conclusion));
        }
        RedrawObj(conclusion);
        // An empty made means that r came from the range row, so rangeRow cannot be null here.
        if (made == nullptr) {
            RedrawObj(rangeRow);
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}

void ManipNSolve() {
    FeatureNotAvailable();
}

} // namespace qv
