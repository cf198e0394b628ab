#include "graph/graph_root.h"

#include <algorithm>
#include <cmath>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/invalidate.h"
#include "graph/graph_geometry.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "numeric/range.h"
#include "x11/process_services.h"

namespace qv {

namespace {

uint64_t rootEvaluations = 0;

// Iteration limits of the two searches.
constexpr int32_t MAX_ITERATIONS = 100;
constexpr int32_t LAST_CONTOUR_ITERATION = 90;
constexpr int32_t SCAN_TRIES = 32;
// Scan constants: the probe moves by an irrational fraction of the range, so that the
// brackets tried never repeat.
constexpr double SCAN_STRIDE = 0.707106781185;
constexpr double SCAN_START = 0.3758349302;
// A curve further than this many plot heights off the graph is not one the user looks at.
constexpr double OFF_PLOT_HEIGHTS = 10;

// Binds a variable for the scope of one evaluation, unbinding it however it ends.
class Bound {
public:
    Bound(MathObj var, double x)
        : var_(var) {
        BindVarReal(var, x);
    }
    ~Bound() { UnbindVar(var_); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    Bound(Bound&&) = delete;
    Bound& operator=(Bound&&) = delete;

private:
    MathObj var_;
};

// The equation form: lhs = rhs is evaluated as lhs - rhs.
double EvalEquationForm(MathObj expression) {
    ++rootEvaluations;
    if (ObjType(expression) == OBJ_EQUAL && SubObjCount(expression) >= 2) {
        return CalcReal(GetSubObj(expression, 0)) - CalcReal(GetSubObj(expression, 1));
    }
    return CalcReal(expression);
}

double EvalAt(MathObj var, MathObj expression, double x) {
    const Bound bound(var, x);
    return EvalEquationForm(expression);
}

// What the walk found: the curve or second contour to solve, and for the contour case the
// first contour.
struct RootTargets {
    MathObj firstContour = nullptr;
    MathObj chosen = nullptr;
    // Borrowed from the elements.
    MathObj firstExpr = nullptr;
    MathObj chosenExpr = nullptr;
    MathObj theory = nullptr;
    MathObj varA = nullptr;
    MathObj varB = nullptr;
    double xLow = 0;
    double xHigh = 0;
    double yLow = 0;
    double yHigh = 0;
};

// The variable and ends of an element's range child `var = a : b`.
void RangeOf(MathObj elem, int32_t child, MathObj& var, double& low, double& high) {
    const MathObj span = Child(elem, child);
    if (span == nullptr) {
        ThrowErrorObj(BadRangeSpecError, elem);
    }
    Range range;
    try {
        range.initFromExpr(span, 1, RANGE_INTERVALS);
    } catch (...) {
        RangeFree(range);
        throw;
    }
    var = range.variable;
    low = range.start;
    high = range.end;
    RangeFree(range);
}

// The plotted function of a curve: its point, or a vector point's last element.
MathObj CurveExpression(MathObj curve) {
    MathObj point = Child(curve, 1);
    if (point != nullptr && ObjType(point) == OBJ_MATRIX && SubObjCount(point) > 0) {
        point = GetSubObj(point, SubObjCount(point) - 1);
    }
    return point;
}

// True when the walk should end.
bool FindRootTargetsIn(MathObj theory, RootTargets& t) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        const char type = ObjType(row);
        if (type == OBJ_CURVE) {
            if (t.firstContour != nullptr) {
                return true;
            }
            const MathObj expr = CurveExpression(row);
            if (expr == nullptr) {
                continue;
            }
            double low = 0;
            double high = 0;
            MathObj var = nullptr;
            double yLow = 0;
            double yHigh = 0;
            {
                const TheoryScope scope(ParentOf(row));
                RangeOf(row, 2, var, low, high);
                yLow = EvalAt(var, expr, low);
                yHigh = EvalAt(var, expr, high);
            }
            const GraphAxisScale& y = _graphGeom.axes[1];
            const double margin = OFF_PLOT_HEIGHTS * y.width;
            const auto onPlot = [&](double v) {
                return v >= y.low - margin && v <= y.high + margin;
            };
            if (onPlot(yLow) && onPlot(yHigh)) {
                t.chosen = row;
                t.chosenExpr = expr;
                t.theory = ParentOf(row);
                t.varA = var;
                t.xLow = low;
                t.xHigh = high;
                t.yLow = yLow;
                t.yHigh = yHigh;
                if (yLow * yHigh < 0) {
                    return true;
                }
            }
        } else if (type == OBJ_CONTOUR) {
            if (t.firstContour != nullptr) {
                t.chosen = row;
                t.chosenExpr = Child(row, 4);
                return true;
            }
            t.firstContour = row;
            t.firstExpr = Child(row, 4);
            t.theory = ParentOf(row);
            const TheoryScope scope(t.theory);
            RangeOf(row, 2, t.varA, t.xLow, t.xHigh);
            RangeOf(row, 3, t.varB, t.yLow, t.yHigh);
        } else if (type == OBJ_SUB_THEORY) {
            if (FindRootTargetsIn(row, t) || t.chosen != nullptr) {
                return true;
            }
        }
    }
    return false;
}

// Converged: the step is below the relative tolerance of the larger value, which also holds
// when both are 0 (a root at the origin).
bool Settled(double v, double next) {
    return std::fabs(v - next) <= (_calcEpsilon / 10) * std::max(std::fabs(v), std::fabs(next));
}

// Both contour functions at (x, y).
void EvalContoursAt(const RootTargets& t, double x, double y, double& p, double& q) {
    const Bound bx(t.varA, x);
    const Bound by(t.varB, y);
    p = EvalEquationForm(t.firstExpr);
    q = EvalEquationForm(t.chosenExpr);
}

// Newton's method on the two contour functions from the centre of their ranges.
void SolveContours(const RootTargets& t, double& x, double& y) {
    x = (t.xLow + t.xHigh) / 2;
    y = (t.yLow + t.yHigh) / 2;
    double hx = (t.xHigh - t.xLow) / 10;
    double hy = (t.yHigh - t.yLow) / 10;
    const auto inside = [](double v, double a, double b) {
        return v >= std::min(a, b) && v <= std::max(a, b);
    };
    for (int32_t n = 0; n < MAX_ITERATIONS; ++n) {
        xCheckAbort();
        double p = 0;
        double q = 0;
        double px = 0;
        double qx = 0;
        double py = 0;
        double qy = 0;
        EvalContoursAt(t, x, y, p, q);
        if (p == 0 && q == 0) {
            return;
        }
        EvalContoursAt(t, x + hx, y, px, qx);
        EvalContoursAt(t, x, y + hy, py, qy);
        const double dPx = (px - p) / hx;
        const double dQx = (qx - q) / hx;
        const double dPy = (py - p) / hy;
        const double dQy = (qy - q) / hy;
        const double d = dQx * dPy - dQy * dPx;
        const double nextX = x + (dQy * p - dPy * q) / d;
        const double nextY = y + (dPx * q - dQx * p) / d;
        // Both coordinates must settle: x settling first (a vertical contour) leaves y one
        // Newton step short.
        if (Settled(x, nextX) && Settled(y, nextY)) {
            return;
        }
        if (!inside(nextY, t.yLow, t.yHigh) || !inside(nextX, t.xLow, t.xHigh) ||
            n > LAST_CONTOUR_ITERATION) {
            xThrowError(CantFindRootError);
        }
        // A coordinate that has settled keeps its last step, so the differences stay defined.
        if (nextX != x) {
            hx = (nextX - x) / 10;
        }
        if (nextY != y) {
            hy = (nextY - y) / 10;
        }
        x = nextX;
        y = nextY;
    }
    xThrowError(CantFindRootError);
}

bool StrictlyBetween(double v, double a, double b) {
    return v > std::min(a, b) && v < std::max(a, b);
}

void SolveCurve(const RootTargets& t, double& x, double& y) {
    const double lo = t.xLow;
    const double hi = t.xHigh;
    for (const double mid : {(lo + hi) / 2, 0.2 * (3 * lo + 2 * hi), 0.2 * (2 * lo + 3 * hi)}) {
        if (CurveRootInBracket(lo, mid, hi, t.varA, t.chosenExpr, x, y)) {
            return;
        }
    }
    const double h = hi - lo;
    const double l = SCAN_STRIDE * h;
    double m = SCAN_START * h;
    for (int32_t i = 0; i < SCAN_TRIES; ++i) {
        const double o = l / (i + 4);
        const double u = o > m ? m : (o > h - m ? h - m : o);
        if (CurveRootInBracket(lo + m - u, lo + m, lo + m + u, t.varA, t.chosenExpr, x, y)) {
            return;
        }
        m = std::fmod(l + m, h);
    }
    xThrowError(CantFindRootError);
}

// The group row of the two answers, inserted after the graph.
void InsertRootRow(MathObj graph, MathObj var, double x, MathObj second, double y) {
    OwnedObj group(NewSubTheoryObj());
    AppendRow(NewStatementObj(NewEqualObj(DupObj(var), NewRealObj(x))), group.get());
    AppendRow(NewStatementObj(NewEqualObj(DupObj(second), NewRealObj(y))), group.get());
    MathObj made = group.release();
    InsertRowAfter(made, graph);
    // The answers are the command's record: Undo takes them away, and nothing before them.
    UndoReset();
    UndoSavePropIns(made);
    RedrawObj(made);
    RebuildKnowledge(made);
    UnselectAll();
    SelectObj(made, SEL_WHOLE);
    RevealSelection();
    SetNotebookChanged();
}

} // namespace

uint64_t GraphRootEvaluations() noexcept {
    return rootEvaluations;
}

bool CurveRootInBracket(double a, double b, double c, MathObj variable, MathObj expression,
                        double& x, double& y) {
    if (std::fabs(c - a) / (std::fabs(a) + std::fabs(c)) < _calcEpsilon) {
        return false;
    }
    double fc = EvalAt(variable, expression, c);
    double fa = EvalAt(variable, expression, a);
    const double startA = fa;
    const double startC = fc;
    const double tolerance = _calcEpsilon * 0.1;
    for (int32_t n = 0; n < MAX_ITERATIONS; ++n) {
        const double r = EvalAt(variable, expression, b);
        if (r == 0) {
            x = b;
            y = 0;
            return true;
        }
        if (std::fabs((b - a) / b) < tolerance || std::fabs((c - b) / b) < tolerance) {
            break;
        }
        if (!(b > a && b < c) || !StrictlyBetween(r, startA, startC)) {
            return false;
        }
        xCheckAbort();
        if ((r < 0) != (fa < 0)) {
            c = b;
            fc = r;
        } else {
            a = b;
            fa = r;
        }
        const double v = (a * fc - c * fa) / (fc - fa);
        b = n % 4 == 3 ? (c + a + 18 * v) / 20 : v;
    }
    if (std::fabs(fa) > std::fabs(fc)) {
        x = c;
        y = fc;
    } else {
        x = a;
        y = fa;
    }
    return true;
}

void FindGraphRoot() {
    const MathObj graph = CurrentGraph();
    if (graph == nullptr || ObjType(graph) != OBJ_GRAPH_2D) {
        xThrowError(BadFindRootError);
    }
    SetGraphScales(graph);
    RootTargets t;
    (void)FindRootTargetsIn(graph, t);
    double x = 0;
    double y = 0;
    MathObj second = nullptr;
    if (t.firstContour != nullptr) {
        if (t.chosen == nullptr || ObjType(t.chosen) != OBJ_CONTOUR) {
            xThrowError(BadFindRootError);
        }
        const MathObj a1 = Child(t.firstContour, 2);
        const MathObj b1 = Child(t.firstContour, 3);
        const MathObj a2 = Child(t.chosen, 2);
        const MathObj b2 = Child(t.chosen, 3);
        if (a1 == nullptr || b1 == nullptr || a2 == nullptr || b2 == nullptr || !SameObj(a1, a2) ||
            !SameObj(b1, b2)) {
            xThrowError(BadDoubleContourRootError);
        }
        {
            const TheoryScope scope(t.theory);
            SolveContours(t, x, y);
        }
        second = t.varB;
    } else {
        if (t.chosen == nullptr || ObjType(t.chosen) != OBJ_CURVE) {
            xThrowError(BadFindRootError);
        }
        {
            const TheoryScope scope(t.theory);
            SolveCurve(t, x, y);
        }
        second = t.chosenExpr;
    }
    ClearCurrentTheory();
    InsertRootRow(graph, t.varA, x, second, y);
}

} // namespace qv
