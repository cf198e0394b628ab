#include "math/integration.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "math/command_record.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/exact_answer.h"
#include "math/improper_integral.h"
#include "math/integral_table.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

bool _arbitraryConstants = false;
bool _intTableSkipOnce = false;
bool _integralUnsolved = false;

namespace {

// A copy of the last relation or absolute value met as an integrand: its warning is shown
// once for a run of equivalent ones. A plain handle, not an owner: an owner at namespace
// scope is destroyed at exit after the store's disposal queue and would dispose into it.
// Its variables name declarations of the notebook it came from, which may be deleted or
// closed while the copy is kept.
MathObj lastUnintegrable = nullptr;
// DeclsDisposedCount() when the copy was made.
uint64_t lastUnintegrableDecls = 0;

void ForgetUnintegrable() {
    MathObj last = std::exchange(lastUnintegrable, nullptr);
    DisposeObj(last);
}

// The copy, or null once any declaration has been freed since it was made: comparing it
// would then read a freed declaration, or another object given its master pointer. Freeing
// the copy reads none of its declarations.
MathObj LastUnintegrable() {
    if (lastUnintegrable != nullptr && DeclsDisposedCount() != lastUnintegrableDecls) {
        ForgetUnintegrable();
    }
    return lastUnintegrable;
}

MathObj WithConstant(MathObj result) {
    if (!_arbitraryConstants) {
        return result;
    }
    OwnedObj owned(result);
    MathObj constant = NewDeclWithName(OBJ_REAL);
    return NewSumObj(owned.release(), constant);
}

MathObj DivideUnlessOne(MathObj a, MathObj b) {
    if (IsOneObj(b)) {
        DisposeObj(b);
        return a;
    }
    return NewQuotientObj(a, b);
}

// A rule that needs the variable of integration and has none: the integrand stays unsolved,
// without d x, and the user is told.
MathObj MissingDifferential(MathObj f) {
    OwnedObj owned(f);
    (void)ReportErrorObj(NoDifferentialError, f);
    return MakeUnsolvedIntegral(nullptr, owned.release());
}

// Answer divided by the derivative s of the inner expression, or the unsolved integral of f
// when s is 0 (the inner expression does not change after all).
MathObj OverInnerDerivative(MathObj x, MathObj f, MathObj inner, MathObj (*answer)(MathObj)) {
    OwnedObj owned(f);
    OwnedObj s(DerivativeWrt(inner, x));
    if (s == nullptr) {
        return MakeUnsolvedIntegral(x, owned.release());
    }
    MathObj made = answer(owned.release());
    return DivideUnlessOne(made, s.release());
}

bool IsMinusOne(MathObj e) {
    return IsNegOneObj(e) || (ObjType(e) == OBJ_INT && IntObjValue(e) == -1) ||
           (ObjType(e) == OBJ_REAL && RealObjValue(e) == -1.0);
}

MathObj VariableRule(MathObj x, MathObj f) {
    if (!IsLinearIn(f, x)) {
        return MakeUnsolvedIntegral(x, f);
    }
    return OverInnerDerivative(x, f, f, [](MathObj v) -> MathObj {
        OwnedObj square(NewSquareObj(v));
        MathObj half = NewHalfObj();
        return NewProductObj(half, square.release());
    });
}

MathObj PowerRule(MathObj x, MathObj f) {
    MathObj base = GetSubObj(f, 0);
    MathObj exponent = GetSubObj(f, 1);
    if (base != nullptr && exponent != nullptr && IsConstantWrt(exponent, x) &&
        IsLinearIn(base, x)) {
        if (IsMinusOne(exponent)) {
            // The power rule would divide by E + 1 = 0: the integral of 1/B is ln B.
            return OverInnerDerivative(x, f, base, [](MathObj power) -> MathObj {
                OwnedObj owned(power);
                return NewFunctionCallObj(LN_CODE, DetachFirstSubObj(power));
            });
        }
        return OverInnerDerivative(x, f, base, [](MathObj power) -> MathObj {
            OwnedObj owned(power);
            OwnedObj raised(NewSumObj(DetachSecondSubObj(power), NewOneObj()));
            OwnedObj copy(DupObj(raised.get()));
            MathObj b = DetachFirstSubObj(power);
            MathObj p = NewPowerObj(b, raised.release());
            return NewQuotientObj(p, copy.release());
        });
    }
    if (base != nullptr && exponent != nullptr && IsConstantWrt(base, x) &&
        IsLinearIn(exponent, x)) {
        return OverInnerDerivative(x, f, exponent, [](MathObj power) -> MathObj {
            OwnedObj owned(power);
            MathObj lnB = NewFunctionCallObj(LN_CODE, DupObj(GetSubObj(power, 0)));
            return NewQuotientObj(owned.release(), lnB);
        });
    }
    return MakeUnsolvedIntegral(x, Simplify(f));
}

MathObj SqrtRule(MathObj x, MathObj f) {
    MathObj u = GetSubObj(f, 0);
    if (u == nullptr || !IsLinearIn(u, x)) {
        return MakeUnsolvedIntegral(x, f);
    }
    return OverInnerDerivative(x, f, u, [](MathObj root) -> MathObj {
        OwnedObj owned(root);
        OwnedObj twoThirds(NewQuotientObj(NewTwoObj(), NewThreeObj()));
        MathObj threeHalves = NewQuotientObj(NewThreeObj(), NewTwoObj());
        MathObj power = NewPowerObj(DetachFirstSubObj(root), threeHalves);
        return NewProductObj(twoThirds.release(), power);
    });
}

bool IsRootIndex(MathObj n) {
    return ObjType(n) == OBJ_INT || (ObjType(n) == OBJ_NUM_TEXT && IsIntegerNumText(ObjText(n))) ||
           IsRealNumObj(n);
}

MathObj NthRootRule(MathObj x, MathObj f) {
    MathObj u = GetSubObj(f, 0);
    MathObj n = GetSubObj(f, 1);
    if (u == nullptr || n == nullptr || !IsRootIndex(n) || !IsLinearIn(u, x)) {
        return MakeUnsolvedIntegral(x, f);
    }
    return OverInnerDerivative(x, f, u, [](MathObj root) -> MathObj {
        OwnedObj owned(root);
        MathObj index = GetSubObj(root, 1);
        OwnedObj denominator(NewSumObj(NewQuotientObj(NewOneObj(), DupObj(index)), NewOneObj()));
        MathObj inner = DupObj(GetSubObj(root, 0));
        MathObj numerator = NewProductObj(inner, owned.release());
        return NewQuotientObj(numerator, denominator.release());
    });
}

// A built-in function of a linear argument u: its antiderivative over u'; null otherwise.
MathObj FunctionOfLinear(MathObj x, MathObj f, int32_t code) {
    MathObj u = GetSubObj(f, 1);
    if (!IsLinearIn(u, x)) {
        return nullptr;
    }
    OwnedObj anti(AntiderivativeOfFunction(code, u));
    if (anti == nullptr) {
        return nullptr;
    }
    OwnedObj s(DerivativeWrt(u, x));
    if (s == nullptr) {
        return nullptr;
    }
    return DivideUnlessOne(anti.release(), s.release());
}

MathObj ApplyRule(MathObj x, MathObj f) {
    OwnedObj owned(f);
    MathObj function = GetSubObj(f, 0);
    if (function != nullptr) {
        BindNumberOrName(function);
    }
    const int32_t code = SymbolCodeOf(function);
    if (code != 0 && GetSubObj(f, 1) != nullptr) {
        SetSubObj(f, 1, Simplify(DetachSecondSubObj(f)));
        if (MathObj made = FunctionOfLinear(x, f, code)) {
            return made;
        }
    }
    if (MathObj anti = AntiderivativeOfLogBase(x, DupObj(f))) {
        return anti;
    }
    return MakeUnsolvedIntegral(x, owned.release());
}

// Constant and variable factors of a quotient's part: a product factor by factor, a single
// object as a whole (leaving 1 in the other part).
void SplitPart(MathObj part, MathObj x, std::vector<MathObj>& constant,
               std::vector<MathObj>& varying) {
    if (ObjType(part) == OBJ_PRODUCT) {
        for (int32_t i = 0; i < SubObjCount(part); ++i) {
            MathObj factor = GetSubObj(part, i);
            (IsConstantWrt(factor, x) ? constant : varying).push_back(factor);
        }
        return;
    }
    (IsConstantWrt(part, x) ? constant : varying).push_back(part);
}

MathObj ProductOfCopies(const std::vector<MathObj>& factors) {
    if (factors.empty()) {
        return NewOneObj();
    }
    if (factors.size() == 1) {
        return DupObj(factors[0]);
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, static_cast<int32_t>(factors.size())));
    for (size_t i = 0; i < factors.size(); ++i) {
        SetSubObj(product.get(), static_cast<int32_t>(i), DupObj(factors[i]));
    }
    return product.release();
}

MathObj QuotientRule(MathObj x, MathObj f) {
    OwnedObj owned(f);
    MathObj u = GetSubObj(f, 0);
    MathObj v = GetSubObj(f, 1);
    if (u == nullptr || v == nullptr) {
        return MakeUnsolvedIntegral(x, owned.release());
    }
    if (IsConstantWrt(v, x)) {
        MathObj integrated = IntegrateWrt(x != nullptr ? DupObj(x) : nullptr, DetachFirstSubObj(f));
        SetFirstSubObj(f, integrated);
        return owned.release();
    }
    if (IsConstantWrt(u, x) && (ObjType(v) == OBJ_POWER || ObjType(v) == OBJ_SQRT)) {
        MathObj base = GetSubObj(v, 0);
        OwnedObj negated(ObjType(v) == OBJ_SQRT ? NewNegObj(NewHalfObj())
                                                : NewNegObj(DupObj(GetSubObj(v, 1))));
        OwnedObj power(NewPowerObj(DupObj(base), negated.release()));
        MathObj g = IsOneObj(u) ? power.release() : NewProductObj(DupObj(u), power.release());
        return IntegrateWrt(x != nullptr ? DupObj(x) : nullptr, g);
    }
    if (x == nullptr) {
        return MakeUnsolvedIntegral(nullptr, owned.release());
    }
    // u / v' constant: the integrand is a multiple of v'/v.
    MathObj request = NewProductObj(NewDerivOpObj(DupObj(x), DERIV_KIND_D_OVER_DX), DupObj(v));
    OwnedObj slope(DerivativeObj(request));
    MathObj ratio = NewQuotientObj(DupObj(u), slope.release());
    OwnedObj w(Simplify(Simplify(Simplify(ratio))));
    if (IsConstantWrt(w.get(), x)) {
        MathObj ln = NewFunctionCallObj(LN_CODE, DupObj(v));
        return NewProductObj(w.release(), ln);
    }
    std::vector<MathObj> numC;
    std::vector<MathObj> numX;
    std::vector<MathObj> denC;
    std::vector<MathObj> denX;
    SplitPart(u, x, numC, numX);
    SplitPart(v, x, denC, denX);
    OwnedObj varying(NewQuotientObj(ProductOfCopies(numX), ProductOfCopies(denX)));
    OwnedObj unsolved(MakeUnsolvedIntegral(x, varying.release()));
    OwnedObj factor(denC.empty() ? ProductOfCopies(numC)
                                 : NewQuotientObj(ProductOfCopies(numC), ProductOfCopies(denC)));
    if (IsOneObj(factor.get())) {
        return unsolved.release();
    }
    MathObj c = factor.release();
    return NewProductObj(c, unsolved.release());
}

// A product (in parentheses or not) whose first factor is the derivative operator of x.
bool IsDerivativeWrt(MathObj product, MathObj x) {
    while (product != nullptr && ObjType(product) == OBJ_PAREN) {
        product = GetSubObj(product, 0);
    }
    MathObj first =
        product != nullptr && ObjType(product) == OBJ_PRODUCT && SubObjCount(product) > 0
            ? GetSubObj(product, 0)
            : nullptr;
    return first != nullptr && ObjType(first) == OBJ_DERIV_OP && GetSubObj(first, 0) != nullptr &&
           SameObj(GetSubObj(first, 0), x);
}

// Takes the variable of integration off the end of a product without one: a trailing d, x
// pair or a trailing factor d x. Null when there is none.
MathObj TakeDifferential(MathObj f) {
    const int32_t n = SubObjCount(f);
    if (n < 2) {
        return nullptr;
    }
    MathObj beforeLast = GetSubObj(f, n - 2);
    MathObj last = GetSubObj(f, n - 1);
    if (beforeLast != nullptr) {
        BindNumberOrName(beforeLast);
    }
    OwnedObj x;
    if (beforeLast != nullptr && last != nullptr && IsDifferentialD(beforeLast) && IsVarObj(last)) {
        x.reset(DetachSubObj(f, n - 1));
        DeleteSubObjs(f, n - 2, n);
    } else if (IsDifferentialFactor(last)) {
        x.reset(DupObj(GetSubObj(last, 1)));
        DeleteSubObjs(f, n - 1, n);
    } else {
        return nullptr;
    }
    _integralUnsolved = false;
    if (IsConstantWrt(x.get(), nullptr)) {
        ThrowErrorObj(ConstDifferentialError, x.get());
    }
    return x.release();
}

// The factors constant in x (summation operators among them) times the integral of the
// others: x itself when there are none, the integral of the one, or the unsolved integral of
// their product.
MathObj ConstantsTimesIntegral(MathObj x, MathObj f) {
    std::vector<MathObj> constants;
    std::vector<MathObj> others;
    for (int32_t i = 0; i < SubObjCount(f); ++i) {
        MathObj factor = GetSubObj(f, i);
        if (factor == nullptr) {
            continue;
        }
        const bool constant = ObjType(factor) == OBJ_SUMMATION || IsConstantWrt(factor, x);
        (constant ? constants : others).push_back(factor);
    }
    if (others.empty()) {
        constants.push_back(x);
        return ProductOfCopies(constants);
    }
    OwnedObj integrated(others.size() == 1 ? IntegrateWrt(DupObj(x), DupObj(others[0]))
                                           : MakeUnsolvedIntegral(x, ProductOfCopies(others)));
    if (constants.empty()) {
        return integrated.release();
    }
    OwnedObj c(UnwrapTrivial(ProductOfCopies(constants)));
    MathObj made = c.release();
    return NewProductObj(made, integrated.release());
}

MathObj ProductRule(MathObj xIn, MathObj f) {
    OwnedObj x(xIn);
    OwnedObj owned(f);
    bool took = false;
    if (x == nullptr) {
        x.reset(TakeDifferential(f));
        took = x != nullptr;
    }
    MathObj first = SubObjCount(f) > 0 ? GetSubObj(f, 0) : nullptr;
    if (x != nullptr && IsDerivativeWrt(f, x.get())) {
        DeleteSubObjs(f, 0, 1);
        return UnwrapTrivial(owned.release());
    }
    if (x == nullptr && first != nullptr && IsDifferentialD(first)) {
        DeleteSubObjs(f, 0, 1);
        return WithConstant(UnwrapTrivial(owned.release()));
    }
    if (x == nullptr) {
        return MakeUnsolvedIntegral(nullptr, owned.release());
    }
    // A derivative that is a factor of its own (the form an unsolved integral of it takes)
    // is still the function itself: no constant for it either.
    const bool derivativeOnly = SubObjCount(f) == 1 && GetSubObj(f, 0) != nullptr &&
                                IsDerivativeWrt(GetSubObj(f, 0), x.get());
    OwnedObj result(ConstantsTimesIntegral(x.get(), f));
    if (took && !_integralUnsolved && !derivativeOnly) {
        return WithConstant(result.release());
    }
    return result.release();
}

MathObj Unintegrable(MathObj x, MathObj f) {
    MathObj last = LastUnintegrable();
    if (last == nullptr || !EquivObj(f, last)) {
        (void)ReportErrorObj(CantTakeIntegralError, f);
        ThisCommand().cantIntegrateReported = true;
    }
    MathObj copy = DupObj(f);
    ForgetUnintegrable();
    lastUnintegrable = copy;
    lastUnintegrableDecls = DeclsDisposedCount();
    return MakeUnsolvedIntegral(x, f);
}

// The rules of the types that need the variable of integration. Consumes f; x is borrowed.
MathObj IntegrateNeedingX(MathObj x, MathObj f) {
    if (x == nullptr) {
        return MissingDifferential(f);
    }
    switch (ObjType(f)) {
    case OBJ_VAR:
    case OBJ_SUBSCRIPT:
        return VariableRule(x, f);
    case OBJ_POWER:
        return PowerRule(x, f);
    case OBJ_SQRT:
        return SqrtRule(x, f);
    case OBJ_NTH_ROOT:
        return NthRootRule(x, f);
    case OBJ_APPLY:
        return ApplyRule(x, f);
    default:
        return MakeUnsolvedIntegral(x, f);
    }
}

MathObj IntegrateSum(MathObj x, MathObj f) {
    OwnedObj owned(f);
    for (int32_t i = 0; i < SubObjCount(f); ++i) {
        if (GetSubObj(f, i) != nullptr) {
            MathObj term = DetachSubObj(f, i);
            SetSubObj(f, i, IntegrateWrt(x != nullptr ? DupObj(x) : nullptr, term));
        }
    }
    return owned.release();
}

bool HasIntegrationRule(char type) {
    return type == OBJ_VAR || type == OBJ_SUBSCRIPT || type == OBJ_POWER || type == OBJ_SQRT ||
           type == OBJ_NTH_ROOT || type == OBJ_APPLY || type == OBJ_DERIV_OP;
}

// Types that stay unsolved without a word.
bool IsLeftUnsolved(char type) {
    static constexpr std::array<char, 12> TYPES{
        OBJ_FACTORIAL, OBJ_EVAL_BAR, OBJ_CONJUGATE, OBJ_CROSS,     OBJ_DOT,     OBJ_INTEGRAL,
        OBJ_LIMIT,     OBJ_MATRIX,   OBJ_RANGE,     OBJ_PIECEWISE, OBJ_PATTERN, OBJ_INDEX_PRODUCT};
    return std::find(TYPES.begin(), TYPES.end(), type) != TYPES.end();
}

// The per-type rules. Consumes f; x is borrowed.
MathObj IntegrateByType(MathObj x, MathObj f) {
    const char type = ObjType(f);
    switch (type) {
    case OBJ_PLACEHOLDER:
        return f;
    case OBJ_SUM:
        return IntegrateSum(x, f);
    case OBJ_NEG: {
        OwnedObj owned(f);
        SetFirstSubObj(f, IntegrateWrt(x != nullptr ? DupObj(x) : nullptr, DetachFirstSubObj(f)));
        return owned.release();
    }
    case OBJ_PAREN: {
        OwnedObj owned(f);
        return IntegrateWrt(x != nullptr ? DupObj(x) : nullptr, DetachFirstSubObj(f));
    }
    case OBJ_QUOTIENT:
        return QuotientRule(x, f);
    case OBJ_PRODUCT:
        return ProductRule(x != nullptr ? DupObj(x) : nullptr, f);
    case OBJ_LESS:
    case OBJ_EQUAL:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_NOT_EQUAL:
    case OBJ_GREATER_EQUAL:
    case OBJ_ABS:
        return Unintegrable(x, f);
    case OBJ_NAME:
        QV_CHECK(false, "inSym");
        if (BindName(f) == OBJ_VAR) {
            return IntegrateNeedingX(x, f);
        }
        return MakeUnsolvedIntegral(x, f);
    default:
        break;
    }
    if (HasIntegrationRule(type)) {
        return IntegrateNeedingX(x, f);
    }
    if (!IsLeftUnsolved(type)) {
        QV_CHECK(false, "UnIntegral");
    }
    return MakeUnsolvedIntegral(x, f);
}

// The built-in table for an integral the rules left unsolved: built on first need when the
// user agrees, then searched in rule order for `searched` (borrowed: the unsolved integral
// or another form of it). No rule found: the unsolved integral.
MathObj SearchTable(MathObj unsolved, MathObj searched) {
    OwnedObj owned(unsolved);
    IntegralTable& table = seam<IntegralTable>();
    if (!table.built()) {
        if (_intTableSkipOnce) {
            _intTableSkipOnce = false;
            return owned.release();
        }
        if (seam<Questions>().confirmLoadIntegralTable() == 0) {
            _intTableSkipOnce = true;
            return owned.release();
        }
        table.build();
    }
    MathObj found = table.search(searched);
    return found != nullptr ? found : owned.release();
}

bool IsOperatorFactor(MathObj factor) {
    return factor != nullptr && GetClass(factor) == CLASS_OPERATOR;
}

} // namespace

MathObj MakeUnsolvedIntegral(MathObj x, MathObj f) {
    OwnedObj body(Simplify(f));
    if (x != nullptr) {
        bool wrap = ObjType(body.get()) != OBJ_PRODUCT;
        for (int32_t i = 0; !wrap && i < SubObjCount(body.get()); ++i) {
            wrap = IsOperatorFactor(GetSubObj(body.get(), i));
        }
        if (wrap) {
            OwnedObj product(NewNaryObj(OBJ_PRODUCT, 1));
            SetSubObj(product.get(), 0, body.release());
            body = std::move(product);
        }
        MathObj d = SpecialSymbolObj(DIFFERENTIAL_CODE);
        InsertSubObj(body.get(), SubObjCount(body.get()), d);
        InsertSubObj(body.get(), SubObjCount(body.get()), DupObj(x));
    }
    MathObj integral = NewUnaryObj(OBJ_INTEGRAL, body.release());
    _integralUnsolved = true;
    return integral;
}

MathObj IntegrateWrt(MathObj xIn, MathObj fIn) {
    OwnedObj x(xIn);
    OwnedObj f(fIn);
    if (IsConstantWrt(f.get(), x.get())) {
        if (x != nullptr) {
            MathObj c = f.release();
            return NewProductObj(c, x.release());
        }
        if (IsZeroObj(f.get())) {
            return WithConstant(f.release());
        }
        return MissingDifferential(f.release());
    }
    // exp(u) is integrated as e^u, which the simplifier combines (e^x e^(2 x) = e^(3 x),
    // sqrt(e^x) = e^(x/2)) and the rules are written in; an integral that stays unsolved
    // keeps the user's exp.
    OwnedObj withExp(HoldsExp(f.get()) ? DupObj(f.get()) : nullptr);
    const bool unsolvedBefore = _integralUnsolved;
    OwnedObj result(IntegrateByType(x.get(), f.release()));
    if (ObjType(result.get()) != OBJ_INTEGRAL) {
        return result.release();
    }
    if (withExp == nullptr) {
        MathObj unsolved = result.get();
        return SearchTable(result.release(), unsolved);
    }
    const OwnedObj e(SpecialSymbolObj(E_CODE));
    _integralUnsolved = unsolvedBefore;
    OwnedObj again(
        IntegrateByType(x.get(), Simplify(WriteExpAsPowerOfE(withExp.release(), e.get()))));
    if (ObjType(again.get()) != OBJ_INTEGRAL) {
        return again.release();
    }
    _integralUnsolved = true;
    return SearchTable(result.release(), again.get());
}

bool HoldsExp(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_APPLY && SubObjCount(obj) == 2 &&
        SymbolCodeOf(GetSubObj(obj, 0)) == EXP_CODE) {
        return true;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (HoldsExp(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

MathObj WriteExpAsPowerOfE(MathObj obj, MathObj e) {
    OwnedObj owned(obj);
    if (obj == nullptr) {
        return nullptr;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (GetSubObj(obj, i) != nullptr) {
            SetSubObj(obj, i, WriteExpAsPowerOfE(DetachSubObj(obj, i), e));
        }
    }
    if (ObjType(obj) == OBJ_APPLY && SubObjCount(obj) == 2 && GetSubObj(obj, 1) != nullptr &&
        SymbolCodeOf(GetSubObj(obj, 0)) == EXP_CODE) {
        MathObj u = DetachSubObj(obj, 1);
        return NewPowerObj(DupObj(e), u);
    }
    return owned.release();
}

namespace {

bool HoldsIntegral(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || ObjType(o) == OBJ_INTEGRAL; });
    return found;
}

// What the definite integral of `integrand` comes to, given the bar of its antiderivative
// between the limits; plain (the bar stands) where the bar's form cannot be decided, or
// holds an integral still.
DefiniteValue DecideBar(MathObj integrand, MathObj bar) {
    MathObj f = Child(bar, 0);
    MathObj lower = Child(bar, 1);
    MathObj upper = Child(bar, 2);
    DefiniteValue plain;
    plain.plain = true;
    if (f == nullptr || lower == nullptr || upper == nullptr || ObjType(lower) != OBJ_EQUAL ||
        ObjType(upper) != OBJ_EQUAL || Child(lower, 1) == nullptr || Child(upper, 1) == nullptr) {
        return plain;
    }
    MathObj var = Child(lower, 0);
    if (var == nullptr || !IsVarObj(var) || Child(upper, 0) == nullptr ||
        !SameObj(var, GetSubObj(upper, 0))) {
        return plain;
    }
    // The antiderivative as it comes holds pieces such as the integral of 0 that only
    // simplifying turns into values.
    const OwnedObj simplified(SimplifyRepeated(DupObj(f)));
    if (HoldsIntegral(simplified.get())) {
        return plain;
    }
    return DecideDefinite(integrand, simplified.get(), var, GetSubObj(lower, 1),
                          GetSubObj(upper, 1));
}

// EvaluateIntegral before its answer is judged.
MathObj IntegralAnswer(MathObj integral) {
    OwnedObj owned(integral);
    MathObj x =
        Child(integral, 0) != nullptr ? FindIntegrationVar(GetSubObj(integral, 0)) : nullptr;
    if (x != nullptr && IsConstantWrt(x, nullptr)) {
        ThrowErrorObj(ConstDifferentialError, x);
    }
    OwnedObj variable(x != nullptr ? DupObj(x) : nullptr);
    if (Child(integral, 0) == nullptr) {
        return owned.release();
    }
    OwnedObj body(DetachFirstSubObj(integral));
    SetFirstSubObj(integral, NewPlaceholderObj());
    if (_autoReSimplify) {
        body.reset(Simplify(Simplify(body.release())));
    }
    const int32_t children = SubObjCount(integral);
    if (children <= 1) {
        return IntegrateWrt(nullptr, body.release());
    }
    if (variable == nullptr) {
        SetFirstSubObj(integral, body.release());
        return owned.release();
    }
    OwnedObj bar(NewNaryObj(OBJ_EVAL_BAR, children >= 3 ? 3 : 2));
    for (int32_t i = 1; i < SubObjCount(bar.get()); ++i) {
        OwnedObj limit(Child(integral, i) != nullptr ? DupObj(GetSubObj(integral, i))
                                                     : NewPlaceholderObj());
        if (ObjType(limit.get()) != OBJ_EQUAL) {
            MathObj v = DupObj(variable.get());
            limit.reset(NewEqualObj(v, limit.release()));
        }
        SetSubObj(bar.get(), i, limit.release());
    }
    OwnedObj integrand(children >= 3 ? DupObj(body.get()) : nullptr);
    SetFirstSubObj(bar.get(), IntegrateWrt(nullptr, body.release()));
    if (integrand == nullptr) {
        return bar.release();
    }
    DefiniteValue decided = DecideBar(integrand.get(), bar.get());
    if (decided.plain && HoldsIntegral(Child(bar.get(), 0))) {
        // Its difference is decided once the antiderivative is found (by Expand): then, as
        // for any bar that stands for an integral, only where it is continuous and its limits
        // at infinite ends exist, and checked against the numeric integral.
        Blk(bar.get()).flags |= OBJ_INTEGRAL_BAR;
    }
    if (decided.improper) {
        // The integral stays, its integrand simplified: no number stands for it.
        SetFirstSubObj(integral, integrand.release());
        ReportImproperIntegral(integral);
        return owned.release();
    }
    // Where F needs one-sided limits at an end, or jumps between the ends, the bar's plain
    // difference would be wrong: the value itself stands in for it.
    return decided.plain ? bar.release() : decided.value.release();
}

} // namespace

MathObj EvaluateIntegral(MathObj integral) {
    OwnedObj owned(integral);
    OwnedObj asked(ExactQuestion(integral));
    MathObj answer = IntegralAnswer(owned.release());
    return ExactAnswerOrLeft(asked.release(), answer);
}

MathObj DerivativeWrt(MathObj f, MathObj x) {
    MathObj request = NewProductObj(NewDerivOpObj(DupObj(x), DERIV_KIND_D_OVER_DX), DupObj(f));
    OwnedObj slope(Simplify(Simplify(DerivativeObj(request))));
    if (IsZeroObj(slope.get())) {
        return nullptr;
    }
    return slope.release();
}

void ResetIntegrationState() noexcept {
    _intTableSkipOnce = false;
    _integralUnsolved = false;
    ForgetUnintegrable();
    StartCommandRecord();
}

bool IsDifferentialFactor(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_PRODUCT || SubObjCount(obj) != 2) {
        return false;
    }
    MathObj d = GetSubObj(obj, 0);
    MathObj y = GetSubObj(obj, 1);
    return d != nullptr && y != nullptr && IsDifferentialD(d) && IsVarObj(y) &&
           GetClass(y) < CLASS_FUNCTION;
}

MathObj FindIntegrationVar(MathObj obj) {
    if (obj == nullptr || ObjType(obj) == OBJ_INTEGRAL) {
        return nullptr;
    }
    const int32_t n = SubObjCount(obj);
    if (ObjType(obj) == OBJ_PRODUCT && n >= 2) {
        MathObj d = GetSubObj(obj, n - 2);
        MathObj x = GetSubObj(obj, n - 1);
        BindNumberOrName(d);
        if (d != nullptr && x != nullptr && IsDifferentialD(d) && IsVarObj(x)) {
            return x;
        }
    }
    for (int32_t i = n - 1; i >= FirstSubObjIndex(obj); --i) {
        MathObj found = FindIntegrationVar(GetSubObj(obj, i));
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

} // namespace qv
