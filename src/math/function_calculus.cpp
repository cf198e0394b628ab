// The derivative and antiderivative tables of the built-in functions.

#include <array>
#include <utility>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

// Builders over a borrowed argument, which is copied wherever it is used.
MathObj Call(int32_t code, MathObj x) {
    // The copy goes into the new call, so the caller still holds x and may use it again in the
    // same formula.
    return NewFunctionCallObj(code, DupObj(x));
}
MathObj Copy(MathObj x) {
    return DupObj(x);
}
MathObj Sq(MathObj x) {
    return NewSquareObj(DupObj(x));
}
// 1 - x^2, x^2 - 1, 1 + x^2, x^2 + 1
MathObj OneMinusSq(MathObj x) {
    // This order suits arguments with |x| < 1, as under the root of the arcsin slope; SqMinusOne
    // serves |x| > 1. At x = 0.5 it stands for 0.75.
    return NewDiffObj(NewOneObj(), Sq(x));
}
MathObj SqMinusOne(MathObj x) {
    return NewDiffObj(Sq(x), NewOneObj());
}
MathObj OnePlusSq(MathObj x) {
    // Equal in value to SqPlusOne; the two differ just in the order of the terms in the built sum.
    return NewSumObj(NewOneObj(), Sq(x));
}
MathObj SqPlusOne(MathObj x) {
    return NewSumObj(Sq(x), NewOneObj());
}
MathObj Recip(MathObj denominator) {
    // Unlike the builders above, this one passes its argument on uncopied. Hand it a newly built
    // object, such as OnePlusSq(u) or Copy(u), and not the borrowed u itself.
    return NewReciprocalObj(denominator);
}
// x f(x), the first term of the antiderivatives of the inverse functions
MathObj XTimesCall(int32_t code, MathObj x) {
    // By the product rule its slope is f(x) + x f'(x), so a row that starts with it must add a
    // term whose slope cancels x f'(x).
    return NewProductObj(Copy(x), Call(code, x));
}

using FunctionRule = MathObj (*)(MathObj);
// One table row. The array sizes below must match the number of rows written: a spare row would
// keep code 0 and a null rule, and a lookup of code 0 would then call through null.
struct CodeRule {
    int32_t code = 0;
    FunctionRule rule = nullptr;
};

// f'(u)
constexpr std::array<CodeRule, 27> DERIVATIVES{{
    {LOG10_CODE,
     [](MathObj u) {
         // log10(e) is 1/ln 10, which keeps the answer in the same logarithm: at u = 2 the slope
         // is 0.4343 / 2, about 0.217.
         return NewQuotientObj(NewFunctionCallObj(LOG10_CODE, SpecialSymbolObj(E_CODE)), Copy(u));
     }},
    {SIN_CODE,
     [](MathObj u) {
         return Call(COS_CODE, u);
     }},
    {COS_CODE,
     [](MathObj u) {
         return NewNegObj(Call(SIN_CODE, u));
     }},
    {TAN_CODE,
     [](MathObj u) {
         return NewSquareObj(Call(SEC_CODE, u));
     }},
    {CSC_CODE,
     [](MathObj u) {
         return NewNegObj(NewProductObj(Call(CSC_CODE, u), Call(COT_CODE, u)));
     }},
    {SEC_CODE,
     [](MathObj u) {
         return NewProductObj(Call(SEC_CODE, u), Call(TAN_CODE, u));
     }},
    {COT_CODE,
     [](MathObj u) {
         return NewNegObj(NewSquareObj(Call(CSC_CODE, u)));
     }},
    {ARCSIN_CODE,
     [](MathObj u) {
         return Recip(NewSqrtObj(OneMinusSq(u)));
     }},
    {ARCCOS_CODE,
     [](MathObj u) {
         return NewNegObj(Recip(NewSqrtObj(OneMinusSq(u))));
     }},
    {ARCTAN_CODE,
     [](MathObj u) {
         return Recip(OnePlusSq(u));
     }},
    // |u|, not u: arcsec rises on both sides of the gap (-1, 1) and arccsc falls on both.
    {ARCCSC_CODE,
     [](MathObj u) {
         // At u = -2 this gives -1 / (2 sqrt 3), about -0.289; a plain u in the product would turn
         // the sign.
         return NewNegObj(Recip(NewProductObj(NewAbsObj(Copy(u)), NewSqrtObj(SqMinusOne(u)))));
     }},
    {ARCSEC_CODE,
     [](MathObj u) {
         return Recip(NewProductObj(NewAbsObj(Copy(u)), NewSqrtObj(SqMinusOne(u))));
     }},
    {ARCCOT_CODE,
     [](MathObj u) {
         return NewNegObj(Recip(OnePlusSq(u)));
     }},
    {SINH_CODE,
     [](MathObj u) {
         return Call(COSH_CODE, u);
     }},
    {COSH_CODE,
     [](MathObj u) {
         return Call(SINH_CODE, u);
     }},
    {TANH_CODE,
     [](MathObj u) {
         return NewSquareObj(Call(SECH_CODE, u));
     }},
    {EXP_CODE,
     [](MathObj u) {
         return Call(EXP_CODE, u);
     }},
    {CSCH_CODE,
     [](MathObj u) {
         return NewNegObj(NewProductObj(Call(CSCH_CODE, u), Call(COTH_CODE, u)));
     }},
    {SECH_CODE,
     [](MathObj u) {
         return NewNegObj(NewProductObj(Call(SECH_CODE, u), Call(TANH_CODE, u)));
     }},
    {COTH_CODE,
     [](MathObj u) {
         return NewNegObj(NewSquareObj(Call(CSCH_CODE, u)));
     }},
    {ARSINH_CODE,
     [](MathObj u) {
         return Recip(NewSqrtObj(SqPlusOne(u)));
     }},
    {ARCOSH_CODE,
     [](MathObj u) {
         return Recip(NewSqrtObj(SqMinusOne(u)));
     }},
    {ARTANH_CODE,
     [](MathObj u) {
         return Recip(OneMinusSq(u));
     }},
    {ARCOTH_CODE,
     [](MathObj u) {
         // The same formula as for artanh, but read where |u| > 1, so the slope is negative: u = 2
         // gives 1 / (1 - 4) = -1/3.
         return Recip(OneMinusSq(u));
     }},
    {LN_CODE,
     [](MathObj u) {
         return Recip(Copy(u));
     }},
    {ARCSCH_CODE,
     [](MathObj u) {
         return NewNegObj(Recip(NewProductObj(NewAbsObj(Copy(u)), NewSqrtObj(OnePlusSq(u)))));
     }},
    {ARSECH_CODE,
     [](MathObj u) {
         // No absolute value is needed here, because the real arsech has arguments in (0, 1].
         return NewNegObj(Recip(NewProductObj(Copy(u), NewSqrtObj(OneMinusSq(u)))));
     }},
}};

// The antiderivative of f(x)
constexpr std::array<CodeRule, 27> ANTIDERIVATIVES{{
    {LOG10_CODE,
     [](MathObj x) {
         MathObj e = SpecialSymbolObj(E_CODE);
         // x log10(x/e) is x log10 x - x / ln 10 in one term; the slope of the second part cancels
         // the 1 / ln 10 that the product rule leaves.
         return NewProductObj(Copy(x), NewFunctionCallObj(LOG10_CODE, NewQuotientObj(Copy(x), e)));
     }},
    {SIN_CODE,
     [](MathObj x) {
         return NewNegObj(Call(COS_CODE, x));
     }},
    {COS_CODE,
     [](MathObj x) {
         return Call(SIN_CODE, x);
     }},
    {TAN_CODE,
     [](MathObj x) {
         // The cosine changes sign, so the logarithm needs the absolute value; the slope of
         // -ln|cos x| is sin x / cos x on either side of a zero.
         return NewNegObj(NewFunctionCallObj(LN_CODE, NewAbsObj(Call(COS_CODE, x))));
     }},
    {CSC_CODE,
     [](MathObj x) {
         return NewFunctionCallObj(LN_CODE, NewDiffObj(Call(CSC_CODE, x), Call(COT_CODE, x)));
     }},
    {SEC_CODE,
     [](MathObj x) {
         return NewFunctionCallObj(LN_CODE, NewSumObj(Call(SEC_CODE, x), Call(TAN_CODE, x)));
     }},
    {COT_CODE,
     [](MathObj x) {
         return NewFunctionCallObj(LN_CODE, NewAbsObj(Call(SIN_CODE, x)));
     }},
    {ARCSIN_CODE,
     [](MathObj x) {
         // x arcsin x leaves x / sqrt(1 - x^2) over, and the slope of the root is exactly its
         // negative. For arccos the leftover has the other sign, so the root is subtracted there.
         return NewSumObj(XTimesCall(ARCSIN_CODE, x), NewSqrtObj(OneMinusSq(x)));
     }},
    {ARCCOS_CODE,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(ARCCOS_CODE, x), NewSqrtObj(OneMinusSq(x)));
     }},
    {ARCTAN_CODE,
     [](MathObj x) {
         // The leftover x / (1 + x^2) is the slope of half the logarithm of 1 + x^2, which is
         // positive for real x and needs no absolute value.
         return NewDiffObj(XTimesCall(ARCTAN_CODE, x),
                           NewProductObj(NewHalfObj(), NewFunctionCallObj(LN_CODE, OnePlusSq(x))));
     }},
    // ln(|x| + sqrt(x^2 - 1)): its slope is sgn(x) / sqrt(x^2 - 1), which is what x arcsec x
    // leaves over on both sides of the gap (-1, 1).
    {ARCCSC_CODE,
     [](MathObj x) {
         MathObj inner = NewSumObj(NewAbsObj(Copy(x)), NewSqrtObj(SqMinusOne(x)));
         return NewSumObj(XTimesCall(ARCCSC_CODE, x), NewFunctionCallObj(LN_CODE, inner));
     }},
    {ARCSEC_CODE,
     [](MathObj x) {
         MathObj inner = NewSumObj(NewAbsObj(Copy(x)), NewSqrtObj(SqMinusOne(x)));
         return NewDiffObj(XTimesCall(ARCSEC_CODE, x), NewFunctionCallObj(LN_CODE, inner));
     }},
    {ARCCOT_CODE,
     [](MathObj x) {
         return NewSumObj(XTimesCall(ARCCOT_CODE, x),
                          NewProductObj(NewHalfObj(), NewFunctionCallObj(LN_CODE, OnePlusSq(x))));
     }},
    {SINH_CODE,
     [](MathObj x) {
         return Call(COSH_CODE, x);
     }},
    {COSH_CODE,
     [](MathObj x) {
         return Call(SINH_CODE, x);
     }},
    {TANH_CODE,
     [](MathObj x) {
         // cosh x is at least 1 for real x, so no absolute value is taken, unlike the sinh in the
         // coth row.
         return NewFunctionCallObj(LN_CODE, Call(COSH_CODE, x));
     }},
    {EXP_CODE,
     [](MathObj x) {
         return Call(EXP_CODE, x);
     }},
    {CSCH_CODE,
     [](MathObj x) {
         return NewFunctionCallObj(
             LN_CODE, NewFunctionCallObj(TANH_CODE, NewQuotientObj(Copy(x), NewTwoObj())));
     }},
    {SECH_CODE,
     [](MathObj x) {
         // The slope is cosh x / (1 + sinh^2 x), which is 1 / cosh x because 1 + sinh^2 x = cosh^2
         // x.
         return NewFunctionCallObj(ARCTAN_CODE, Call(SINH_CODE, x));
     }},
    {COTH_CODE,
     [](MathObj x) {
         return NewFunctionCallObj(LN_CODE, NewAbsObj(Call(SINH_CODE, x)));
     }},
    {ARSINH_CODE,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(ARSINH_CODE, x), NewSqrtObj(OnePlusSq(x)));
     }},
    {ARCOSH_CODE,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(ARCOSH_CODE, x), NewSqrtObj(SqMinusOne(x)));
     }},
    {ARTANH_CODE,
     [](MathObj x) {
         return NewSumObj(XTimesCall(ARTANH_CODE, x),
                          NewProductObj(NewHalfObj(), NewFunctionCallObj(LN_CODE, OneMinusSq(x))));
     }},
    {LN_CODE,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(LN_CODE, x), Copy(x));
     }},
    // arsinh |x|: x arcsch x leaves -sgn(x) / sqrt(1 + x^2) over, on both sides of 0.
    {ARCSCH_CODE,
     [](MathObj x) {
         return NewSumObj(XTimesCall(ARCSCH_CODE, x),
                          NewFunctionCallObj(ARSINH_CODE, NewAbsObj(Copy(x))));
     }},
    {ARSECH_CODE,
     [](MathObj x) {
         // x times the arsech slope is -1 / sqrt(1 - x^2), which the slope of arcsin x cancels.
         return NewSumObj(XTimesCall(ARSECH_CODE, x), Call(ARCSIN_CODE, x));
     }},
    {ARCOTH_CODE,
     [](MathObj x) {
         // Here |x| > 1, so the logarithm takes x^2 - 1, where the artanh row takes 1 - x^2; both
         // keep its argument positive.
         return NewSumObj(XTimesCall(ARCOTH_CODE, x),
                          NewProductObj(NewHalfObj(), NewFunctionCallObj(LN_CODE, SqMinusOne(x))));
     }},
}};

// Searches the rows in order and runs the first whose code matches. The null answer means the
// table has no rule for the code, so callers must test for it.
template <size_t N>
MathObj ApplyRule(const std::array<CodeRule, N>& rules, int32_t code, MathObj x) {
    for (const CodeRule& row : rules) {
        if (row.code == code) {
            return row.rule(x);
        }
    }
    return nullptr;
}

} // namespace

// Answers a new object and leaves u with the caller. The inner derivative is not included: for
// sin(x^2) the answer is cos(x^2), and the factor 2x is the caller's to supply.
MathObj FunctionDerivative(int32_t code, MathObj u) {
    return ApplyRule(DERIVATIVES, code, u);
}

// Integrates with respect to x itself, so an argument such as 2x would still need its factor 1/2.
// The answer is new, carries no constant of integration, and is null for a code without a row.
MathObj AntiderivativeOfFunction(int32_t code, MathObj x) {
    return ApplyRule(ANTIDERIVATIVES, code, x);
}

// Turns log_b(u) into u log_b(u/e), its antiderivative with respect to u, by reusing the call with
// a new argument. It owns the call from the first line, so a null answer also means the call is
// gone; a caller that wants to try another rule must keep a copy.
MathObj AntiderivativeOfLogBase(MathObj variable, MathObj call) {
    OwnedObj owned(call);
    if (variable == nullptr) {
        ThrowErrorObj(NoDifferentialError, call);
    }
    // The children are fetched once the count is known to be 2; any other count leaves both null
    // and ends in the null answer below.
    MathObj f = SubObjCount(call) == 2 ? GetSubObj(call, 0) : nullptr;
    MathObj u = SubObjCount(call) == 2 ? GetSubObj(call, 1) : nullptr;
    if (ObjType(call) != OBJ_APPLY || f == nullptr || u == nullptr || ObjType(f) != OBJ_SUBSCRIPT ||
        SubObjCount(f) != 2 || GetSubObj(f, 0) == nullptr || GetSubObj(f, 1) == nullptr) {
        return nullptr;
    }
    BindNumberOrName(GetSubObj(f, 0));
    const int32_t code = SymbolCodeOf(GetSubObj(f, 0));
    // The base must not depend on the variable: the formula treats 1 / ln b as a constant, and a
    // varying base would add a further term to the slope.
    if ((code != LOG10_CODE && code != LN_CODE) || !IsConstantWrt(GetSubObj(f, 1), variable)) {
        return nullptr;
    }
    OwnedObj e(SpecialSymbolObj(E_CODE));
    OwnedObj quotient(BuildNode(NewQuotientObj, OwnCopy(u), std::move(e)));
    // Copied before the next step puts the quotient in the place u holds in the call.
    OwnedObj x(DupObj(u));
    SetSubObj(call, 1, quotient.release());
    // With base 2 and u = x this is x log_2(x/e), whose slope is log_2(x/e) + 1 / ln 2 = log_2 x.
    return BuildNode(NewProductObj, std::move(x), std::move(owned));
}

} // namespace qv
