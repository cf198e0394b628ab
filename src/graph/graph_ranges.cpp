/*
 * Turns pairs of end expressions into axis ranges stored in the graph, and derives such pairs by
 * sampling the first plot. Both public setters go through SetAxisRange, which evaluates the ends,
 * widens them when equal, rounds their numbers and swaps a new range object into the graph.
 * Fitting binds the plot's independent variables to fractions of their ranges, gathers the finite
 * points by coordinate, reduces each coordinate to two bounds and passes these to the setters. An
 * end expression has one owner at a time and is handed on with release() until the range object
 * takes it.
 */
#include "graph/graph_ranges.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/error_stack.h"
#include "display/invalidate.h"
#include "graph/graph_geometry.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/nice_step.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "x11/alert.h"

namespace qv {
namespace {

constexpr double EQUAL_WIDENING = 0.01;
constexpr double STEPS_PER_RANGE = 30;
constexpr int32_t WANTED_SAMPLES = 30;
constexpr int32_t MAX_TRIES = 300;
constexpr double SEQUENCE_A = 2482.634976591441;
constexpr double SEQUENCE_B = 4369.58557314881;
constexpr double DEFAULT_END = 3;
constexpr double COLLAPSED = 1e-10;
constexpr int32_t HARMONIC_SAMPLES = 5;

// Judges by shape alone, without evaluating: -(1/2) counts as a number, while an operand of
// another type, such as a variable, makes the whole expression fail. Null gives false.
bool IsPlainNumber(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    switch (ObjType(obj)) {
    case OBJ_INT:
    case OBJ_REAL:
    case OBJ_NUM_TEXT:
        return true;
    case OBJ_NEG:
    case OBJ_PAREN:
        return SubObjCount(obj) == 1 && IsPlainNumber(GetSubObj(obj, 0));
    case OBJ_QUOTIENT:
        return SubObjCount(obj) == 2 && IsPlainNumber(GetSubObj(obj, 0)) &&
               IsPlainNumber(GetSubObj(obj, 1));
    default:
        return false;
    }
}

// A multiple of the step, halves away from zero; whole numbers stay integers.
MathObj RoundedNumber(double v, double step) {
    double r = 0;
    // For a step below 1 the value is divided by a whole number instead of multiplied by an
    // inexact fraction: with step 0.05 the inverse is 20, so 0.337 becomes 7 / 20 = 0.35. With
    // step 5, the other branch turns 12.4 into 2 * 5 = 10.
    if (step < 1) {
        const double inverse = std::round(1 / step);
        r = std::round(v * inverse) / inverse;
    } else {
        r = std::round(v / step) * step;
    }
    // The magnitude test keeps the cast to int32_t in range; larger whole values stay real. A
    // negative integer is built as the negation of a positive one.
    if (r == std::trunc(r) && std::fabs(r) < 2147483647.0) {
        return r < 0 ? NewNegObj(NewIntObj(static_cast<int32_t>(-r)))
                     : NewIntObj(static_cast<int32_t>(r));
    }
    return NewRealObj(r);
}

// A plain number becomes the rounded one; a sum is rounded term by term.
MathObj Rounded(MathObj end, double step) {
    // Takes over the end and returns the one to use in its place: a new object here, the same
    // object in the other cases.
    if (IsPlainNumber(end)) {
        OwnedObj old(end);
        return RoundedNumber(CalcReal(old.get()), step);
    }
    // Only the direct terms that are plain numbers change, so in a + 0.337 the symbol a survives
    // and the range stays symbolic.
    if (ObjType(end) == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(end); ++i) {
            MathObj term = GetSubObj(end, i);
            if (IsPlainNumber(term)) {
                OwnedObj old(DetachSubObj(end, i));
                SetSubObj(end, i, RoundedNumber(CalcReal(old.get()), step));
            }
        }
    }
    return end;
}

// Takes ownership of both ends. An end that cannot be evaluated is still stored, since evaluation
// is needed only for widening and rounding.
void SetAxisRange(MathObj graph, int32_t axis, MathObj low, MathObj high) {
    OwnedObj lo(low);
    OwnedObj hi(high);
    try {
        ErrorFrame frame;
        double a = CalcReal(lo.get());
        double b = CalcReal(hi.get());
        // Equal ends would make an empty range. Ends of 5 and 5 give w = 0.01 * 10 = 0.1, so they
        // become 4.9 and 5.1, and plain reals replace the expressions.
        if (a == b) {
            const double w = EQUAL_WIDENING * (std::fabs(a) + std::fabs(b));
            a -= w;
            b += w;
            lo.reset(NewRealObj(a));
            hi.reset(NewRealObj(b));
        }
        const double step = NiceStep((b - a) / STEPS_PER_RANGE);
        // RoundedNumber divides by the step, so without a finite, positive one the ends go in
        // unrounded.
        if (std::isfinite(step) && step > 0) {
            lo.reset(Rounded(lo.release(), step));
            hi.reset(Rounded(hi.release(), step));
        }
    } catch (const QvError&) {
        // The ends stay as built.
        ClearErrorObj();
    }
    const int32_t at = GraphSettingsIndex(graph) + axis;
    // The new range is complete before the old one is detached, so a failure while building it
    // leaves the graph with its old range.
    OwnedObj range(NewRangeObj(lo.release(), hi.release()));
    OwnedObj old(DetachSubObj(graph, at));
    SetSubObj(graph, at, range.release());
    InvalObj(GetSubObj(graph, at));
    if (Notebook* notebook = NotebookOf(graph)) {
        notebook->changed = true;
    }
}

// The first curve, point set, surface or contour, groups searched in order.
MathObj FirstPlot(MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        switch (ObjType(row)) {
        case OBJ_CURVE:
        case OBJ_POINT_SET:
        case OBJ_SURFACE:
        case OBJ_CONTOUR:
            return row;
        case OBJ_SUB_THEORY:
            if (MathObj found = FirstPlot(row)) {
                return found;
            }
            break;
        default:
            break;
        }
    }
    return nullptr;
}

// An independent variable over its range, from an equation v = a : b.
struct Independent {
    MathObj var = nullptr;
    double low = 0;
    double high = 0;
};

// Fills the output only for the exact form with a variable on the left and a range on the right.
// The variable is borrowed from the equation.
bool IndependentOf(MathObj equation, Independent& out) {
    if (equation == nullptr || ObjType(equation) != OBJ_EQUAL || SubObjCount(equation) != 2) {
        return false;
    }
    MathObj var = GetSubObj(equation, 0);
    MathObj range = GetSubObj(equation, 1);
    if (ObjType(var) != OBJ_VAR || ObjType(range) != OBJ_RANGE) {
        return false;
    }
    out.var = var;
    GetRangeEnds(range, out.low, out.high);
    return true;
}

// Pseudo-random fractions: frac((x + a)(x + b)), seeded with pi.
class Fractions {
public:
    double next() {
        x_ = (x_ + SEQUENCE_A) * (x_ + SEQUENCE_B);
        x_ -= std::floor(x_);
        return x_;
    }

private:
    // Each instance starts from the same value, so fitting an unchanged graph again samples the
    // same places.
    double x_ = std::numbers::pi;
};

// Bounds of one coordinate from its samples.
std::array<double, 2> Bounds(std::vector<double> v) {
    // No usable sample gives the default range, -3 to 3.
    if (v.empty()) {
        return {-DEFAULT_END, DEFAULT_END};
    }
    // A lone sample is joined to zero: 5 gives 0 to 5, and -5 gives -5 to 0.
    if (v.size() == 1) {
        return {std::min(v[0], 0.0), std::max(v[0], 0.0)};
    }
    std::sort(v.begin(), v.end());
    const bool many = v.size() > HARMONIC_SAMPLES;
    // The harmonic mean leans towards the values nearest zero, which tames a spike: 100, 10 and 8
    // give 3 / 0.235, about 12.8.
    const auto harmonic = [](double p, double q, double r) {
        return 3 / (1 / p + 1 / q + 1 / r);
    };
    double low = v[0];
    double high = v.back();
    if (v.size() >= 3) {
        const double p = v[0];
        const double q = v[1];
        const double r = v[2];
        // In ascending order the first value can be twice as large in magnitude as the second only
        // when it is negative, so this pulls in a negative spike and the test on the last values a
        // positive one. With five samples or fewer the extremes are kept.
        if (std::fabs(p) > 2 * std::fabs(q) && many && (p > 0) == (r > 0)) {
            low = harmonic(p, q, r);
        }
        const size_t n = v.size();
        const double ph = v[n - 1];
        const double qh = v[n - 2];
        const double rh = v[n - 3];
        if (std::fabs(ph) > 2 * std::fabs(qh) && many && (ph > 0) == (rh > 0)) {
            high = harmonic(ph, qh, rh);
        }
    }
    if (low == DBL_MAX) {
        low = -DEFAULT_END;
    }
    if (high == -DBL_MAX) {
        high = DEFAULT_END;
    }
    const double sum = std::fabs(low) + std::fabs(high);
    // Bounds that nearly coincide, relative to their size, are spread apart: 5 and 5 give h = 5
    // and so 0 to 10, while two zeros give -1 to 1.
    if (sum == 0 || std::fabs(high - low) / sum < COLLAPSED) {
        const double h = sum == 0 ? 1 : sum / 2;
        low -= h;
        high += h;
    }
    return {low, high};
}

void CollectPoint(MathObj point, bool solid, std::array<std::vector<double>, 3>& samples) {
    try {
        ErrorFrame frame;
        const Vec3 v = solid ? CalcVector3(point) : [&] {
            const Vec2 w = CalcVector2(point);
            return Vec3{w.x, w.y, 0};
        }();
        // A point is kept whole or dropped whole, so the three lists stay equally long and the
        // first one's size counts the samples. A point whose evaluation throws is dropped too, and
        // sampling goes on.
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) {
            samples[0].push_back(v.x);
            samples[1].push_back(v.y);
            samples[2].push_back(v.z);
        }
    } catch (const QvError&) {
        ClearErrorObj();
    }
}

} // namespace

void SetGraphRanges(MathObj graph, MathObj xLow, MathObj xHigh, MathObj yLow, MathObj yHigh) {
    // All four ends are owned before the first axis is set, so an exception there still frees the
    // others.
    OwnedObj xl(xLow);
    OwnedObj xh(xHigh);
    OwnedObj yl(yLow);
    OwnedObj yh(yHigh);
    SetAxisRange(graph, GRAPH_X_RANGE, xl.release(), xh.release());
    SetAxisRange(graph, GRAPH_Y_RANGE, yl.release(), yh.release());
}

void SetGraphRanges3(MathObj graph, MathObj xLow, MathObj xHigh, MathObj yLow, MathObj yHigh,
                     MathObj zLow, MathObj zHigh) {
    OwnedObj zl(zLow);
    OwnedObj zh(zHigh);
    SetGraphRanges(graph, xLow, xHigh, yLow, yHigh);
    SetAxisRange(graph, GRAPH_Z_RANGE, zl.release(), zh.release());
}

void AutoScaleGraph(MathObj graph) {
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    std::array<std::vector<double>, 3> samples;
    try {
        ErrorFrame frame;
        MathObj plot = FirstPlot(graph);
        if (plot == nullptr) {
            return;
        }
        const bool grid = ObjType(plot) == OBJ_SURFACE || ObjType(plot) == OBJ_CONTOUR;
        Independent first;
        Independent second;
        // Child 1 of a plot is its point, child 2 the first variable's equation and, for a surface
        // or contour, child 3 the second's. Without a first equation nothing is sampled and the
        // default bounds are used.
        const bool hasFirst = IndependentOf(GetSubObj(plot, 2), first);
        const bool hasSecond =
            grid && SubObjCount(plot) > 3 && IndependentOf(GetSubObj(plot, 3), second);
        try {
            SetGraphScales(graph);
        } catch (const QvError& e) {
            // Ranges with equal ends are what fitting repairs.
            if (e.code != GraphRangeZeroError) {
                throw;
            }
            ClearErrorObj();
        }
        if (hasFirst) {
            MathObj point = GetSubObj(plot, 1);
            // The element's variables are read from its theory's knowledge.
            FlushKnowledge();
            ClearCurrentTheory();
            BeginCalc(true);
            // Created after BeginCalc, so leaving the block, by an exception too, unbinds the
            // variables and then calls EndCalc. Nothing may escape the destructor, hence its own
            // catch.
            struct Unbind {
                MathObj a;
                MathObj b;
                ~Unbind() {
                    try {
                        UnbindVar(a);
                        if (b != nullptr) {
                            UnbindVar(b);
                        }
                    } catch (const QvError&) {
                        // A variable that could not be bound has nothing to unbind.
                        ClearErrorObj();
                    }
                    EndCalc();
                }
            } unbind{first.var, hasSecond ? second.var : nullptr};
            const auto at = [&](double fa, double fb) {
                BindVarReal(first.var, first.low + fa * (first.high - first.low));
                if (hasSecond) {
                    BindVarReal(second.var, second.low + fb * (second.high - second.low));
                }
                CollectPoint(point, solid, samples);
            };
            // The ends and middle of each range come first, so the extremes of the domain are
            // tried: 3 points for one variable, 9 for two.
            for (const double fa : {0.0, 0.5, 1.0}) {
                if (hasSecond) {
                    for (const double fb : {0.0, 0.5, 1.0}) {
                        at(fa, fb);
                    }
                } else {
                    at(fa, 0);
                }
            }
            Fractions fractions;
            // Random points fill up the rest: a curve with 3 good points needs 27 more. Failed
            // points count as tries, so a plot that is mostly undefined still ends after 300.
            for (int32_t tries = 0;
                 tries < MAX_TRIES && static_cast<int32_t>(samples[0].size()) < WANTED_SAMPLES;
                 ++tries) {
                const double fa = fractions.next();
                at(fa, hasSecond ? fractions.next() : 0);
            }
        }
    } catch (const QvError& e) {
        (void)xErrorAlert(e.code);
        ClearErrorObj();
        return;
    }
    // Reached only when sampling ended without an error, so the old ranges are untouched until all
    // bounds can be computed.
    const auto x = Bounds(samples[0]);
    const auto y = Bounds(samples[1]);
    if (solid) {
        const auto z = Bounds(samples[2]);
        SetGraphRanges3(graph, NewRealObj(x[0]), NewRealObj(x[1]), NewRealObj(y[0]),
                        NewRealObj(y[1]), NewRealObj(z[0]), NewRealObj(z[1]));
    } else {
        SetGraphRanges(graph, NewRealObj(x[0]), NewRealObj(x[1]), NewRealObj(y[0]),
                       NewRealObj(y[1]));
    }
}

} // namespace qv
