// The derivative and antiderivative tables of the built-in functions.

#include <array>

#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"

namespace qv {
namespace {

// Builders over a borrowed argument, which is copied wherever it is used.
MathObj Call(int32_t code, MathObj x) {
    return NewFunctionCallObj(code, DupObj(x));
}
MathObj Copy(MathObj x) {
    return DupObj(x);
}
MathObj Half() {
    return NewQuotientObj(NewOneObj(), NewTwoObj());
}
MathObj Sq(MathObj x) {
    return NewSquareObj(DupObj(x));
}
// 1 - x^2, x^2 - 1, 1 + x^2, x^2 + 1
MathObj OneMinusSq(MathObj x) {
    return NewDiffObj(NewOneObj(), Sq(x));
}
MathObj SqMinusOne(MathObj x) {
    return NewDiffObj(Sq(x), NewOneObj());
}
MathObj OnePlusSq(MathObj x) {
    return NewSumObj(NewOneObj(), Sq(x));
}
MathObj SqPlusOne(MathObj x) {
    return NewSumObj(Sq(x), NewOneObj());
}
MathObj Recip(MathObj denominator) {
    return NewReciprocalObj(denominator);
}
// x f(x), the first term of the antiderivatives of the inverse functions
MathObj XTimesCall(int32_t code, MathObj x) {
    return NewProductObj(Copy(x), Call(code, x));
}

using Rule = MathObj (*)(MathObj);
struct CodeRule {
    int32_t code = 0;
    Rule rule = nullptr;
};

// f'(u)
constexpr std::array<CodeRule, 27> DERIVATIVES{{
    {32,
     [](MathObj u) {
         return NewQuotientObj(NewFunctionCallObj(32, SpecialSymbolObj(E_CODE)), Copy(u));
     }},
    {256,
     [](MathObj u) {
         return Call(257, u);
     }},
    {257,
     [](MathObj u) {
         return NewNegObj(Call(256, u));
     }},
    {258,
     [](MathObj u) {
         return NewSquareObj(Call(261, u));
     }},
    {260,
     [](MathObj u) {
         return NewNegObj(NewProductObj(Call(260, u), Call(262, u)));
     }},
    {261,
     [](MathObj u) {
         return NewProductObj(Call(261, u), Call(258, u));
     }},
    {262,
     [](MathObj u) {
         return NewNegObj(NewSquareObj(Call(260, u)));
     }},
    {272,
     [](MathObj u) {
         return Recip(NewSqrtObj(OneMinusSq(u)));
     }},
    {273,
     [](MathObj u) {
         return NewNegObj(Recip(NewSqrtObj(OneMinusSq(u))));
     }},
    {274,
     [](MathObj u) {
         return Recip(OnePlusSq(u));
     }},
    {276,
     [](MathObj u) {
         return NewNegObj(Recip(NewProductObj(Copy(u), NewSqrtObj(SqMinusOne(u)))));
     }},
    {277,
     [](MathObj u) {
         return Recip(NewProductObj(Copy(u), NewSqrtObj(SqMinusOne(u))));
     }},
    {278,
     [](MathObj u) {
         return NewNegObj(Recip(OnePlusSq(u)));
     }},
    {288,
     [](MathObj u) {
         return Call(289, u);
     }},
    {289,
     [](MathObj u) {
         return Call(288, u);
     }},
    {290,
     [](MathObj u) {
         return NewSquareObj(Call(293, u));
     }},
    {291,
     [](MathObj u) {
         return Call(291, u);
     }},
    {292,
     [](MathObj u) {
         return NewNegObj(NewProductObj(Call(292, u), Call(294, u)));
     }},
    {293,
     [](MathObj u) {
         return NewNegObj(NewProductObj(Call(293, u), Call(290, u)));
     }},
    {294,
     [](MathObj u) {
         return NewNegObj(NewSquareObj(Call(292, u)));
     }},
    {304,
     [](MathObj u) {
         return Recip(NewSqrtObj(SqPlusOne(u)));
     }},
    {305,
     [](MathObj u) {
         return Recip(NewSqrtObj(SqMinusOne(u)));
     }},
    {306,
     [](MathObj u) {
         return Recip(OneMinusSq(u));
     }},
    {310,
     [](MathObj u) {
         return Recip(OneMinusSq(u));
     }},
    {307,
     [](MathObj u) {
         return Recip(Copy(u));
     }},
    {308,
     [](MathObj u) {
         return NewNegObj(Recip(NewProductObj(NewAbsObj(Copy(u)), NewSqrtObj(OnePlusSq(u)))));
     }},
    {309,
     [](MathObj u) {
         return NewNegObj(Recip(NewProductObj(Copy(u), NewSqrtObj(OneMinusSq(u)))));
     }},
}};

// The antiderivative of f(x)
constexpr std::array<CodeRule, 27> ANTIDERIVATIVES{{
    {32,
     [](MathObj x) {
         MathObj e = SpecialSymbolObj(E_CODE);
         return NewProductObj(Copy(x), NewFunctionCallObj(32, NewQuotientObj(Copy(x), e)));
     }},
    {256,
     [](MathObj x) {
         return NewNegObj(Call(257, x));
     }},
    {257,
     [](MathObj x) {
         return Call(256, x);
     }},
    {258,
     [](MathObj x) {
         return NewNegObj(NewFunctionCallObj(307, NewAbsObj(Call(257, x))));
     }},
    {260,
     [](MathObj x) {
         return NewFunctionCallObj(307, NewDiffObj(Call(260, x), Call(262, x)));
     }},
    {261,
     [](MathObj x) {
         return NewFunctionCallObj(307, NewSumObj(Call(261, x), Call(258, x)));
     }},
    {262,
     [](MathObj x) {
         return NewFunctionCallObj(307, NewAbsObj(Call(256, x)));
     }},
    {272,
     [](MathObj x) {
         return NewSumObj(XTimesCall(272, x), NewSqrtObj(OneMinusSq(x)));
     }},
    {273,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(273, x), NewSqrtObj(OneMinusSq(x)));
     }},
    {274,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(274, x),
                           NewProductObj(Half(), NewFunctionCallObj(307, OnePlusSq(x))));
     }},
    {276,
     [](MathObj x) {
         MathObj inner = NewSumObj(Copy(x), NewSqrtObj(SqMinusOne(x)));
         return NewSumObj(XTimesCall(276, x), NewFunctionCallObj(307, inner));
     }},
    {277,
     [](MathObj x) {
         MathObj inner = NewSumObj(Copy(x), NewSqrtObj(SqMinusOne(x)));
         return NewDiffObj(XTimesCall(277, x), NewFunctionCallObj(307, inner));
     }},
    {278,
     [](MathObj x) {
         return NewSumObj(XTimesCall(278, x),
                          NewProductObj(Half(), NewFunctionCallObj(307, OnePlusSq(x))));
     }},
    {288,
     [](MathObj x) {
         return Call(289, x);
     }},
    {289,
     [](MathObj x) {
         return Call(288, x);
     }},
    {290,
     [](MathObj x) {
         return NewFunctionCallObj(307, Call(289, x));
     }},
    {291,
     [](MathObj x) {
         return Call(291, x);
     }},
    {292,
     [](MathObj x) {
         return NewFunctionCallObj(307,
                                   NewFunctionCallObj(290, NewQuotientObj(Copy(x), NewTwoObj())));
     }},
    {293,
     [](MathObj x) {
         return NewFunctionCallObj(274, Call(288, x));
     }},
    {294,
     [](MathObj x) {
         return NewFunctionCallObj(307, NewAbsObj(Call(288, x)));
     }},
    {304,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(304, x), NewSqrtObj(OnePlusSq(x)));
     }},
    {305,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(305, x), NewSqrtObj(SqMinusOne(x)));
     }},
    {306,
     [](MathObj x) {
         return NewSumObj(XTimesCall(306, x),
                          NewProductObj(Half(), NewFunctionCallObj(307, OneMinusSq(x))));
     }},
    {307,
     [](MathObj x) {
         return NewDiffObj(XTimesCall(307, x), Copy(x));
     }},
    {308,
     [](MathObj x) {
         return NewSumObj(XTimesCall(308, x), Call(304, x));
     }},
    {309,
     [](MathObj x) {
         return NewSumObj(XTimesCall(309, x), Call(272, x));
     }},
    {310,
     [](MathObj x) {
         return NewSumObj(XTimesCall(310, x),
                          NewProductObj(Half(), NewFunctionCallObj(307, SqMinusOne(x))));
     }},
}};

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

MathObj FunctionDerivative(int32_t code, MathObj u) {
    return ApplyRule(DERIVATIVES, code, u);
}

MathObj AntiderivativeOfFunction(int32_t code, MathObj x) {
    return ApplyRule(ANTIDERIVATIVES, code, x);
}

} // namespace qv
