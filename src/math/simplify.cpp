#include "math/simplify.h"

#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/improper_integral.h"
#include "math/integration.h"
#include "math/integration_constant.h"
#include "math/limit_at_infinity.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/powers.h"
#include "math/rule_rows.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/term_list.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "math/value_class.h"

namespace qv {

bool _autoReSimplify = false;

namespace {

// Derivative operators of these kinds (d/dx and the partial form) act on their operand.
constexpr int32_t DERIV_KIND_TOTAL = 117;
constexpr int32_t DERIV_KIND_PARTIAL = 118;

using SimpRoutine = MathObj (*)(MathObj);

void SimplifyChildInPlace(MathObj obj, int32_t i) {
    if (Child(obj, i) != nullptr) {
        MathObj child = DetachSubObj(obj, i);
        SetSubObj(obj, i, SimpOne(child));
    }
}

void SimplifyChildrenInPlace(MathObj obj) {
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        SimplifyChildInPlace(obj, i);
    }
}

MathObj UnSimp(MathObj obj) {
    QV_CHECK(false, "UnSimp");
    return obj;
}

MathObj SimpKeep(MathObj obj) {
    return obj;
}

MathObj SimpName(MathObj obj) {
    (void)BindName(obj);
    return obj;
}

MathObj SimpNumText(MathObj obj) {
    (void)ConvertNumText(obj);
    return obj;
}

MathObj SimpParen(MathObj obj) {
    MathObj content = DetachFirstSubObj(obj);
    DisposeObj(obj);
    return content != nullptr ? SimpOne(content) : NewPlaceholderObj();
}

bool IsIntegerArgument(MathObj x) {
    return x != nullptr &&
           (ObjType(x) == OBJ_INT || (IsNegation(x) && ObjType(GetSubObj(x, 0)) == OBJ_INT));
}

MathObj SimpFactorial(MathObj obj) {
    OwnedObj owner(obj);
    if (IsIntegerArgument(Child(obj, 0))) {
        if (MathObj value = TryNumericObj(obj, NumericForm::VALUE)) {
            return value;
        }
    }
    SimplifyChildInPlace(obj, 0);
    return owner.release();
}

// The operator in a product whose operand slot holds a placeholder takes the rest of the
// product as its operand.
MathObj ApplyOperatorInProduct(MathObj obj) {
    if (ObjType(obj) != OBJ_PRODUCT) {
        return obj;
    }
    MathObj op = nullptr;
    for (int32_t j = 0; j < SubObjCount(obj); ++j) {
        MathObj factor = GetSubObj(obj, j);
        if (factor == nullptr || ObjType(factor) != OBJ_DERIV_OP || SubObjCount(factor) < 2 ||
            Child(factor, 1) == nullptr || !IsPlaceholderObj(Child(factor, 1))) {
            continue;
        }
        DisposeObj(op);
        op = DupObj(factor);
        SetSubObj(obj, j, NewOneObj());
        obj = SimpOne(obj);
        if (ObjType(obj) != OBJ_PRODUCT) {
            break;
        }
        j = -1;
    }
    if (op == nullptr) {
        return obj;
    }
    SetSubObj(op, 1, obj);
    return op;
}

MathObj SimpGeneric(MathObj obj) {
    const int32_t kind = ObjType(obj) == OBJ_DERIV_OP ? DerivOpKind(obj) : 0;
    if ((kind == DERIV_KIND_TOTAL || kind == DERIV_KIND_PARTIAL) && SubObjCount(obj) >= 2 &&
        Child(obj, 1) != nullptr && !IsPlaceholderObj(Child(obj, 1))) {
        MathObj operand = DupObj(GetSubObj(obj, 1));
        SetSubObj(obj, 1, NewPlaceholderObj());
        const OwnedObj product(NewProductObj(obj, operand));
        MathObj derivative = DerivativeObj(DupObj(product.get()));
        return MapSubObjs(derivative, ApplyOperatorInProduct);
    }
    OwnedObj owner(obj);
    SimplifyChildrenInPlace(obj);
    return owner.release();
}

// f^-1(x) is the inverse function; f^n(x) is (f(x))^n.
MathObj SimpCallPower(MathObj obj) {
    MathObj power = GetSubObj(obj, 0);
    MathObj f = Child(power, 0);
    const int32_t code = f != nullptr ? SymbolCodeOf(f) : 0;
    if (IsNegOneObj(Child(power, 1)) && code != 0) {
        MathObj inverse = InverseFunctionCall(code, GetSubObj(obj, 1));
        if (inverse == nullptr) {
            return obj;
        }
        DisposeObj(obj);
        return inverse;
    }
    MathObj outer = DetachFirstSubObj(obj);
    SetSubObj(obj, 0, DetachFirstSubObj(outer));
    SetFirstSubObj(outer, obj);
    return outer;
}

namespace {

// A Bessel or Airy function (of a real argument only) called on a constant that is not real.
bool IsRealOnlyCallOfComplex(MathObj f, MathObj argument) {
    const int32_t code = SymbolCodeOfBase(f);
    if (code < BESSEL_J_CODE || code > AIRY_BI_CODE) {
        return false;
    }
    const std::optional<NumericScalar> value = TryNumericScalar(argument);
    return value && value->im != 0;
}

} // namespace

MathObj SimpCall(MathObj obj) {
    {
        OwnedObj owner(obj);
        SimplifyChildInPlace(obj, 0);
        SimplifyChildInPlace(obj, 1);
        (void)owner.release();
    }
    MathObj f = Child(obj, 0);
    if (f == nullptr || Child(obj, 1) == nullptr) {
        return obj;
    }
    if (ObjType(f) == OBJ_POWER) {
        return SimpCallPower(obj);
    }
    if (IsConstantWrt(obj, nullptr)) {
        if (IsRealOnlyCallOfComplex(f, Child(obj, 1))) {
            // J(1 + i) has no value here: the call stays rather than becoming ? + ? i.
            return obj;
        }
        return SimpNumericConst(obj);
    }
    const int32_t code = SymbolCodeOf(f);
    return code != 0 ? CancelInverseCall(obj, code) : obj;
}

MathObj SimpAbs(MathObj obj) {
    MathObj arg = DetachFirstSubObj(obj);
    DisposeObj(obj);
    if (arg == nullptr) {
        return NewAbsObj(NewPlaceholderObj());
    }
    OwnedObj owner(SimpOne(arg));
    if (IsNegation(owner.get())) {
        // |-x| -> |x|
        owner.reset(DetachFirstSubObj(owner.get()));
    }
    arg = owner.get();
    if (IsConstantWrt(arg, nullptr)) {
        if (MathObj value = TryNumericObj(arg, NumericForm::EXACT, NumericStep::ABS)) {
            return value;
        }
    }
    (void)owner.release();
    return NewAbsObj(arg);
}

MathObj Conjugated(MathObj x) {
    return SimpOne(NewUnaryObj(OBJ_CONJUGATE, x));
}

void ConjugateChildren(MathObj x) {
    for (int32_t i = FirstSubObjIndex(x); i < SubObjCount(x); ++i) {
        if (Child(x, i) != nullptr) {
            SetSubObj(x, i, Conjugated(DetachSubObj(x, i)));
        }
    }
}

// conj(A B) = conj(B) conj(A) for matrices: the factors are reversed, then conjugated.
MathObj ConjugateProduct(MathObj x) {
    if (GetClass(x) == CLASS_MATRIX) {
        const int32_t n = SubObjCount(x);
        for (int32_t i = 0; i < n / 2; ++i) {
            MathObj a = DetachSubObj(x, i);
            MathObj b = DetachSubObj(x, n - 1 - i);
            SetSubObj(x, i, b);
            SetSubObj(x, n - 1 - i, a);
        }
    }
    ConjugateChildren(x);
    return x;
}

// A built-in function conjugates its argument; a user function is conjugated whole.
MathObj ConjugateCall(MathObj x) {
    if (Child(x, 0) == nullptr || SymbolCodeOf(GetSubObj(x, 0)) == 0) {
        return NewUnaryObj(OBJ_CONJUGATE, x);
    }
    if (Child(x, 1) != nullptr) {
        SetSubObj(x, 1, NewUnaryObj(OBJ_CONJUGATE, DetachSubObj(x, 1)));
    }
    return x;
}

MathObj ConjugateVariable(MathObj x) {
    if (IsImaginaryUnit(x)) {
        return NewNegObj(x);
    }
    return SymbolCodeOf(x) != 0 ? x : NewUnaryObj(OBJ_CONJUGATE, x);
}

// Types whose conjugate is the conjugate of each child.
bool ConjugatesChildren(char type) {
    constexpr TypeSet TYPES{OBJ_NTH_ROOT, OBJ_SQRT,      OBJ_NAME,         OBJ_SUM,
                            OBJ_NEG,      OBJ_QUOTIENT,  OBJ_RANGE,        OBJ_LESS,
                            OBJ_EQUAL,    OBJ_GREATER,   OBJ_LESS_EQUAL,   OBJ_GREATER_EQUAL,
                            OBJ_POWER,    OBJ_CROSS,     OBJ_DOT,          OBJ_INTEGRAL,
                            OBJ_DERIV_OP, OBJ_SUMMATION, OBJ_INDEX_PRODUCT};
    return TYPES.contains(type);
}

// Types whose values are real.
bool IsRealValued(char type) {
    constexpr TypeSet TYPES{OBJ_FACTORIAL, OBJ_PLACEHOLDER, OBJ_INT, OBJ_REAL, OBJ_ABS};
    return TYPES.contains(type);
}

MathObj SimpConjugate(MathObj obj) {
    if (Child(obj, 0) == nullptr) {
        return obj;
    }
    OwnedObj owner(obj);
    OwnedObj result(SimpOne(DetachFirstSubObj(obj)));
    owner.reset();
    MathObj x = result.get();
    const char type = ObjType(x);
    if (type == OBJ_PRODUCT) {
        (void)ConjugateProduct(x);
        return result.release();
    }
    if (ConjugatesChildren(type)) {
        ConjugateChildren(x);
        return result.release();
    }
    (void)result.release();
    if (IsRealValued(type)) {
        return x;
    }
    switch (type) {
    case OBJ_APPLY:
        return ConjugateCall(x);
    case OBJ_CONJUGATE: {
        MathObj inner = DetachFirstSubObj(x);
        DisposeObj(x);
        return inner;
    }
    case OBJ_VAR:
        return ConjugateVariable(x);
    default:
        return NewUnaryObj(OBJ_CONJUGATE, x);
    }
}

// --- Subscripts ---------------------------------------------------------------------------

struct IndexSpan {
    int32_t lo = 0;
    int32_t hi = 0;
};

int32_t SubscriptIndex(MathObj index, int32_t max) {
    const int32_t v = seam<NumericValues>().integer(index);
    if (v < INDEX_ORIGIN) {
        ThrowErrorObj(IndexTooSmallError, index);
    }
    if (v > max) {
        ThrowErrorObj(IndexTooLargeError, index);
    }
    return v - INDEX_ORIGIN;
}

IndexSpan SubscriptRange(MathObj index, int32_t max) {
    if (ObjType(index) == OBJ_RANGE && Child(index, 0) != nullptr && Child(index, 1) != nullptr) {
        return {SubscriptIndex(GetSubObj(index, 0), max), SubscriptIndex(GetSubObj(index, 1), max)};
    }
    const int32_t i = SubscriptIndex(index, max);
    return {i, i};
}

MathObj PickFromMatrix(MathObj obj, MathObj base, MathObj index) {
    const MatrixDims dims = GetMatrixDims(base);
    IndexSpan rows;
    IndexSpan columns;
    if (ObjType(index) == OBJ_MATRIX) {
        if (SubObjCount(index) != 2) {
            ThrowErrorObj(BadMatSubscriptError, obj);
        }
        rows = SubscriptRange(GetSubObj(index, 0), dims.rows);
        columns = SubscriptRange(GetSubObj(index, 1), dims.columns);
    } else if (dims.rows == 1 || dims.columns == 1) {
        // A vector: the index counts all elements.
        const IndexSpan all = SubscriptRange(index, dims.rows * dims.columns);
        if (dims.rows == 1) {
            columns = all;
        } else {
            rows = all;
        }
    } else {
        rows = SubscriptRange(index, dims.rows);
        columns = {0, dims.columns - 1};
    }
    if (rows.lo == rows.hi && columns.lo == columns.hi) {
        return DetachSubObj(base, rows.lo * dims.columns + columns.lo);
    }
    const int32_t r = std::max(0, rows.hi - rows.lo + 1);
    const int32_t c = std::max(0, columns.hi - columns.lo + 1);
    MathObj m = NewMatrixObj(r, c);
    for (int32_t i = 0; i < r; ++i) {
        for (int32_t j = 0; j < c; ++j) {
            SetSubObj(m, i * c + j,
                      DetachSubObj(base, (rows.lo + i) * dims.columns + columns.lo + j));
        }
    }
    return m;
}

MathObj PickFromNumber(MathObj obj, MathObj base, MathObj index) {
    if (SubObjCount(index) != 2) {
        ThrowErrorObj(BadMatSubscriptError, obj);
    }
    const int32_t i = seam<NumericValues>().integer(GetSubObj(index, 0));
    const int32_t j = seam<NumericValues>().integer(GetSubObj(index, 1));
    return i == j ? DetachFromParent(base) : NewZeroObj();
}

// The picks take their element out of obj, which stays the caller's (an error names the
// part that caused it, and obj goes with the error).
MathObj SimpSubscript(MathObj obj) {
    OwnedObj owner(obj);
    SimplifyChildInPlace(obj, 0);
    SimplifyChildInPlace(obj, 1);
    MathObj base = Child(obj, 0);
    MathObj index = Child(obj, 1);
    if (base == nullptr || index == nullptr || !IsConstantWrt(index, nullptr)) {
        return owner.release();
    }
    if (ObjType(base) == OBJ_MATRIX) {
        return PickFromMatrix(obj, base, index);
    }
    // A number subscripted like a scalar matrix: its diagonal is itself.
    if ((ObjType(base) == OBJ_INT || IsRealNumObj(base)) && ObjType(index) == OBJ_MATRIX) {
        return PickFromNumber(obj, base, index);
    }
    return owner.release();
}

// --- Piecewise, evaluation bars, integrals ------------------------------------------------

// The first row whose condition holds, -1 when none does; throws 66177 on an undefined one.
int32_t FirstTrueRow(MathObj m, int32_t rows) {
    for (int32_t i = 0; i < rows; ++i) {
        if (NumericConditionHolds(GetSubObj(m, 2 * i + 1))) {
            return i;
        }
    }
    return -1;
}

MathObj SimpPiecewise(MathObj obj) {
    OwnedObj owner(obj);
    MathObj m = Child(obj, 0);
    if (m == nullptr || GetMatrixDims(m).columns != 2) {
        ThrowErrorObj(BadConditionalError, obj);
    }
    int32_t row = -1;
    try {
        const ErrorFrame frame;
        row = FirstTrueRow(m, GetMatrixDims(m).rows);
    } catch (const QvError& e) {
        // A condition without a value keeps the piecewise form; an interruption goes on.
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
        SimplifyChildrenInPlace(m);
        return owner.release();
    }
    if (row < 0) {
        return NewPlaceholderObj();
    }
    MathObj value = DetachSubObj(m, 2 * row);
    owner.reset();
    return value != nullptr ? SimpOne(value) : NewPlaceholderObj();
}

bool IsEquation(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_EQUAL && Child(obj, 0) != nullptr &&
           Child(obj, 1) != nullptr;
}

// The differential variable of an integral (its last d y factor), or null.
MathObj IntegralVariable(MathObj integral) {
    MathObj found = nullptr;
    ForEachObj(integral, [&found](MathObj o) {
        if (found == nullptr && IsDifferentialFactor(o)) {
            found = GetSubObj(o, 1);
        }
    });
    return found;
}

bool EvalBarAllowed(MathObj obj, MathObj var) {
    if (ObjType(obj) == OBJ_INTEGRAL) {
        MathObj y = IntegralVariable(obj);
        if (y == nullptr || SameObj(y, var)) {
            return false;
        }
    }
    if (ObjType(obj) == OBJ_DERIV_OP && Child(obj, 0) != nullptr &&
        SameObj(GetSubObj(obj, 0), var)) {
        return false;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (Child(obj, i) != nullptr && !EvalBarAllowed(GetSubObj(obj, i), var)) {
            return false;
        }
    }
    return true;
}

MathObj Substituted(MathObj expr, MathObj var, MathObj value) {
    return ReplaceAllObj(DupObj(expr), var, value);
}

MathObj PlainDifferenceOf(MathObj expr, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj atB(Substituted(expr, var, upper));
    OwnedObj atA(Substituted(expr, var, lower));
    return BuildNode(NewDiffObj, std::move(atB), std::move(atA));
}

MathObj DistributeBar(MathObj obj) {
    OwnedObj model(obj);
    OwnedObj expr(DetachFirstSubObj(obj));
    SetFirstSubObj(obj, NewPlaceholderObj());
    for (int32_t i = 0; i < SubObjCount(expr.get()); ++i) {
        if (Child(expr.get(), i) == nullptr) {
            continue;
        }
        OwnedObj bar(DupObj(obj));
        SetFirstSubObj(bar.get(), DetachSubObj(expr.get(), i));
        SetSubObj(expr.get(), i, bar.release());
    }
    return expr.release();
}

// A limit of a bar that is an infinity.
bool IsInfiniteLimit(MathObj v) {
    if (v != nullptr && ObjType(v) == OBJ_NEG) {
        v = Child(v, 0);
    }
    return v != nullptr &&
           (IsInfinitySymbol(v) || (ObjType(v) == OBJ_REAL && std::isinf(RealObjValue(v))));
}

// Whether a value holds a placeholder, or an infinity beside other terms: no value to show.
bool IsNoValue(MathObj difference) {
    const OwnedObj simple(Simplify(DupObj(difference)));
    MathObj v = simple.get();
    if (IsInfiniteLimit(v)) {
        return false;
    }
    bool found = false;
    ForEachObj(v, [&found](MathObj o) {
        found = found || IsPlaceholderObj(o) || IsInfinitySymbol(o) ||
                (ObjType(o) == OBJ_REAL && !std::isfinite(RealObjValue(o)));
    });
    return found;
}

// expr at a limit of a bar: its limit taken on the whole of it at an infinite one, else expr
// with the limit put in; null where the limit cannot be taken.
MathObj AtLimit(MathObj expr, MathObj var, MathObj limit) {
    if (!IsInfiniteLimit(limit)) {
        return Substituted(expr, var, limit);
    }
    const int direction = ObjType(limit) == OBJ_NEG ? -1 : 1;
    const double value = ObjType(limit) == OBJ_REAL ? RealObjValue(limit) : 0;
    // No check stands behind a bar of the user's own: only an exact limit is taken.
    bool exactly = false;
    OwnedObj at(LimitAtInfinity(expr, var, value < 0 ? -1 : direction, exactly));
    return exactly ? at.release() : nullptr;
}

// A bar of the user's own with an infinite limit: expr put in at each limit, as it stands,
// where that gives a value; otherwise its limits there taken on the whole of it (its terms'
// infinities may cancel), or the bar stays.
MathObj BarAtInfinity(OwnedObj owner, MathObj expr, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj plain(PlainDifferenceOf(expr, var, lower, upper));
    if (!IsNoValue(plain.get())) {
        return plain.release();
    }
    OwnedObj atB(AtLimit(expr, var, upper));
    OwnedObj atA(AtLimit(expr, var, lower));
    if (atB == nullptr || atA == nullptr) {
        return owner.release();
    }
    return BuildNode(NewDiffObj, std::move(atB), std::move(atA));
}

// A bar that stands for an integral: its difference where that is decided; where it is not,
// the integral of its slope with the alert when that has no numeric value (it diverges), the
// bar as it is otherwise.
MathObj IntegralBar(OwnedObj owner, MathObj expr, MathObj var, MathObj lower, MathObj upper) {
    if (MathObj difference = CheckedDifference(expr, var, lower, upper)) {
        return difference;
    }
    if (BarIntegralHasValue(expr, var, lower, upper)) {
        return owner.release();
    }
    // The bar stands for the integral of its expression's slope, which diverges: that
    // integral is left, which a saved notebook keeps as it is.
    OwnedObj left(ImproperIntegralOfBar(expr, var, lower, upper));
    ReportImproperIntegral(left != nullptr ? left.get() : owner.get());
    return left != nullptr ? left.release() : owner.release();
}

MathObj SimpEvalBar(MathObj obj) {
    OwnedObj owner(obj);
    SimplifyChildrenInPlace(obj);
    const bool twoBindings = SubObjCount(obj) > 2;
    if (!IsEquation(Child(obj, 1)) || (twoBindings && !IsEquation(Child(obj, 2)))) {
        ThrowErrorObj(BadEvalAtError, obj);
    }
    MathObj first = GetSubObj(obj, 1);
    MathObj var = GetSubObj(first, 0);
    MathObj expr = Child(obj, 0);
    if (expr == nullptr || !IsVarObj(var) ||
        (twoBindings && !SameObj(var, GetSubObj(GetSubObj(obj, 2), 0)))) {
        return owner.release();
    }
    if (EvalBarAllowed(obj, var)) {
        if (!twoBindings) {
            return Substituted(expr, var, GetSubObj(first, 1));
        }
        MathObj lower = GetSubObj(first, 1);
        MathObj upper = GetSubObj(GetSubObj(obj, 2), 1);
        // A constant of integration adds as much at one end as at the other: it never reaches
        // the value, where an end's limit taken apart would keep both copies.
        const OwnedObj withoutConstants(WithoutAddedConstants(expr, var));
        if (withoutConstants != nullptr) {
            expr = withoutConstants.get();
        }
        if ((Blk(obj).flags & OBJ_INTEGRAL_BAR) != 0) {
            return IntegralBar(std::move(owner), expr, var, lower, upper);
        }
        if (IsInfiniteLimit(lower) || IsInfiniteLimit(upper)) {
            return BarAtInfinity(std::move(owner), expr, var, lower, upper);
        }
        return PlainDifferenceOf(expr, var, lower, upper);
    }
    // Term by term the terms' infinities would be taken apart, where only their sum has a
    // limit: a bar with an infinite limit stays whole.
    const bool infinite = twoBindings && (IsInfiniteLimit(GetSubObj(first, 1)) ||
                                          IsInfiniteLimit(GetSubObj(GetSubObj(obj, 2), 1)));
    if ((ObjType(expr) == OBJ_SUM || ObjType(expr) == OBJ_NEG) && !infinite) {
        return DistributeBar(owner.release());
    }
    return owner.release();
}

MathObj SimpIntegral(MathObj obj) {
    return EvaluateIntegral(obj);
}

MathObj SimpSumEntry(MathObj obj) {
    return SimpSum(obj);
}

MathObj SimpProductEntry(MathObj obj) {
    return SimpProduct(obj);
}

MathObj SimpQuotientEntry(MathObj obj) {
    return SimpQuotient(obj);
}

constexpr TypeTable<SimpRoutine> SIMPLIFY_TABLE =
    TypeTable<SimpRoutine>(UnSimp)
        .set({OBJ_INT, OBJ_VAR}, SimpKeep)
        .set({OBJ_FACTORIAL}, SimpFactorial)
        .set({OBJ_NTH_ROOT}, SimpRoot)
        .set({OBJ_SQRT}, SimpSqrt)
        .set({OBJ_NAME}, SimpName)
        .set({OBJ_PAREN}, SimpParen)
        .set({OBJ_EVAL_BAR}, SimpEvalBar)
        .set({OBJ_PRODUCT}, SimpProductEntry)
        .set({OBJ_SUM, OBJ_NEG}, SimpSumEntry)
        .set({OBJ_QUOTIENT}, SimpQuotientEntry)
        .set({OBJ_RANGE, OBJ_LESS, OBJ_EQUAL, OBJ_GREATER, OBJ_PLACEHOLDER, OBJ_LESS_EQUAL,
              OBJ_GREATER_EQUAL, OBJ_CROSS, OBJ_DOT, OBJ_RESERVED, OBJ_MATRIX, OBJ_DERIV_OP,
              OBJ_REAL, OBJ_SUMMATION, OBJ_INDEX_PRODUCT, OBJ_NOT_EQUAL, OBJ_PATTERN, OBJ_LIMIT},
             SimpGeneric)
        .set({OBJ_APPLY}, SimpCall)
        .set({OBJ_POWER}, SimpPower)
        .set({OBJ_SUBSCRIPT}, SimpSubscript)
        .set({OBJ_CONJUGATE}, SimpConjugate)
        .set({OBJ_INTEGRAL}, SimpIntegral)
        .set({OBJ_NUM_TEXT}, SimpNumText)
        .set({OBJ_PIECEWISE}, SimpPiecewise)
        .set({OBJ_ABS}, SimpAbs);

} // namespace

MathObj SimpOne(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "SimpOne");
        return nullptr;
    }
    {
        // A long simplification can be interrupted with Escape; obj is ours until the
        // routine takes it.
        OwnedObj owned(obj);
        xCheckAbort();
        obj = owned.release();
    }
    obj = SIMPLIFY_TABLE[ObjType(obj)](obj);
    if (MathObj rewritten = ApplyRules(obj, RULE_KEY_SIMPLIFY)) {
        obj = rewritten;
    }
    Blk(obj).flags |= OBJ_CHECK_SIZE;
    return obj;
}

MathObj Simplify(MathObj obj) {
    return SimpOne(obj);
}

namespace {

// Repeated simplifications running, one inside another.
int32_t repeatDepth = 0;
// A result whose last pass gave it back exactly as it was given (a copy of it beside), known
// only while a repeated simplification around the one that made it runs. The copy is held
// bare: a stop served inside a pass may end the program before the store's last use.
MathObj settled = nullptr;
MathObj settledCopy = nullptr;

void ForgetSettled() {
    settled = nullptr;
    if (settledCopy != nullptr) {
        DisposeObj(settledCopy);
        settledCopy = nullptr;
    }
}

class RepeatScope {
public:
    RepeatScope() { ++repeatDepth; }
    ~RepeatScope() {
        if (--repeatDepth == 0) {
            ForgetSettled();
        }
    }
    RepeatScope(const RepeatScope&) = delete;
    RepeatScope& operator=(const RepeatScope&) = delete;
    RepeatScope(RepeatScope&&) = delete;
    RepeatScope& operator=(RepeatScope&&) = delete;
};

// Whether another pass over obj is known to give it back as it is.
bool IsSettled(MathObj obj) {
    return obj == settled && settledCopy != nullptr && SameObj(obj, settledCopy);
}

// An integral or a bar may be judged differently by the simplification around this one.
bool HoldsIntegralOrBar(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || ObjType(o) == OBJ_INTEGRAL || ObjType(o) == OBJ_EVAL_BAR;
    });
    return found;
}

// Passes while the result changes; `last` keeps the input of a last pass that gave it back
// exactly, to show that the result is settled.
MathObj Passes(MathObj obj, OwnedObj* last) {
    OwnedObj current(obj);
    for (int32_t pass = 0; pass < MAX_SIMPLIFY_PASSES; ++pass) {
        OwnedObj before(DupObj(current.get()));
        {
            const ErrorFrame frame;
            current.reset(SimpOne(current.release()));
        }
        if (EquivObj(current.get(), before.get())) {
            if (last != nullptr && SameObj(current.get(), before.get())) {
                *last = std::move(before);
            }
            break;
        }
        // A pass that yields a settled result would only give it back once more.
        if (IsSettled(current.get())) {
            break;
        }
    }
    return current.release();
}

} // namespace

MathObj SimplifyRepeated(MathObj obj) {
    if (!_autoReSimplify) {
        return obj;
    }
    const RepeatScope scope;
    return Passes(obj, nullptr);
}

MathObj SimplifyToSettled(MathObj obj) {
    if (!_autoReSimplify) {
        return obj;
    }
    const bool inside = repeatDepth > 0;
    const RepeatScope scope;
    OwnedObj last;
    OwnedObj result(Passes(obj, &last));
    if (inside && last != nullptr && !HoldsIntegralOrBar(result.get())) {
        ForgetSettled();
        settled = result.get();
        settledCopy = last.release();
    }
    return result.release();
}

MathObj SimplifyForCommand(MathObj obj) {
    return _autoReSimplify ? SimplifyRepeated(obj) : SimpOne(obj);
}

MathObj SimpOrderOnly(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "SimpOne");
        return nullptr;
    }
    return SimpOrderOnlyWorker(obj);
}

MathObj MapSubObjs(MathObj obj, const std::function<MathObj(MathObj)>& fn) {
    if (obj == nullptr) {
        return nullptr;
    }
    obj = fn(obj);
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (Child(obj, i) != nullptr) {
            MathObj child = DetachSubObj(obj, i);
            SetSubObj(obj, i, MapSubObjs(child, fn));
        }
    }
    return obj;
}

MathObj SimpNumericConst(MathObj obj) {
    OwnedObj owner(obj);
    if (MathObj value = TryNumericObj(obj, NumericForm::EXACT)) {
        return value;
    }
    return owner.release();
}

} // namespace qv
