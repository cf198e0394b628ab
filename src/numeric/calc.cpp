/*
 * Computes numeric values of expression trees on a shared value stack that grows downward in
 * memory. Calc looks up the node's type in CalcTable, and the evaluator found there pushes its
 * operands through further Calc calls and reduces them at the top of the stack. The typed entry
 * points open a CalcSession, run Calc, pop the result and then let the session check that nothing
 * is left over. Besides the stack, evaluations share the definitions switch, the pattern-letter
 * frames and the current error object, which sessions set up and put back. CalcToObj turns a value
 * back into an expression and falls back to evaluating the children where the whole is too
 * abstract.
 */
#include "numeric/calc.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/exact_answer.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/value_class.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_derivative.h"
#include "numeric/calc_functions.h"
#include "numeric/calc_integral.h"
#include "numeric/calc_limit.h"
#include "numeric/calc_matrix.h"
#include "numeric/evaluate.h"
#include "numeric/func_call.h"
#include "numeric/graph_bounds.h"
#include "numeric/range.h"
#include "numeric/value_table.h"

namespace qv {

// While this is off, CalcVariable gives values to predefined symbols only. Even a variable bound
// by BindVarReal or its siblings then counts as having no value.
bool _calcUseDefinitions = true;
double _posInfinity = std::numeric_limits<double>::infinity();
double _negInfinity = -std::numeric_limits<double>::infinity();
double _notANumber = -std::numeric_limits<double>::quiet_NaN();
// One slot per pattern letter, 'a' in slot 0 up to 'z' in slot 25, pointing at an entry in stack
// format. Null means that the letter has no argument, and CalcPatternLetter answers NaN for it.
std::array<const uint8_t*, CALC_ARG_FRAMES> _calcArgFrames{};

namespace {

constexpr double PI_VALUE = 3.141592653589793;
constexpr double E_VALUE = 2.718281828459045;
constexpr double DEGREE_VALUE = 0.017453292519943295;
// A pattern letter's copy needs this much free room beyond the entry.
constexpr size_t ARG_COPY_MARGIN = 5;

// The variable a HeldUnknown keeps from taking a value, or null.
MathObj heldUnknown = nullptr;

// A child that must be there: a missing one has no value.
void CalcChild(MathObj obj, int32_t i) {
    MathObj child = Child(obj, i);
    if (child == nullptr) {
        PushReal(_notANumber);
        return;
    }
    Calc(child);
}

// The code must be a nonzero symbol code. A predefined symbol that is neither a listed constant
// nor a graph bound raises an error naming var, so the caller may take a normal return to mean
// that a value was pushed.
void PushConstant(MathObj var, int32_t code) {
    switch (code) {
    case PI_CODE:
        PushReal(PI_VALUE);
        return;
    case E_CODE:
        PushReal(E_VALUE);
        return;
    case INFINITY_CODE:
        PushReal(_posInfinity);
        return;
    case IMAGINARY_UNIT_CODE:
        PushComplex(0, 1);
        return;
    case DEGREE_CODE:
        PushReal(DEGREE_VALUE);
        return;
    default:
        break;
    }
    if (code >= FIRST_GRAPH_BOUND_CODE && code <= LAST_GRAPH_BOUND_CODE) {
        // Graph bounds take their values from the enclosing graph; outside one they are
        // undefined.
        PushReal(GraphBoundValue(code, [](MathObj end) {
            Calc(end);
            return PopReal();
        }));
        return;
    }
    ThrowErrorObj(CantUsePredefinedError, var);
}

void PushBoundValue(const KnowledgeRecord& record) {
    switch (record.valueKind) {
    case KN_VALUE_INT:
        PushInt(static_cast<int32_t>(record.value[0]));
        return;
    case KN_VALUE_REAL: {
        const double x = record.value[0];
        // Adding 0.5 and rounding down gives back x only when x is whole: 3.0 gives floor(3.5) = 3
        // and is pushed as an integer, while 2.5 gives floor(3.0) = 3 and stays real. NaN fails
        // the comparison and an infinity fails the limits, so the cast to int32 is reached only by
        // values that fit.
        const double k = std::floor(x + 0.5);
        if (k == x && k >= -CALC_INT_LIMIT && k <= CALC_INT_LIMIT) {
            PushInt(static_cast<int32_t>(k));
        } else {
            PushReal(x);
        }
        return;
    }
    default:
        PushComplex(record.value[0], record.value[1]);
    }
}

// --- Evaluators ------------------------------------------------------------------------------

using Evaluator = void (*)(MathObj);

// Fills the table slots of types that have no evaluator. It still pushes a value after the failed
// check, because the evaluators above it count on finding an operand.
void UndefCalc(MathObj) {
    QV_CHECK(false, "UndefCalc");
    PushReal(_notANumber);
}

void CalcParen(MathObj obj) {
    CalcChild(obj, 0);
}

void CalcIntLeaf(MathObj obj) {
    PushInt(IntObjValue(obj));
}

void CalcRealLeaf(MathObj obj) {
    PushReal(RealObjValue(obj));
}

void CalcNumText(MathObj obj) {
    const double x = NumTextObjValue(obj);
    // The same whole-number test as in PushBoundValue, so a number written as text, such as 4.0,
    // takes part in integer arithmetic like an integer leaf.
    const double k = std::floor(x + 0.5);
    if (x == k && k >= -CALC_INT_LIMIT && k <= CALC_INT_LIMIT) {
        PushInt(static_cast<int32_t>(k));
    } else {
        PushReal(x);
    }
}

void CalcPlaceholder(MathObj) {
    PushReal(_notANumber);
}

// Adding after each child keeps at most the running total and one new term on the stack, however
// long the sum is.
void CalcSum(MathObj obj) {
    CalcChild(obj, 0);
    for (int32_t i = 1; i < SubObjCount(obj); ++i) {
        CalcChild(obj, i);
        AddTop();
    }
}

void CalcNegation(MathObj obj) {
    CalcChild(obj, 0);
    NegateTop();
}

// An empty product is 1. It has to be caught here because CalcProduct starts from the last factor
// and needs at least one.
void CalcProductNode(MathObj obj) {
    if (SubObjCount(obj) == 0) {
        PushInt(1);
        return;
    }
    CalcProduct(obj, 0);
}

void CalcQuotient(MathObj obj) {
    CalcChild(obj, 0);
    CalcChild(obj, 1);
    DivideTop();
}

void CalcPower(MathObj obj) {
    CalcChild(obj, 0);
    CalcChild(obj, 1);
    PowerTop();
}

// Evaluates radicand ^ (1 / index), so a cube root becomes a power with exponent 1/3 and follows
// PowerTop's rules. The children are copied because the temporary power owns its parts while obj
// keeps its own.
void CalcRoot(MathObj obj) {
    MathObj radicand = Child(obj, 0);
    MathObj index = Child(obj, 1);
    if (radicand == nullptr || index == nullptr) {
        PushReal(_notANumber);
        return;
    }
    const OwnedObj power(
        BuildNode(NewPowerObj, OwnCopy(radicand), OwnNew(NewReciprocalObj(DupObj(index)))));
    try {
        Calc(power.get());
    } catch (const QvError&) {
        // The power goes with this frame: the error names the root, which stays.
        SetErrorObj(obj);
        throw;
    }
}

void CalcSqrt(MathObj obj) {
    CalcChild(obj, 0);
    SqrtTop();
}

void CalcAbs(MathObj obj) {
    CalcChild(obj, 0);
    AbsTop();
}

void CalcFactorial(MathObj obj) {
    CalcChild(obj, 0);
    FactorialTop();
}

void CalcConjugate(MathObj obj) {
    CalcChild(obj, 0);
    ConjTransposeTop();
}

void CalcCross(MathObj obj) {
    CalcChild(obj, 0);
    CalcChild(obj, 1);
    CrossTop();
}

void CalcDot(MathObj obj) {
    CalcChild(obj, 0);
    CalcChild(obj, 1);
    DotTop();
}

// Pushes the elements row by row, which is the order BuildMatrix is given them in. The size limit
// comes after the elements, so an error inside an element is reported before MatrixTooBigError.
void CalcMatrix(MathObj obj) {
    const MatrixDims dims = GetMatrixDims(obj);
    for (int32_t i = 0; i < dims.rows * dims.columns; ++i) {
        CalcChild(obj, i);
        CheckTopScalar(_calcStackTop);
    }
    if (dims.rows > MAX_CALC_MATRIX_DIM || dims.columns > MAX_CALC_MATRIX_DIM) {
        ThrowErrorObj(MatrixTooBigError, obj);
    }
    BuildMatrix(dims.rows, dims.columns);
}

// A condition's truth: 1 true, 0 false, -1 undefined.
int32_t PopCondition() {
    if (TopIsScalar() && TopType() == CALC_INT) {
        return PopInt() != 0 ? 1 : 0;
    }
    const double x = PopReal();
    if (std::isnan(x)) {
        return -1;
    }
    return x != 0 ? 1 : 0;
}

// Child 0 is a two-column matrix with the value on the left and its condition on the right, so row
// i uses children 2i and 2i + 1. Rows are tried from the top and only the chosen value is
// evaluated, so an error in another row's value does not surface. An undefined condition ends the
// search with NaN, since whether that row applies cannot be told, and NaN is also the answer when
// no row holds.
void CalcPiecewise(MathObj obj) {
    MathObj m = Child(obj, 0);
    if (m == nullptr || ObjType(m) != OBJ_MATRIX || GetMatrixDims(m).columns != 2) {
        ThrowErrorObj(BadConditionalError, obj);
    }
    const int32_t rows = GetMatrixDims(m).rows;
    for (int32_t i = 0; i < rows; ++i) {
        CalcChild(m, 2 * i + 1);
        const int32_t truth = PopCondition();
        if (truth < 0) {
            PushReal(_notANumber);
            return;
        }
        if (truth > 0) {
            CalcChild(m, 2 * i);
            return;
        }
    }
    PushReal(_notANumber);
}

void CalcRelation(MathObj obj) {
    CalcChild(obj, 0);
    CalcChild(obj, 1);
    // The right side was pushed last and so comes off first. NaN is tested separately because an
    // ordinary comparison with NaN is false, and that would turn an undefined relation into a
    // definite 0; PopCondition relies on the NaN to report "undefined".
    const double right = PopReal();
    const double left = PopReal();
    if (std::isnan(left) || std::isnan(right)) {
        PushReal(_notANumber);
        return;
    }
    PushInt(RelationHolds(ObjType(obj), left, right) ? 1 : 0);
}

void CalcEquality(MathObj obj) {
    CalcChild(obj, 0);
    CalcChild(obj, 1);
    if (!TopIsScalar()) {
        const uint8_t* right = _calcStackTop;
        const uint8_t* left = StackEntryAt(1);
        // The sizes are compared first so that memcmp does not read past the shorter entry. Both
        // entries stay on the stack during the comparison and are dropped together afterwards.
        const size_t size = StackEntrySize(right);
        // Entries compare byte for byte, so an integer matrix never equals a real one.
        const bool same = size == StackEntrySize(left) && std::memcmp(left, right, size) == 0;
        DropStackEntries(0, 2);
        PushInt(same ? 1 : 0);
        return;
    }
    // One complex side is enough to compare both as complex. Real and imaginary parts are tested
    // separately, each with its own relative tolerance, so a large real part cannot hide a
    // difference in a small imaginary part.
    if (TopType() == CALC_COMPLEX || static_cast<char>(StackEntryAt(1)[0]) == CALC_COMPLEX) {
        const ComplexValue b = PopComplex();
        const ComplexValue a = PopComplex();
        if (std::isnan(a.re) || std::isnan(a.im) || std::isnan(b.re) || std::isnan(b.im)) {
            PushReal(_notANumber);
            return;
        }
        PushInt(RelEqual(a.re, b.re) && RelEqual(a.im, b.im) ? 1 : 0);
        return;
    }
    const double b = PopReal();
    const double a = PopReal();
    if (std::isnan(a) || std::isnan(b)) {
        PushReal(_notANumber);
        return;
    }
    PushInt(RelEqual(a, b) ? 1 : 0);
}

// Computes 1 - equality. The 1 lies below the operands, out of CalcEquality's reach: equal sides
// give 1 - 1 = 0, unequal ones 1 - 0 = 1, and the NaN of an undefined comparison carries through
// the sum.
void CalcNotEqual(MathObj obj) {
    PushInt(1);
    CalcEquality(obj);
    NegateTop();
    AddTop();
}

void CalcVariableNode(MathObj obj) {
    if (!CalcVariable(obj)) {
        ThrowErrorObj(VarUndefinedError, obj);
    }
}

// BindName decides what the name stands for. When that is not a variable the result is NaN, not an
// error, unlike an undefined variable, which throws.
void CalcName(MathObj obj) {
    if (BindName(obj) == OBJ_VAR) {
        CalcVariableNode(obj);
        return;
    }
    PushReal(_notANumber);
}

void CalcPatternLetter(MathObj obj) {
    const std::string text = ObjText(obj);
    const int32_t slot = text.empty() ? -1 : text[0] - 'a';
    const uint8_t* entry =
        slot >= 0 && slot < CALC_ARG_FRAMES ? _calcArgFrames[static_cast<size_t>(slot)] : nullptr;
    if (entry == nullptr) {
        PushReal(_notANumber);
        return;
    }
    const size_t size = StackEntrySize(entry);
    // The free room is the distance from the base up to the top, because pushing lowers the top.
    // The copy must fit there with the margin to spare.
    if (static_cast<size_t>(_calcStackTop - _calcStackBase) <= size + ARG_COPY_MARGIN) {
        xThrowError(CalcStackOflowError);
    }
    // The offset is taken before the top moves. With an entry 40 bytes above the top and a size of
    // 9, the top drops by 9 and the source becomes new top + 9 + 40, which is the original entry
    // again.
    const ptrdiff_t offset = entry - _calcStackTop;
    _calcStackTop -= size;
    std::memmove(_calcStackTop, _calcStackTop + size + offset, size);
}

// The element of a matrix object picked by the subscript on top of the stack; false when
// a single index on a matrix of several rows and columns leaves it to the stack.
bool SubscriptMatrixObject(MathObj m, MathObj subscript) {
    // Evaluates the subscript first and then just the chosen element, so the rest of the matrix
    // costs nothing and cannot raise an error. Indices are zero-based here: in a 2 by 3 matrix,
    // row 1 and column 2 give 1 * 3 + 2 = 5, the last child. An index out of range gives NaN.
    const MatrixDims dims = GetMatrixDims(m);
    Calc(subscript);
    const CalcIndices index = PopIndices();
    int32_t element = -1;
    if (!index.single) {
        if (index.row >= 0 && index.row < dims.rows && index.column >= 0 &&
            index.column < dims.columns) {
            element = index.row * dims.columns + index.column;
        }
    } else if (dims.rows == 1 || dims.columns == 1) {
        if (index.row >= 0 && index.row < dims.rows * dims.columns) {
            element = index.row;
        }
    } else {
        // The subscript has already been popped, so the stack is as it was on entry and
        // CalcSubscript can evaluate base and subscript afresh.
        return false;
    }
    (void)ContingIndex(nullptr, m);
    if (element < 0) {
        PushReal(_notANumber);
        return true;
    }
    CheckStackDepth(m);
    CalcChild(m, element);
    return true;
}

// Tries three readings in order: the whole subscripted object as a variable with its own value,
// then a base that is or is defined as a matrix object, then the general case with base and
// subscript both on the stack. The order matters because a value given to the subscripted name
// itself must win over indexing into its base.
void CalcSubscript(MathObj obj) {
    if (_calcUseDefinitions && IsVarObj(obj) && CalcVariable(obj)) {
        return;
    }
    MathObj base = Child(obj, 0);
    MathObj subscript = Child(obj, 1);
    if (base == nullptr || subscript == nullptr) {
        PushReal(_notANumber);
        return;
    }
    // Follows a chain of definitions, so that with a defined as b and b defined as a matrix, a
    // subscript on a still picks the element directly. The chain ends at a matrix, at something
    // that is not a variable, or where there is no definition.
    MathObj target = base;
    while (_calcUseDefinitions && target != nullptr && ObjType(target) != OBJ_MATRIX &&
           IsVarObj(target)) {
        target = GetVarDefinition(target, true, true);
    }
    if (target != nullptr && ObjType(target) == OBJ_MATRIX &&
        SubscriptMatrixObject(target, subscript)) {
        return;
    }
    Calc(base);
    Calc(subscript);
    SubscriptTop();
}

bool IsBinding(MathObj eq) {
    return eq != nullptr && ObjType(eq) == OBJ_EQUAL && SubObjCount(eq) == 2 &&
           GetSubObj(eq, 0) != nullptr && GetSubObj(eq, 1) != nullptr && IsVarObj(GetSubObj(eq, 0));
}

// With one binding this is the value of expr there; with two it is the value at the second minus
// the value at the first. For x^2 between x = 1 and x = 3 the stack holds 9, then 9 and 1, then 9
// and -1, and ends as 8. Both bindings must name the same variable.
void CalcEvalBar(MathObj obj) {
    MathObj expr = Child(obj, 0);
    MathObj first = Child(obj, 1);
    MathObj second = Child(obj, 2);
    if (expr == nullptr || !IsBinding(first) || (SubObjCount(obj) > 2 && !IsBinding(second))) {
        ThrowErrorObj(BadEvalAtError, obj);
    }
    MathObj var = GetSubObj(first, 0);
    if (SubObjCount(obj) <= 2) {
        CalcWithBinding(var, GetSubObj(first, 1), expr);
        return;
    }
    if (!SameObj(var, GetSubObj(second, 0))) {
        ThrowErrorObj(BadEvalAtError, obj);
    }
    CalcWithBinding(var, GetSubObj(second, 1), expr);
    CalcWithBinding(var, GetSubObj(first, 1), expr);
    NegateTop();
    AddTop();
}

// A summation has a value only as a factor with something after it, where CalcProduct handles it.
// Reached through the table, as a node on its own or as the last factor, it has no body to sum.
void CalcTooAbstract(MathObj obj) {
    ThrowErrorObj(TooAbstractError, obj);
}

// A d/dx or partial operator written with its operand as its second child is evaluated as
// the product operator x operand; other operators have no value of their own.
void CalcDerivOp(MathObj obj) {
    const char kind = DerivOpKind(obj);
    if ((kind != DERIV_KIND_D_OVER_DX && kind != DERIV_KIND_P_OVER_PX) ||
        Child(obj, 1) == nullptr) {
        ThrowErrorObj(TooAbstractError, obj);
    }
    // CalcProduct finds the operator as factor 0 of this product and hands it to
    // CalcDerivativeValue, with the operand's copy standing after it. One code path thus serves
    // both ways of writing a derivative.
    const OwnedObj product(BuildNode(NewProductObj, OwnCopy(obj), OwnCopy(GetSubObj(obj, 1))));
    Calc(product.get());
}

// Unbinds the index when the loop ends, however it ends.
class IndexBinding {
public:
    // Does not bind anything itself: the caller binds var before or after creating this object,
    // and may bind it again on each pass. Only the unbinding is tied to the scope.
    explicit IndexBinding(MathObj var)
        : var_(var) {}
    ~IndexBinding() {
        // An exception leaving a destructor would end the program, above all while another error
        // is already unwinding the stack, so a failure here is only logged as a failed check.
        try {
            UnbindVar(var_);
        } catch (const QvError&) {
            QV_CHECK(false, "UnbindVar");
        }
    }
    IndexBinding(const IndexBinding&) = delete;
    IndexBinding& operator=(const IndexBinding&) = delete;
    IndexBinding(IndexBinding&&) = delete;
    IndexBinding& operator=(IndexBinding&&) = delete;

private:
    MathObj var_ = nullptr;
};

// Both ends are included. The defaults, 0 to -1, describe an empty range.
struct IndexRange {
    MathObj var = nullptr;
    int32_t from = 0;
    int32_t to = -1;
};

// An index spec (index, from, to) of an integer range; other ranges are too abstract here.
IndexRange ReadIndexRange(MathObj owner, MathObj index, MathObj from, MathObj to) {
    if (index == nullptr || from == nullptr || to == nullptr) {
        ThrowErrorObj(TooAbstractError, owner);
    }
    if (!IsVarObj(index) || GetClass(index) != CLASS_VARIABLE) {
        ThrowErrorObj(BadSummationIndexError, index);
    }
    // The bounds are evaluated before the index is bound, so they see the surroundings of the sum
    // and may use the index of an enclosing one.
    Calc(from);
    const int32_t lo = PopInt();
    Calc(to);
    const int32_t hi = PopInt();
    return {index, lo, hi};
}

// Frees the range and unbinds its variable however the loop ends.
class RangeScope {
public:
    explicit RangeScope(Range& range)
        : range_(range) {}
    ~RangeScope() {
        // The variable is still null if the set-up failed before finding it, and then there is
        // nothing to unbind. The range itself is freed in either case.
        try {
            if (range_.variable != nullptr) {
                UnbindVar(range_.variable);
            }
        } catch (const QvError&) {
            QV_CHECK(false, "UnbindVar");
        }
        RangeFree(range_);
    }
    RangeScope(const RangeScope&) = delete;
    RangeScope& operator=(const RangeScope&) = delete;
    RangeScope(RangeScope&&) = delete;
    RangeScope& operator=(RangeScope&&) = delete;

private:
    Range& range_;
};

// The sum (or product) of body's values over a range spec "v = a : b": 0 (1) when empty.
template <class Body>
void CalcOverRange(MathObj spec, bool product, Body body) {
    if (spec == nullptr) {
        ThrowErrorObj(BadRangeSpecError, spec);
    }
    Range range;
    // Created before the set-up, so that an error halfway through initFromExpr still releases what
    // the range already holds.
    const RangeScope scope(range);
    range.initFromExpr(spec, 1, RANGE_STEP);
    if (range.lastIndex < 0) {
        PushInt(product ? 1 : 0);
        return;
    }
    if (!product) {
        // The set-up bound the first value.
        body();
        for (range.index = 1; range.index <= range.lastIndex; ++range.index) {
            range.putCurrent();
            body();
            AddTop();
            xCheckAbort();
        }
        return;
    }
    // Products run from the last value down.
    for (range.index = range.lastIndex; range.index >= 0; --range.index) {
        // Going down puts the earlier factor on top when MultiplyTop runs, the same arrangement
        // CalcProduct uses, so matrix factors keep their written order. The last value has to be
        // bound explicitly because the set-up left the first one bound.
        range.putCurrent();
        body();
        if (range.index != range.lastIndex) {
            MultiplyTop();
            xCheckAbort();
        }
    }
}

// The rest of the product from factor k + 1 on, under a summation at k.
void CalcSumFactor(MathObj product, int32_t k, MathObj sum) {
    // A summation comes in three shapes: index and single value, index with two integer bounds, or
    // a range spec. In each of them the factors after it are its body and are evaluated again for
    // every term, while the factors before it are multiplied in once by CalcProduct.
    if (SubObjCount(sum) == 2) {
        MathObj index = Child(sum, 0);
        Calc(Child(sum, 1));
        BindVarFromStack(index);
        const IndexBinding binding(index);
        CalcProduct(product, k + 1);
        return;
    }
    if (SubObjCount(sum) != 3) {
        CalcOverRange(Child(sum, 0), /*product=*/false, [&] { CalcProduct(product, k + 1); });
        return;
    }
    const IndexRange range = ReadIndexRange(sum, Child(sum, 0), Child(sum, 1), Child(sum, 2));
    if (range.from > range.to) {
        PushInt(0);
        return;
    }
    // The first term starts the sum: a sum of vectors must not begin with the scalar 0,
    // which adds only to square matrices.
    const IndexBinding binding(range.var);
    // The counter is 64 bits wide so that a range ending at the largest int32 can step past its
    // end and stop; an int32 counter would overflow there.
    for (int64_t i = range.from; i <= range.to; ++i) {
        BindVarInt(range.var, static_cast<int32_t>(i));
        CalcProduct(product, k + 1);
        if (i != range.from) {
            AddTop();
        }
        xCheckAbort();
    }
}

// Child 0 is the body. Three children mean one value for the index, four mean integer bounds, and
// other counts are read as a range spec in child 1. An empty range gives 1.
void CalcIndexProduct(MathObj obj) {
    if (SubObjCount(obj) == 3) {
        CalcWithBinding(Child(obj, 1), Child(obj, 2), Child(obj, 0));
        return;
    }
    if (SubObjCount(obj) != 4) {
        CalcOverRange(Child(obj, 1), /*product=*/true, [&] { CalcChild(obj, 0); });
        return;
    }
    const IndexRange range = ReadIndexRange(obj, Child(obj, 1), Child(obj, 2), Child(obj, 3));
    if (range.from > range.to) {
        PushInt(1);
        return;
    }
    const IndexBinding binding(range.var);
    // Runs downward for the same reason as in CalcOverRange: the factor with the lower index must
    // be on top when the two are multiplied. The 64-bit counter can also step below the smallest
    // int32.
    for (int64_t i = range.to; i >= range.from; --i) {
        BindVarInt(range.var, static_cast<int32_t>(i));
        CalcChild(obj, 0);
        if (i != range.to) {
            MultiplyTop();
        }
        xCheckAbort();
    }
}

// NOLINTNEXTLINE(readability-identifier-naming): an established name
constexpr TypeTable<Evaluator> CalcTable =
    TypeTable<Evaluator>(UndefCalc)
        .set({OBJ_PAREN}, CalcParen)
        .set({OBJ_INT}, CalcIntLeaf)
        .set({OBJ_REAL}, CalcRealLeaf)
        .set({OBJ_NUM_TEXT}, CalcNumText)
        .set({OBJ_PLACEHOLDER}, CalcPlaceholder)
        .set({OBJ_SUM}, CalcSum)
        .set({OBJ_NEG}, CalcNegation)
        .set({OBJ_PRODUCT}, CalcProductNode)
        .set({OBJ_QUOTIENT}, CalcQuotient)
        .set({OBJ_POWER}, CalcPower)
        .set({OBJ_NTH_ROOT}, CalcRoot)
        .set({OBJ_SQRT}, CalcSqrt)
        .set({OBJ_ABS}, CalcAbs)
        .set({OBJ_FACTORIAL}, CalcFactorial)
        .set({OBJ_CONJUGATE}, CalcConjugate)
        .set({OBJ_CROSS}, CalcCross)
        .set({OBJ_DOT}, CalcDot)
        .set({OBJ_MATRIX}, CalcMatrix)
        .set({OBJ_PIECEWISE}, CalcPiecewise)
        .set({OBJ_LESS, OBJ_GREATER, OBJ_LESS_EQUAL, OBJ_GREATER_EQUAL}, CalcRelation)
        .set({OBJ_EQUAL}, CalcEquality)
        .set({OBJ_NOT_EQUAL}, CalcNotEqual)
        .set({OBJ_VAR}, CalcVariableNode)
        .set({OBJ_NAME}, CalcName)
        .set({OBJ_PATTERN}, CalcPatternLetter)
        .set({OBJ_SUBSCRIPT}, CalcSubscript)
        .set({OBJ_APPLY}, CalcFuncCall)
        .set({OBJ_EVAL_BAR}, CalcEvalBar)
        .set({OBJ_INTEGRAL}, CalcIntegral)
        .set({OBJ_LIMIT}, CalcLimit)
        .set({OBJ_RANGE, OBJ_SUMMATION}, CalcTooAbstract)
        .set({OBJ_INDEX_PRODUCT}, CalcIndexProduct)
        .set({OBJ_DERIV_OP}, CalcDerivOp);

// Tells whether a factor governs what follows it instead of being multiplied in. A differential d
// counts only as the second last factor, directly before its variable; elsewhere it is an ordinary
// factor. BindNumberOrName must run before the test, so that the test sees what the name stands
// for.
bool IsSpecialFactor(MathObj product, int32_t k, MathObj factor) {
    const char type = ObjType(factor);
    if (type == OBJ_DERIV_OP || type == OBJ_SUMMATION) {
        return true;
    }
    if (k != SubObjCount(product) - 2) {
        return false;
    }
    BindNumberOrName(factor);
    return IsDifferentialD(factor);
}

// Errors after which CalcToObj keeps what it cannot evaluate.
bool IsAbstractionError(int32_t code) {
    switch (code) {
    case CantUsePredefinedError:
    case CantEvalFunctionError:
    case MustBeScalarError:
    case MustBeRealVectorError:
    case MustBeReal3VectorError:
    case TooAbstractError:
    case ComplexToRealError:
    case VarUndefinedError:
        return true;
    default:
        return false;
    }
}

// The children CalcToObj evaluates one by one when the whole has no value.
int32_t SkippedChild(char type) {
    // The skipped child is the function of a call or the index or range spec of a sum or product,
    // which has to stay symbolic for the node to keep its meaning.
    switch (type) {
    case OBJ_APPLY:
    case OBJ_INTEGRAL:
    case OBJ_DERIV_OP:
    case OBJ_SUMMATION:
        return 0;
    case OBJ_INDEX_PRODUCT:
        return 1;
    default:
        return -1;
    }
}

// Takes ownership of obj and returns it with its children replaced. Each child is detached first
// because CalcToObj owns its argument and may hand back a different object. If one of them throws,
// owner frees the rest of the tree.
MathObj CalcChildrenToObj(MathObj obj) {
    OwnedObj owner(obj);
    const int32_t skipped = SkippedChild(ObjType(obj));
    const int32_t first = FirstSubObjIndex(obj);
    for (int32_t i = first; i < SubObjCount(obj); ++i) {
        if (i == skipped || GetSubObj(obj, i) == nullptr) {
            continue;
        }
        MathObj child = DetachSubObj(obj, i);
        SetSubObj(obj, i, CalcToObj(child));
    }
    return owner.release();
}

// Nests like the typed entry points: Newton's method converts its expression while the
// expression that calls it is being evaluated, whose entries must stay.
MathObj CalcWholeToObj(MathObj obj) {
    const CalcSession session(obj, true);
    Calc(obj);
    MathObj value = PopObject();
    session.end();
    return value;
}

// Evaluations under way: a typed entry point called inside one (a range bound read while a
// sum is computed) works above the outer entries instead of emptying the stack.
int32_t calcNesting = 0;

// Counts the Calc calls in progress, also when one ends by an exception. A CalcSession opened
// while the count is above zero treats itself as nested.
struct NestingScope {
    NestingScope() { ++calcNesting; }
    ~NestingScope() { --calcNesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    NestingScope(NestingScope&&) = delete;
    NestingScope& operator=(NestingScope&&) = delete;
};

KnowledgeRecord& BindingRecord(MathObj var) {
    KnBuild(var);
    return GetVarKnowledge(var).get();
}

} // namespace

static_assert(CALC_ARG_FRAMES == 26, "CalcSession keeps one saved frame per pattern letter");

CalcSession::CalcSession(MathObj obj, bool useDefinitions, bool aboveOuter)
    : savedObj_(_calcCurrentObj)
    , savedTop_(_calcStackTop)
    , savedFrames_(_calcArgFrames)
    , savedUse_(_calcUseDefinitions)
    , nested_(calcNesting > 0 || aboveOuter)
    , exceptions_(std::uncaught_exceptions()) {
    SetErrorObj(obj);
    if (nested_) {
        // With aboveOuter set there may be no stack yet. The saved top has to be read again after
        // creating it, or the destructor would put back a null top.
        if (_calcStackTop == nullptr) {
            InitCalcStack();
            savedTop_ = _calcStackTop;
        }
        _calcUseDefinitions = useDefinitions;
        // An inner expression must not see the arguments of the function call around it, so the
        // letters start out empty; the destructor brings the outer ones back.
        _calcArgFrames.fill(nullptr);
    } else {
        BeginCalc(useDefinitions);
    }
}

CalcSession::~CalcSession() {
    // Compares with the count taken at construction instead of with zero, so a session opened
    // while some earlier exception is unwinding does not take that one for its own failure.
    const bool failed = std::uncaught_exceptions() != exceptions_;
    if (nested_) {
        _calcStackTop = savedTop_;
        _calcArgFrames = savedFrames_;
        _calcUseDefinitions = savedUse_;
    } else if (failed) {
        // The evaluation started on an empty stack; what it pushed before it failed is
        // dropped, so that whoever caught the error (a graph sampling point by point) finds
        // the stack as it was.
        ResetCalcStack();
    }
    // After a failure the error object is left at the node that failed, since whoever catches the
    // error needs it: CalcFailingVar reads it after its session has ended.
    if (!failed) {
        SetErrorObj(savedObj_);
    }
}

// Must come after the result has been popped. A mismatch means that some evaluator pushed or
// popped one entry too many.
void CalcSession::end() const {
    if (nested_) {
        QV_CHECK(_calcStackTop == savedTop_, "EndCalc");
    } else {
        EndCalc();
    }
}

void InitInfinities() {
    _posInfinity = std::numeric_limits<double>::infinity();
    _negInfinity = -_posInfinity;
    _notANumber = -std::numeric_limits<double>::quiet_NaN();
}

void InitFloatingPoint() {
}

void BeginCalc(bool useDefinitions) {
    ResetCalcStack();
    _calcUseDefinitions = useDefinitions;
    _calcArgFrames.fill(nullptr);
}

// The previous error object is put back only on a normal return. When an evaluator throws, the
// innermost node stays recorded as the place of the error. A child that may be missing should go
// through CalcChild, which tests for null first.
void Calc(MathObj obj) {
    const NestingScope nesting;
    MathObj saved = _calcCurrentObj;
    SetErrorObj(obj);
    CalcTable[ObjType(obj)](obj);
    SetErrorObj(saved);
}

void EndCalc() {
    QV_CHECK(CalcStackEmpty(), "EndCalc");
}

// The pattern of the typed entry points: open a session, evaluate, pop in the wanted type, then
// check the stack. They differ only in the pop, which decides which values are accepted.
double CalcReal(MathObj obj) {
    const CalcSession session(obj, true);
    Calc(obj);
    const double x = PopReal();
    session.end();
    return x;
}

int32_t CalcInt(MathObj obj) {
    const CalcSession session(obj, true);
    Calc(obj);
    const int32_t n = PopInt();
    session.end();
    return n;
}

ComplexValue CalcComplex(MathObj obj) {
    const CalcSession session(obj, true);
    Calc(obj);
    const ComplexValue z = PopComplex();
    session.end();
    return z;
}

Vec2 CalcVector2(MathObj obj) {
    const CalcSession session(obj, true);
    Calc(obj);
    const Vec2 v = Pop2Vector();
    session.end();
    return v;
}

Vec3 CalcVector3(MathObj obj) {
    const CalcSession session(obj, true);
    Calc(obj);
    const Vec3 v = Pop3Vector();
    session.end();
    return v;
}

void ManipulateCalculate() {
    ApplyToSelections(CalcAndSimplify, STEP_CALCULATE);
}

MathObj CalcAndSimplify(MathObj obj) {
    // The value is simplified at least once, also with automatic re-simplification off: that
    // pass is what applies the notebook's rule rows (a user function g(?x) -> ... written as a
    // rule), which the evaluation itself leaves alone. Numbers were asked for: an integral
    // left symbolic is answered with decimals where its coefficients do not fit.
    const DecimalAnswersAsked numbers;
    return SimplifyForCommand(CalcToObj(obj));
}

// Takes ownership of obj and returns an object the caller owns; null gives null. If x has no
// value, x + 2 * 3 fails as a whole, its children are then tried one by one, and the result is x +
// 6.
MathObj CalcToObj(MathObj obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    // obj is ours until it is handed on, also when an error or the user stops the work.
    OwnedObj owner(obj);
    // An equation is evaluated side by side. As a whole it would go to CalcEquality and collapse
    // to 1 or 0, whereas y = 2 + 3 should come out as y = 5.
    if (ObjType(obj) == OBJ_EQUAL && SubObjCount(obj) == 2) {
        for (int32_t i = 0; i < 2; ++i) {
            if (GetSubObj(obj, i) != nullptr) {
                MathObj side = DetachSubObj(obj, i);
                SetSubObj(obj, i, CalcToObj(side));
            }
        }
        return owner.release();
    }
    try {
        const ErrorFrame frame;
        return CalcWholeToObj(obj);
    } catch (const QvError& e) {
        // Only errors that mean "too abstract for a number" lead to the fallback. Others, the
        // user's interrupt among them, go on to the caller, and owner frees obj on the way.
        if (!IsAbstractionError(e.code)) {
            throw;
        }
        // The error has been dealt with here, so its traces are cleared before the children are
        // evaluated.
        xClearFatalErrorFlag();
        ClearErrorObj();
    }
    return CalcChildrenToObj(owner.release());
}

// Pushes the product of factors k to the last, working from right to left. For 2, a summation of i
// from 1 to 3, and i, the scan stops at factor 1, the summation evaluates the factors from 2 on as
// 1 + 2 + 3 = 6, and the closing loop multiplies by factor 0 to give 12.
void CalcProduct(MathObj product, int32_t k) {
    const int32_t n = SubObjCount(product);
    int32_t special = k;
    // The scan stops before the last factor, so a special factor has at least one factor after it
    // and the recursive calls with k + 1 stay within the product.
    while (special < n - 1 && !IsSpecialFactor(product, special, GetSubObj(product, special))) {
        ++special;
    }
    if (special < n - 1) {
        MathObj factor = GetSubObj(product, special);
        if (ObjType(factor) == OBJ_SUMMATION) {
            CalcSumFactor(product, special, factor);
        } else if (ObjType(factor) == OBJ_DERIV_OP) {
            CalcDerivativeValue(product, special, factor);
        } else {
            // d x as the last two factors stands for the value of the differential of x.
            MathObj var = GetSubObj(product, n - 1);
            if (var == nullptr || !IsVarObj(var)) {
                ThrowErrorObj(TooAbstractError, factor);
            }
            CalcVarValue(var);
        }
    } else {
        CalcChild(product, n - 1);
    }
    // Starts just left of what is already on the stack. Without a special factor, special is n -
    // 1, so four factors run through 2, 1, 0; with one at position 1, only factor 0 is left.
    // MultiplyTop finds the left factor on top, which keeps matrix products in order.
    for (int32_t i = std::min(special, n - 1) - 1; i >= k; --i) {
        CalcChild(product, i);
        xCheckAbort();
        MultiplyTop();
    }
}

// Holders nest, and the innermost one decides: it replaces the outer variable for its lifetime and
// the destructor puts that one back. Only the pointer is kept, so var must outlive the holder.
HeldUnknown::HeldUnknown(MathObj var)
    : saved_(heldUnknown) {
    heldUnknown = var;
}

HeldUnknown::~HeldUnknown() {
    heldUnknown = saved_;
}

// Pushes the variable's value and returns true, or returns false with nothing pushed, so callers
// can try something else or raise the error themselves. Predefined symbols come first and do not
// depend on the definitions switch.
bool CalcVariable(MathObj var) {
    const int32_t code = SymbolCodeOf(var);
    if (code != 0) {
        PushConstant(var, code);
        return true;
    }
    if (!_calcUseDefinitions || (heldUnknown != nullptr && SameObj(var, heldUnknown))) {
        return false;
    }
    const KnowledgeRecord& record = GetVarKnowledge(var).get();
    // A bound value goes before a definition, so a summation index or a point of evaluation hides
    // whatever the same name is defined as.
    if ((record.flags & KN_VALUE_BOUND) != 0) {
        PushBoundValue(record);
        return true;
    }
    MathObj def = GetVarDefinition(var, true, false);
    if (def == nullptr) {
        return false;
    }
    // A definition may lead to further definitions, each one nesting Calc more deeply, so the
    // depth is checked before going on.
    CheckStackDepth(def);
    if (ObjType(def) == OBJ_VALUE_TABLE) {
        NumTableLookup(nullptr, def);
    } else {
        Calc(def);
    }
    // The value depends on the defining row.
    (void)ContingIndex(nullptr, def);
    return true;
}

// Finds a variable that keeps obj from having a value, or returns null. The first pass uses
// definitions. If it fails at something other than a variable, the second pass runs without them,
// where a variable that is not a predefined symbol fails as soon as it is reached. Success in
// either pass gives null.
MathObj CalcFailingVar(MathObj obj) {
    for (const bool useDefinitions : {true, false}) {
        try {
            const ErrorFrame frame;
            const CalcSession session(obj, useDefinitions);
            Calc(obj);
            return nullptr;
        } catch (const QvError& e) {
            if (e.code == oUserInterruptError) {
                throw;
            }
            MathObj failing = _calcCurrentObj;
            if (failing != nullptr && IsVarObj(failing)) {
                return failing;
            }
        }
    }
    return nullptr;
}

// Returns false only when evaluating the definition raises RecursiveDefineError. Other errors
// pass, because a definition may well contain variables that have no value yet. The other slots
// are not evaluated at all.
bool CalcCheckDefinition(MathObj obj, char slot) {
    if (slot != OBJ_EQUAL && slot != KN_LETTER_FUNCTION && slot != KN_LETTER_DIFFERENTIAL) {
        return true;
    }
    // The check may be the first evaluation of all, before the stack exists, or run inside
    // another evaluation, whose entries, definitions setting and error object it leaves as
    // they were.
    InitCalcStack();
    uint8_t* top = _calcStackTop;
    MathObj errorObj = _calcCurrentObj;
    bool recursed = false;
    try {
        const ErrorFrame frame;
        const CalcSession session(obj, true);
        if (slot == OBJ_EQUAL) {
            Calc(obj);
        } else if (slot == KN_LETTER_FUNCTION) {
            // A function has no value by itself, so it is applied to 0 to make its definition run;
            // the resulting value does not matter. The differential case does the same by putting
            // a d in front of obj.
            const OwnedObj call(BuildNode(NewApplyObj, OwnCopy(obj), OwnNew(NewZeroObj())));
            Calc(call.get());
        } else {
            const OwnedObj product(BuildNode(
                NewProductObj, OwnNew(SpecialSymbolObj(DIFFERENTIAL_CODE)), OwnCopy(obj)));
            Calc(product.get());
        }
    } catch (const QvError& e) {
        recursed = e.code == RecursiveDefineError;
    }
    // The value is never popped here, and after an error the session keeps the error object of the
    // failure, so both are put back by hand.
    _calcStackTop = top;
    SetErrorObj(errorObj);
    return !recursed;
}

void BindVarReal(MathObj var, double x) {
    KnowledgeRecord& record = BindingRecord(var);
    record.flags |= KN_VALUE_BOUND;
    record.valueKind = KN_VALUE_REAL;
    record.value[0] = x;
    record.value[1] = 0;
}

void BindVarInt(MathObj var, int32_t n) {
    KnowledgeRecord& record = BindingRecord(var);
    record.flags |= KN_VALUE_BOUND;
    record.valueKind = KN_VALUE_INT;
    record.value[0] = n;
    record.value[1] = 0;
}

void BindVarComplex(MathObj var, double re, double im) {
    KnowledgeRecord& record = BindingRecord(var);
    record.flags |= KN_VALUE_BOUND;
    record.valueKind = KN_VALUE_COMPLEX;
    record.value[0] = re;
    record.value[1] = im;
}

// Pops the top entry and keeps its kind, so an integer value stays an integer for the arithmetic
// that uses the variable. A matrix is turned away by the scalar check before anything is popped.
void BindVarFromStack(MathObj var) {
    CheckTopScalar(_calcStackTop);
    switch (TopType()) {
    case CALC_INT:
        BindVarInt(var, PopInt());
        return;
    case CALC_REAL:
        BindVarReal(var, PopReal());
        return;
    default: {
        const ComplexValue z = PopComplex();
        BindVarComplex(var, z.re, z.im);
    }
    }
}

// Clears just the flag; kind and numbers stay in the record but are no longer read, and
// CalcVariable goes back to the variable's definition.
void UnbindVar(MathObj var) {
    BindingRecord(var).flags &= static_cast<uint8_t>(~KN_VALUE_BOUND);
}

// Expects var to be bound already, and leaves the value of expr on the stack with var unbound,
// also when the evaluation throws.
void CalcUnbinding(MathObj var, MathObj expr) {
    const IndexBinding binding(var);
    Calc(expr);
}

// The value is computed before var is bound, so a value expression that mentions var itself still
// sees its outer meaning.
void CalcWithBinding(MathObj var, MathObj valueExpr, MathObj expr) {
    Calc(valueExpr);
    BindVarFromStack(var);
    CalcUnbinding(var, expr);
}

// Opens no session: it pushes onto the current stack and pops again, so it belongs inside an
// evaluation that has already set up the stack and the definitions switch.
double CalcAtReal(MathObj var, MathObj expr, double x) {
    BindVarReal(var, x);
    CalcUnbinding(var, expr);
    return PopReal();
}

// The type must be one of the four order relations, since anything else is treated as >=. With NaN
// on either side the result is false, so callers that tell undefined from false must test for it
// first.
bool RelationHolds(char type, double left, double right) noexcept {
    switch (type) {
    case OBJ_LESS:
        return left < right;
    case OBJ_GREATER:
        return left > right;
    case OBJ_LESS_EQUAL:
        return left <= right;
    default:
        return left >= right;
    }
}

bool IsNaN(double x) noexcept {
    return std::isnan(x);
}

bool IsInfinite(double x) noexcept {
    return std::isinf(x);
}

bool IsNotFinite(double x) noexcept {
    return !std::isfinite(x);
}

// The step is relative to the size of x and moves towards plus infinity, so -2 becomes -2 + 2 *
// _calcEpsilon, slightly closer to zero. Zero has no size to scale by and therefore gets a fixed
// smallest step.
double NudgeUp(double x) noexcept {
    if (x == 0 || !std::isfinite(x)) {
        return SMALLEST_NORMAL;
    }
    return x + std::fabs(x) * _calcEpsilon;
}

double NudgeDown(double x) noexcept {
    if (x == 0 || !std::isfinite(x)) {
        return -SMALLEST_NORMAL;
    }
    return x - std::fabs(x) * _calcEpsilon;
}

// Compares the difference with the sum of both magnitudes, so 100 and 100 + d are equal when d /
// 200 is below the tolerance, roughly. Values of opposite sign give a ratio of 1 and differ. Zero
// equals only zero, tested first because 0 / 0 would be NaN.
bool RelEqual(double a, double b) noexcept {
    if (a == 0) {
        return b == 0;
    }
    constexpr double RELATIVE = 0.01 * _calcEpsilon;
    return std::fabs((a - b) / (std::fabs(a) + std::fabs(b))) < RELATIVE;
}

} // namespace qv
