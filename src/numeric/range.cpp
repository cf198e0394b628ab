/*
 * Steps a variable through a sequence of values, binding it to each so that expressions evaluated
 * meanwhile see it. Setting up a range fixes its ends, step and last index, narrows the ends to
 * the variable's declared bounds where asked, and binds the first value. The user then tests
 * RangeIsInvalid, works with the bound value and calls advance until it answers false. The index
 * alone decides when the range is over, and the last value stays bound until RangeFree.
 */
#include "numeric/range.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_class.h"
#include "numeric/calc.h"

namespace qv {
namespace {

// Interval counts are read with this much slack, so 3.9999999999 intervals count as 4.
constexpr double INTERVAL_SLACK = 1e-10;
// A step tolerance is this share of the relative epsilon.
constexpr double STEP_TOLERANCE_SHARE = 0.1;

// Converting a double outside the int32 range is undefined, so large counts stop at the maximum.
// NaN fails the comparison and gives -1, which makes the range empty.
int32_t IndexFromDouble(double x) {
    if (!(x >= -1)) {
        return -1;
    }
    const double top = std::numeric_limits<int32_t>::max();
    return x >= top ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(x);
}

// The value of a declared bound, or nothing when it cannot be evaluated.
bool EvaluateBound(MathObj bound, bool logarithmic, double& out) {
    if (bound == nullptr) {
        return false;
    }
    try {
        ErrorFrame frame;
        const double value = CalcReal(bound);
        out = logarithmic ? std::log10(value) : value;
        // On a logarithmic scale a bound of 0 becomes minus infinity and a negative one NaN;
        // neither limits the range.
        return std::isfinite(out);
    } catch (const QvError&) {
        return false;
    }
}

// Each bound moves both ends, so a range wholly outside it shrinks to a point: -5 to -2 with a
// lower bound of 0 becomes 0 to 0. If the bounds cannot be read, the ends stay as they are.
void ClampToDeclaredBounds(Range& range, MathObj var, bool logarithmic) {
    VarBounds bounds;
    try {
        ErrorFrame frame;
        bounds = GetVarBounds(var);
    } catch (const QvError&) {
        return;
    }
    double lower = 0;
    if (EvaluateBound(bounds.lower, logarithmic, lower)) {
        const bool nonStrict = (bounds.strictness & LOWER_BOUND_NON_STRICT) != 0;
        // A strict bound is not itself an allowed value, so the limit is moved just inside it.
        lower = nonStrict ? lower : NudgeUp(lower);
        range.start = std::max(range.start, lower);
        range.end = std::max(range.end, lower);
    }
    double upper = 0;
    if (EvaluateBound(bounds.upper, logarithmic, upper)) {
        const bool nonStrict = (bounds.strictness & UPPER_BOUND_NON_STRICT) != 0;
        upper = nonStrict ? upper : NudgeDown(upper);
        range.start = std::min(range.start, upper);
        range.end = std::min(range.end, upper);
    }
}

} // namespace

// The reset neither unbinds the old variable nor disposes of an old list, so a range in use must
// pass through RangeFree first. For RANGE_LOG_STEP the ends are base-10 logarithms, the scale the
// declared bounds are converted to.
void Range::init(MathObj var, double from, double to, double stepValue, int32_t kind) {
    *this = Range{};
    if (var == nullptr || !IsVarObj(var)) {
        ThrowErrorObj(BadRangeSpecError, var != nullptr ? ParentOf(var) : nullptr);
    }
    if (!std::isfinite(from) || !std::isfinite(to)) {
        ThrowErrorObj(UndefinedValueError, ParentOf(var));
    }
    start = from;
    end = to;
    bool rounded = false;
    bool clamp = true;
    // The options are amounts added to the plain kind and must be taken off before setStep
    // compares it. Turning clamping off also cancels the rounding.
    if (kind >= RANGE_ROUNDED) {
        kind -= RANGE_ROUNDED;
        rounded = true;
    }
    if (kind >= RANGE_NO_CLAMP) {
        kind -= RANGE_NO_CLAMP;
        clamp = false;
        rounded = false;
    }
    if (clamp) {
        ClampToDeclaredBounds(*this, var, kind == RANGE_LOG_STEP);
    }
    // Rounding follows clamping, so a strict lower bound of 0, nudged just above 0, makes the
    // first integer 1.
    if (rounded) {
        start = std::ceil(start);
        end = std::floor(end);
    }
    variable = var;
    // The last index must be known before putCurrent, which binds nothing while the range is
    // invalid.
    setStep(stepValue, kind);
    index = 0;
    putCurrent();
}

void Range::initFromExpr(MathObj expression, double stepValue, int32_t kind) {
    MathObj var = RangeVariableOf(expression);
    MathObj span = Child(expression, 1);
    // RangeVariableOf also accepts a matrix or an expression with a single variable; only the form
    // variable = range passes here.
    if (var == nullptr || ObjType(expression) != OBJ_EQUAL || Child(expression, 0) != var ||
        span == nullptr || ObjType(span) != OBJ_RANGE) {
        ThrowErrorObj(BadRangeSpecError, expression);
    }
    init(var, CalcReal(Child(span, 0)), CalcReal(Child(span, 1)), stepValue, kind);
}

void Range::setStep(double value, int32_t kind) {
    switch (kind) {
    case RANGE_EMPTY:
        lastIndex = -1;
        return;
    case RANGE_INTERVALS:
        // Here value is a number of intervals: 0 to 10 in 4 gives step 2.5 and last index 4, which
        // is five values.
        step = (end - start) / value;
        lastIndex = IndexFromDouble(std::floor(value + INTERVAL_SLACK));
        return;
    case RANGE_STEP:
    case RANGE_LOG_STEP: {
        if (value == 0) {
            xThrowError(ZeroIncrementError);
        }
        step = value;
        // An end the steps reach up to rounding is included.
        double tolerance =
            (std::fabs(end) + std::fabs(start)) * _calcEpsilon * STEP_TOLERANCE_SHARE;
        // The slack takes the direction of the range, so it lengthens a falling one too. Without
        // it 0 to 0.3 by 0.1 would lose its end, as the quotient comes out just under 3. A step
        // pointing away from the end gives a negative quotient and an empty range.
        if (end < start) {
            tolerance = -tolerance;
        }
        lastIndex = IndexFromDouble(std::floor((tolerance + (end - start)) / step));
        return;
    }
    default:
        step = 0;
        lastIndex = 0;
        return;
    }
}

// Made for integer steps: the declared bounds are rounded inwards to integers, while low and high
// are taken as given.
void Range::evalBounds(MathObj var, double low, double high) {
    *this = Range{};
    if (var == nullptr || !IsVarObj(var)) {
        ThrowErrorObj(BadRangeSpecError, var != nullptr ? ParentOf(var) : nullptr);
    }
    start = low;
    end = high;
    VarBounds bounds;
    try {
        ErrorFrame frame;
        bounds = GetVarBounds(var);
    } catch (const QvError&) {
        bounds = VarBounds{};
    }
    double lower = 0;
    if (EvaluateBound(bounds.lower, false, lower)) {
        // The nudge comes before the rounding: a strict bound of 0 gives 1, a non-strict one gives
        // 0.
        lower =
            std::ceil((bounds.strictness & LOWER_BOUND_NON_STRICT) != 0 ? lower : NudgeUp(lower));
        start = std::max(start, lower);
        end = std::max(end, lower);
    }
    double upper = 0;
    if (EvaluateBound(bounds.upper, false, upper)) {
        upper = std::floor((bounds.strictness & UPPER_BOUND_NON_STRICT) != 0 ? upper
                                                                             : NudgeDown(upper));
        start = std::min(start, upper);
        end = std::min(end, upper);
    }
    variable = var;
    step = 1;
    // Rounded down, so that an end less than one below the start leaves the range empty.
    lastIndex = IndexFromDouble(std::floor(end - start));
    index = 0;
    putCurrent();
}

bool Range::advance() {
    ++index;
    putCurrent();
    return !RangeIsInvalid(*this);
}

void Range::putCurrent() {
    // Past the end current still moves on, but the variable keeps the last valid value.
    current = start + index * step;
    if (RangeIsInvalid(*this) || variable == nullptr) {
        return;
    }
    if (list == nullptr) {
        BindVarReal(variable, current);
        bound = true;
        return;
    }
    // A list element that has no value leaves the variable unbound; the error stays here.
    try {
        const ErrorFrame frame;
        MathObj element = index < SubObjCount(list) ? GetSubObj(list, index) : nullptr;
        // A missing element takes the same path as one that fails to evaluate.
        if (element == nullptr) {
            xThrowError(UndefinedValueError);
        }
        Calc(element);
        BindVarFromStack(variable);
    } catch (const QvError&) {
        UnbindVar(variable);
    }
    bound = true;
}

bool RangeIsInvalid(const Range& range) {
    return range.lastIndex < range.index || range.index < 0;
}

void RangeFree(Range& range) {
    // The last value must not stay bound once the range is over.
    if (range.variable != nullptr && range.bound) {
        // This runs from destructors, where an escaping exception would end the program, so a
        // failure is only reported.
        try {
            ErrorFrame frame;
            UnbindVar(range.variable);
        } catch (const QvError&) {
            xAssertFailed(__FILE__, __LINE__, "RangeFree unbind");
        }
    }
    // The range owns its list. Clearing the fields makes a second call unbind nothing.
    DisposeObj(range.list);
    range.list = nullptr;
    range.variable = nullptr;
    range.bound = false;
}

// Replaces the bound value without moving the index; the next advance computes from start and step
// again.
void RangePut(Range& range, double x) {
    QV_CHECK(range.list == nullptr, "Range put for generalized range.");
    range.current = x;
    if (range.variable != nullptr) {
        BindVarReal(range.variable, x);
        range.bound = true;
    }
}

// The answer is a node of the expression itself, not a copy, which is why initFromExpr can compare
// it by pointer. An expression with no variable, or with several and no recognised form, gives
// null.
MathObj RangeVariableOf(MathObj expression) {
    if (expression == nullptr) {
        return nullptr;
    }
    try {
        ErrorFrame frame;
        KnBuild(expression);
    } catch (const QvError&) {
        return nullptr;
    }
    if (ObjType(expression) == OBJ_EQUAL) {
        MathObj left = Child(expression, 0);
        MathObj right = Child(expression, 1);
        if (left != nullptr && IsVarObj(left) && right != nullptr && ObjType(right) == OBJ_RANGE) {
            return left;
        }
    }
    if (ObjType(expression) == OBJ_MATRIX) {
        MathObj first = Child(expression, 0);
        return first != nullptr && IsVarObj(first) ? first : nullptr;
    }
    // The second search leaves out the variable found first, so any hit means there are at least
    // two and the choice would be ambiguous.
    MathObj only = VarOfClassIn(expression, nullptr, nullptr, 0, false);
    if (only == nullptr || VarOfClassIn(expression, only, nullptr, 0, false) != nullptr) {
        return nullptr;
    }
    MathObj found = nullptr;
    WalkObjTree(
        expression,
        [&found](MathObj o) {
            if (found == nullptr && ObjType(o) == OBJ_VAR && GetClass(o) == CLASS_VARIABLE) {
                found = o;
            }
        },
        nullptr);
    return found;
}

} // namespace qv
