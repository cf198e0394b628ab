#include "math/parameter_boundaries.h"

#include <algorithm>
#include <cmath>

#include "math/equiv.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/simplify.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {

namespace {

// The highest degree followed: the zeros of a quadratic meet where its discriminant is 0.
constexpr int32_t MOST_DEGREE = 2;

struct Context {
    MathObj var;
    MathObj lower;
    MathObj upper;
    bool (*isName)(MathObj);
    std::vector<OwnedObj> boundaries;
    bool followed = true;
};

bool DependsOnName(const Context& ctx, MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&](MathObj o) { found = found || (ctx.isName(o) && !SameObj(o, ctx.var)); });
    return found;
}

bool IsFiniteEnd(MathObj end) {
    if (end == nullptr || IsInfinitySymbol(end)) {
        return false;
    }
    return !(ObjType(end) == OBJ_NEG && Child(end, 0) != nullptr &&
             IsInfinitySymbol(Child(end, 0)));
}

// expr with value in place of the variable, as a new object.
MathObj At(const Context& ctx, MathObj expr, MathObj value) {
    return ReplaceAllObj(DupObj(expr), ctx.var, value);
}

MathObj AtInt(const Context& ctx, MathObj expr, int32_t n) {
    const OwnedObj value(NewIntObj(n));
    return At(ctx, expr, value.get());
}

// Simplified once, so that its value carries no cancellation (p(1) + p(-1) - 2 p(0) of a
// quadratic is its leading coefficient exactly, not 0 where a^2 swamps the 1).
void Add(Context& ctx, MathObj boundary) {
    ctx.boundaries.emplace_back(SimplifyRepeated(boundary));
}

// c1 x + c0 or c2 x^2 + c1 x + c0, read from its values at -1, 0 and 1: the leading
// coefficient, and for a quadratic its discriminant c1^2 - 4 c2 c0.
void AddCoefficients(Context& ctx, MathObj poly, int32_t degree) {
    if (degree == 1) {
        Add(ctx, NewDiffObj(AtInt(ctx, poly, 1), AtInt(ctx, poly, 0)));
        return;
    }
    const OwnedObj c0(AtInt(ctx, poly, 0));
    // 2 c2 = p(1) + p(-1) - 2 p(0), 2 c1 = p(1) - p(-1).
    OwnedObj twoC2(NewDiffObj(NewSumObj(AtInt(ctx, poly, 1), AtInt(ctx, poly, -1)),
                              NewProductObj(NewIntObj(2), DupObj(c0.get()))));
    OwnedObj twoC1(NewDiffObj(AtInt(ctx, poly, 1), AtInt(ctx, poly, -1)));
    Add(ctx, DupObj(twoC2.get()));
    // (2 c1)^2 - 4 (2 c2)(2 c0) is four times the discriminant.
    Add(ctx,
        NewDiffObj(NewSquareObj(twoC1.release()),
                   NewProductObj(NewIntObj(8), NewProductObj(twoC2.release(), DupObj(c0.get())))));
}

// Where the zeros of inner on the interval change as the names move: at its values at the
// finite ends, and where its coefficients show a zero leaving or two meeting.
void AddInner(Context& ctx, MathObj inner) {
    // The zeros of |u|, -u, sqrt u and u^p are those of u; of a product, those of its
    // factors; of a quotient, those of both its parts (where it is 0 or has a pole).
    const char type = ObjType(inner);
    if (type == OBJ_ABS || type == OBJ_PAREN || type == OBJ_NEG || type == OBJ_SQRT ||
        (type == OBJ_POWER && Child(inner, 1) != nullptr && !DependsOn(Child(inner, 1), ctx.var))) {
        if (Child(inner, 0) != nullptr) {
            AddInner(ctx, Child(inner, 0));
        }
        return;
    }
    if ((type == OBJ_PRODUCT || type == OBJ_QUOTIENT) && PolynomialDegreeIn(inner, ctx.var) < 0) {
        for (int32_t i = 0; i < SubObjCount(inner); ++i) {
            if (Child(inner, i) != nullptr && DependsOn(Child(inner, i), ctx.var)) {
                AddInner(ctx, Child(inner, i));
            }
        }
        return;
    }
    for (MathObj end : {ctx.lower, ctx.upper}) {
        if (IsFiniteEnd(end)) {
            Add(ctx, At(ctx, inner, end));
        }
    }
    const int32_t degree = PolynomialDegreeIn(inner, ctx.var);
    if (degree >= 1 && degree <= MOST_DEGREE) {
        AddCoefficients(ctx, inner, degree);
        return;
    }
    if (degree == 0) {
        Add(ctx, DupObj(inner));
        return;
    }
    // cos u and sin u of an argument linear in the variable: their zeros move steadily.
    const int32_t code = ObjType(inner) == OBJ_APPLY ? SymbolCodeOf(Child(inner, 0)) : 0;
    MathObj arg = ObjType(inner) == OBJ_APPLY ? Child(inner, 1) : nullptr;
    if ((code == COS_CODE || code == SIN_CODE) && arg != nullptr &&
        PolynomialDegreeIn(arg, ctx.var) == 1) {
        AddCoefficients(ctx, arg, 1);
        return;
    }
    ctx.followed = false;
}

// An exponent that moves with the names: where it passes 0 and -1 (the antiderivative's
// power of the variable divides by it plus 1), and where the rate of an exponential in the
// variable changes its sign.
void AddExponent(Context& ctx, MathObj exponent) {
    const int32_t degree = PolynomialDegreeIn(exponent, ctx.var);
    if (degree == 0) {
        Add(ctx, DupObj(exponent));
        Add(ctx, NewSumObj(DupObj(exponent), NewIntObj(1)));
    } else if (degree >= 1 && degree <= MOST_DEGREE) {
        AddCoefficients(ctx, exponent, degree);
    } else {
        ctx.followed = false;
    }
}

void Walk(Context& ctx, MathObj obj) {
    if (obj == nullptr || !DependsOnName(ctx, obj)) {
        return;
    }
    const char type = ObjType(obj);
    if (type == OBJ_POWER && Child(obj, 1) != nullptr && DependsOnName(ctx, Child(obj, 1))) {
        AddExponent(ctx, Child(obj, 1));
    } else if (type == OBJ_APPLY && SymbolCodeOf(Child(obj, 0)) == EXP_CODE &&
               Child(obj, 1) != nullptr) {
        AddExponent(ctx, Child(obj, 1));
    } else if (type == OBJ_QUOTIENT && Child(obj, 1) != nullptr &&
               !DependsOn(Child(obj, 1), ctx.var)) {
        Add(ctx, DupObj(Child(obj, 1)));
    } else if (type == OBJ_APPLY && Child(obj, 1) != nullptr &&
               !DependsOn(Child(obj, 1), ctx.var) &&
               (SymbolCodeOf(Child(obj, 0)) == LN_CODE ||
                SymbolCodeOf(Child(obj, 0)) == LOG10_CODE)) {
        Add(ctx, DupObj(Child(obj, 1)));
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        Walk(ctx, Child(obj, i));
    }
}

// The degree of a sum (its terms' highest) or a product (their total), -1 where a child is no
// polynomial in var.
int32_t ChildrenDegree(MathObj obj, MathObj var, bool product) {
    int32_t degree = 0;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        const int32_t d = PolynomialDegreeIn(Child(obj, i), var);
        if (d < 0) {
            return -1;
        }
        degree = product ? degree + d : std::max(degree, d);
    }
    return degree;
}

int32_t PowerDegree(MathObj obj, MathObj var) {
    MathObj base = Child(obj, 0);
    MathObj exponent = Child(obj, 1);
    if (base == nullptr || exponent == nullptr || DependsOn(exponent, var)) {
        return -1;
    }
    const int32_t d = PolynomialDegreeIn(base, var);
    if (d == 0) {
        return 0;
    }
    if (d < 0 || ObjType(exponent) != OBJ_INT || IntObjValue(exponent) < 0 ||
        IntObjValue(exponent) > MOST_DEGREE) {
        return -1;
    }
    return d * static_cast<int32_t>(IntObjValue(exponent));
}

} // namespace

int32_t PolynomialDegreeIn(MathObj obj, MathObj var) {
    if (obj == nullptr) {
        return -1;
    }
    if (!DependsOn(obj, var)) {
        return 0;
    }
    switch (ObjType(obj)) {
    case OBJ_VAR:
        return 1;
    case OBJ_PAREN:
    case OBJ_NEG:
        return PolynomialDegreeIn(Child(obj, 0), var);
    case OBJ_SUM:
        return ChildrenDegree(obj, var, /*product=*/false);
    case OBJ_PRODUCT:
        return ChildrenDegree(obj, var, /*product=*/true);
    case OBJ_QUOTIENT:
        return DependsOn(Child(obj, 1), var) ? -1 : PolynomialDegreeIn(Child(obj, 0), var);
    case OBJ_POWER:
        return PowerDegree(obj, var);
    default:
        return -1;
    }
}

std::optional<std::vector<OwnedObj>> ParameterBoundaries(const std::vector<MathObj>& exprs,
                                                         const std::vector<CriticalPart>& parts,
                                                         MathObj var, MathObj lower, MathObj upper,
                                                         bool (*isName)(MathObj)) {
    Context ctx{var, lower, upper, isName, {}, true};
    for (const CriticalPart& part : parts) {
        if (DependsOnName(ctx, part.inner.get())) {
            AddInner(ctx, part.inner.get());
        }
    }
    for (MathObj expr : exprs) {
        Walk(ctx, expr);
    }
    if (!ctx.followed) {
        return std::nullopt;
    }
    return std::move(ctx.boundaries);
}

} // namespace qv
