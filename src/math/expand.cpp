#include "math/expand.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/differentiate.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/exact_answer.h"
#include "math/integrate_rational.h"
#include "math/manip_driver.h"
#include "math/matrix.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/polynomial.h"
#include "math/power_laws.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/sparse_poly.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/value_class.h"
#include "math/value_range.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
bool _expandDeep = false;
int32_t _expandCount = 0;
uint8_t _bigExpandAnswer = 0;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

namespace {

// A power with an integer exponent up to this is written out as copies of its base inside a
// product before distribution.
constexpr int32_t MAX_SPLIT_POWER = 49;
// Powers of sums and matrices are multiplied out up to this exponent.
constexpr int32_t MAX_SUM_POWER = 199;
// Powers of matrix products are written out up to this exponent (either sign).
constexpr int32_t MAX_MATRIX_POWER = 99;
// Powers of constants are multiplied out up to this exponent.
constexpr int32_t MAX_CONSTANT_POWER = 9999;
// The abort poll runs once per this many distributed terms.
constexpr size_t ABORT_POLL_TERMS = 16;
// A matrix of more than one element counts as a matrix for powers.
constexpr int32_t SINGLE_ELEMENT = 1;
// A cross product has vectors of 2 or 3 elements.
constexpr int32_t CROSS_2 = 2;
constexpr int32_t CROSS_3 = 3;

using ExpandEntry = MathObj (*)(MathObj);

bool IsMatrix(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_MATRIX;
}

bool IsBigMatrix(MathObj obj) {
    return IsMatrix(obj) && SubObjCount(obj) > SINGLE_ELEMENT;
}

bool MayDescend() {
    return _expandDeep && _expandCount < EXPAND_DEPTH_LIMIT;
}

// A part replaced by its expansion when deep expansion is on and the count allows.
MathObj ExpandPart(MathObj part) {
    return MayDescend() ? ExpandObj(part) : part;
}

MathObj SimplifyIfAuto(MathObj obj) {
    return _autoReSimplify ? Simplify(obj) : obj;
}

// The value of an integer literal, or of a negated one; none for anything else.
std::optional<int32_t> IntegerLiteral(MathObj obj) {
    if (obj == nullptr) {
        return std::nullopt;
    }
    if (ObjType(obj) == OBJ_INT) {
        return IntObjValue(obj);
    }
    if (IsNegation(obj) && ObjType(GetSubObj(obj, 0)) == OBJ_INT) {
        const int32_t v = IntObjValue(GetSubObj(obj, 0));
        return v == INT32_MIN ? std::nullopt : std::optional<int32_t>(-v);
    }
    return std::nullopt;
}

// --- Entries --------------------------------------------------------------------------------

MathObj UnExpand(MathObj obj) {
    QV_CHECK(false, "UnExpand");
    return obj;
}

// The children in order, when deep expansion is on and at most the limit has run.
MathObj ExpandChildren(MathObj obj) {
    OwnedObj owned(obj);
    if (!_expandDeep || _expandCount > EXPAND_DEPTH_LIMIT) {
        return owned.release();
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        MathObj child = DetachSubObj(obj, i);
        if (child != nullptr) {
            SetSubObj(obj, i, ExpandObj(child));
        }
    }
    return owned.release();
}

MathObj ExpandNumText(MathObj obj) {
    (void)ConvertNumText(obj);
    return obj;
}

MathObj ExpandBothParts(MathObj obj) {
    OwnedObj owned(obj);
    for (int32_t i = 0; i < SubObjCount(obj) && i < 2; ++i) {
        if (MathObj child = DetachSubObj(obj, i)) {
            SetSubObj(obj, i, ExpandPart(child));
        }
    }
    return owned.release();
}

MathObj ExpandCall(MathObj obj) {
    obj = ExpandChildren(obj);
    if (SymbolCodeOfBase(Child(obj, 0)) != 0) {
        return SplitLogOfProduct(obj);
    }
    return obj;
}

MathObj ExpandIndexProduct(MathObj obj) {
    OwnedObj owned(obj);
    MathObj expr = Child(obj, 0);
    if (expr == nullptr) {
        return owned.release();
    }
    if (MathObj result = ExpandIteration(expr, obj, OBJ_PRODUCT)) {
        return result;
    }
    return owned.release();
}

MathObj ExpandIntegral(MathObj obj) {
    OwnedObj owned(obj);
    MathObj integrand = Child(obj, 0);
    if (!IsMatrix(integrand)) {
        // A rational integrand is taken whole: expanded first, p / q would be split into
        // terms over q, which the rule no longer takes as one fraction. Where the whole
        // quotient is not answered, its expanded terms still are, one by one.
        OwnedObj asked(ExactQuestion(obj));
        if (MathObj value = IntegrateRationalWhole(obj)) {
            return ExactAnswerOrLeft(asked.release(), value);
        }
        MathObj value = IntegrateRational(ExpandChildren(owned.release()));
        return ExactAnswerOrLeft(asked.release(), value);
    }
    OwnedObj m(DetachSubObj(obj, 0));
    for (int32_t k = 0; k < SubObjCount(m.get()); ++k) {
        OwnedObj copy(DupObj(obj));
        SetSubObj(copy.get(), 0, DetachSubObj(m.get(), k));
        SetSubObj(m.get(), k, ExpandObj(copy.release()));
    }
    return m.release();
}

// --- Sums and matrices ----------------------------------------------------------------------

bool SameDims(MathObj a, MathObj b) {
    const MatrixDims da = GetMatrixDims(a);
    const MatrixDims db = GetMatrixDims(b);
    return da.rows == db.rows && da.columns == db.columns;
}

bool SumCombinesWithMatrices(MathObj sum, MathObj& first) {
    first = nullptr;
    bool firstSquare = false;
    for (int32_t i = 0; i < SubObjCount(sum); ++i) {
        MathObj c = GetSubObj(sum, i);
        if (IsMatrix(c)) {
            if (first == nullptr) {
                first = c;
                const MatrixDims d = GetMatrixDims(c);
                firstSquare = d.rows == d.columns;
            } else if (!SameDims(first, c)) {
                return false;
            }
        } else if (GetClass(c) > CLASS_VARIABLE || (first != nullptr && !firstSquare)) {
            return false;
        }
    }
    return first != nullptr;
}

// Element (r, c) of a sum of matrices and scalars: the matrices' elements and each scalar on
// the diagonal, 0 elsewhere, under the sum's own operation.
MathObj SumElement(MathObj sum, int32_t r, int32_t c, int32_t columns) {
    OwnedObj element(NewNaryObj(ObjType(sum), 0));
    for (int32_t i = 0; i < SubObjCount(sum); ++i) {
        MathObj child = GetSubObj(sum, i);
        MathObj part = nullptr;
        if (IsMatrix(child)) {
            part = DupObj(GetSubObj(child, r * columns + c));
        } else {
            part = r == c ? DupObj(child) : NewZeroObj();
        }
        InsertSubObj(element.get(), SubObjCount(element.get()), part);
    }
    return element.release();
}

MathObj ExpandSumMatrix(MathObj obj) {
    obj = ExpandChildren(obj);
    OwnedObj owned(obj);
    MathObj first = nullptr;
    if (!SumCombinesWithMatrices(obj, first)) {
        return owned.release();
    }
    const MatrixDims dims = GetMatrixDims(first);
    OwnedObj result(NewMatrixObj(dims.rows, dims.columns));
    for (int32_t r = 0; r < dims.rows; ++r) {
        for (int32_t c = 0; c < dims.columns; ++c) {
            SetSubObj(result.get(), r * dims.columns + c, SumElement(obj, r, c, dims.columns));
        }
    }
    return result.release();
}

// --- Products -------------------------------------------------------------------------------

// The terms of a sum, or the object alone.
std::vector<MathObj> TermsOf(MathObj obj) {
    std::vector<MathObj> terms;
    if (ObjType(obj) == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            terms.push_back(GetSubObj(obj, i));
        }
    } else {
        terms.push_back(obj);
    }
    return terms;
}

// q * result with q or result a sum: every product of a term of q and a term of result, in
// the order q's terms then result's. Both are consumed.
MathObj Distribute(MathObj q, MathObj result) {
    const OwnedObj ownedQ(q);
    const OwnedObj ownedR(result);
    const std::vector<MathObj> qs = TermsOf(q);
    const std::vector<MathObj> rs = TermsOf(result);
    OwnedObj sum(NewNaryObj(OBJ_SUM, static_cast<int32_t>(qs.size() * rs.size())));
    int32_t at = 0;
    for (MathObj a : qs) {
        for (MathObj b : rs) {
            if (static_cast<size_t>(at) % ABORT_POLL_TERMS == 0) {
                xCheckAbort();
            }
            SetSubObj(sum.get(), at++, NewProductObj(DupObj(a), DupObj(b)));
        }
    }
    return Simplify(sum.release());
}

// Every derivative operator left at the end of the result becomes 0: it has nothing to act on.
MathObj ZeroTrailingOperators(MathObj obj) {
    if (IsDerivOperator(obj)) {
        DisposeObj(obj);
        return NewZeroObj();
    }
    const char type = ObjType(obj);
    if (type == OBJ_PRODUCT && SubObjCount(obj) > 0) {
        const int32_t last = SubObjCount(obj) - 1;
        SetSubObj(obj, last, ZeroTrailingOperators(DetachSubObj(obj, last)));
    } else if (type == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            SetSubObj(obj, i, ZeroTrailingOperators(DetachSubObj(obj, i)));
        }
    } else if (type == OBJ_QUOTIENT && SubObjCount(obj) > 0) {
        SetSubObj(obj, 0, ZeroTrailingOperators(DetachSubObj(obj, 0)));
    }
    return obj;
}

// One factor of a product times the result folded so far; both consumed.
MathObj MultiplyInto(MathObj q, MathObj result) {
    OwnedObj ownedQ(q);
    OwnedObj ownedR(result);
    const bool qSum = ObjType(q) == OBJ_SUM;
    const bool rSum = ObjType(result) == OBJ_SUM;
    if (qSum || rSum) {
        return Distribute(ownedQ.release(), ownedR.release());
    }
    if (IsMatrix(q) || IsMatrix(result)) {
        MathObj a = ownedQ.release();
        return MatrixProduct(a, ownedR.release());
    }
    if (IsDerivOperator(q)) {
        MathObj a = ownedQ.release();
        return DerivativeObj(NewProductObj(a, ownedR.release()));
    }
    if (ObjType(q) == OBJ_PRODUCT && SubObjCount(q) > 0 &&
        ObjType(GetSubObj(q, SubObjCount(q) - 1)) == OBJ_DERIV_OP) {
        const int32_t last = SubObjCount(q) - 1;
        MathObj op = DetachSubObj(q, last);
        SetSubObj(q, last, SimplifyRepeated(DerivativeObj(NewProductObj(op, ownedR.release()))));
        return ownedQ.release();
    }
    if (ObjType(q) == OBJ_SUMMATION) {
        if (MathObj sum = ExpandIteration(result, q, OBJ_SUM)) {
            return sum;
        }
    }
    MathObj a = ownedQ.release();
    return NewProductObj(a, ownedR.release());
}

// Factors that are powers with a small integer exponent become that many copies of the base.
void SplitSmallPowers(MathObj product) {
    for (int32_t i = 0; i < SubObjCount(product); ++i) {
        MathObj f = GetSubObj(product, i);
        if (ObjType(f) != OBJ_POWER || ObjType(Child(f, 1)) != OBJ_INT) {
            continue;
        }
        const int32_t k = IntObjValue(GetSubObj(f, 1));
        if (k < 0 || k > MAX_SPLIT_POWER) {
            continue;
        }
        OwnedObj power(DetachSubObj(product, i));
        DeleteSubObjs(product, i, i + 1);
        for (int32_t c = 0; c < k; ++c) {
            InsertSubObj(product, i + c, DupObj(GetSubObj(power.get(), 0)));
        }
        i += k - 1;
    }
}

MathObj ExpandProduct(MathObj obj) {
    OwnedObj owned(obj);
    if (SubObjCount(obj) > 1 && ObjType(GetSubObj(obj, 0)) == OBJ_SUMMATION) {
        // The rest stays a product of its own (or its one factor).
        OwnedObj rest(DupSubObjRange(obj, 1, SubObjCount(obj)));
        if (MathObj sum = ExpandIteration(rest.get(), GetSubObj(obj, 0), OBJ_SUM)) {
            return sum;
        }
        MathObj summation = DetachSubObj(obj, 0);
        owned.reset(NewProductObj(summation, rest.release()));
        obj = owned.get();
    }
    const int32_t classBefore = GetClass(obj);
    SplitSmallPowers(obj);
    const int32_t n = SubObjCount(obj);
    if (n == 0) {
        return NewOneObj();
    }
    // Each factor is expanded, from the last to the first, before the fold multiplies them.
    bool anySum = false;
    for (int32_t i = n - 1; i >= 0; --i) {
        SetSubObj(obj, i, SimplifyIfAuto(ExpandPart(DetachSubObj(obj, i))));
        anySum = anySum || ObjType(GetSubObj(obj, i)) == OBJ_SUM;
    }
    if (anySum && _autoReSimplify) {
        // Integer polynomials in scalars multiply out on exponent vectors; the simplified
        // result is the one the fold below gives.
        if (MathObj sum = MultiplyOutPolynomials(obj)) {
            return Simplify(sum);
        }
    }
    OwnedObj result(DetachSubObj(obj, n - 1));
    for (int32_t i = n - 2; i >= 0; --i) {
        MathObj q = DetachSubObj(obj, i);
        // A distribution over a sum comes back simplified already.
        const bool distributes = ObjType(q) == OBJ_SUM || ObjType(result.get()) == OBJ_SUM;
        result.reset(MultiplyInto(q, result.release()));
        if (!distributes) {
            result.reset(SimplifyIfAuto(result.release()));
        }
    }
    if (GetClass(result.get()) == CLASS_OPERATOR && classBefore != CLASS_OPERATOR) {
        result.reset(ZeroTrailingOperators(result.release()));
    }
    return result.release();
}

// --- Powers and roots of products ----------------------------------------------------------

// Which factors of a product may be taken out of its power g one by one: (u v)^g is u^g v^g
// only where the bases allow it (two negative bases do not for g = 1/2). A factor known not
// to be negative always may; of the others, each in turn while the law holds between it and
// the product of those after it. Those left stay together under one power.
std::vector<bool> SeparableFactors(const std::vector<MathObj>& factors, MathObj g) {
    std::vector<bool> separable(factors.size(), false);
    std::vector<size_t> others;
    for (size_t i = 0; i < factors.size(); ++i) {
        separable[i] = IsKnownNonNegative(factors[i]);
        if (!separable[i]) {
            others.push_back(i);
        }
    }
    for (size_t k = 0; k + 1 < others.size(); ++k) {
        OwnedObj rest(NewNaryObj(OBJ_PRODUCT, 0));
        for (size_t j = k + 1; j < others.size(); ++j) {
            InsertSubObj(rest.get(), SubObjCount(rest.get()), DupObj(factors[others[j]]));
        }
        if (!BasesMultiply(factors[others[k]], rest.get(), g)) {
            return separable;
        }
        separable[others[k]] = true;
    }
    if (!others.empty()) {
        separable[others.back()] = true;
    }
    return separable;
}

bool AllSeparable(const std::vector<bool>& separable) {
    for (const bool s : separable) {
        if (!s) {
            return false;
        }
    }
    return true;
}

// The factors not separable, in their order, as one expression: -1 times the rest is
// written as the negation of the rest.
MathObj JoinedFactors(const std::vector<MathObj>& factors, const std::vector<bool>& separable) {
    OwnedObj joined(NewNaryObj(OBJ_PRODUCT, 0));
    for (size_t i = 0; i < factors.size(); ++i) {
        if (!separable[i]) {
            InsertSubObj(joined.get(), SubObjCount(joined.get()), DupObj(factors[i]));
        }
    }
    MathObj first = SubObjCount(joined.get()) > 1 ? GetSubObj(joined.get(), 0) : nullptr;
    if (first != nullptr && ObjType(first) == OBJ_INT && IntObjValue(first) == -1) {
        DisposeObj(DetachFirstSubObj(joined.get()));
        return NewNegObj(UnwrapTrivial(joined.release()));
    }
    return UnwrapTrivial(joined.release());
}

// The factors each under `wrap` where separable, those that are not joined under one `wrap`
// where the first of them stood.
template <typename Wrap>
MathObj SeparatedProduct(const std::vector<MathObj>& factors, const std::vector<bool>& separable,
                         Wrap wrap) {
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    bool joinedPlaced = false;
    for (size_t i = 0; i < factors.size(); ++i) {
        if (separable[i]) {
            InsertSubObj(product.get(), SubObjCount(product.get()), wrap(DupObj(factors[i])));
        } else if (!joinedPlaced) {
            InsertSubObj(product.get(), SubObjCount(product.get()),
                         wrap(JoinedFactors(factors, separable)));
            joinedPlaced = true;
        }
    }
    return UnwrapTrivial(product.release());
}

// --- Powers ---------------------------------------------------------------------------------

// A product of n copies of base (n >= 1); base is not consumed.
MathObj CopiesOf(MathObj base, int32_t n) {
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, n));
    for (int32_t i = 0; i < n; ++i) {
        SetSubObj(product.get(), i, DupObj(base));
    }
    return product.release();
}

MathObj ExpandPowerOfSum(MathObj power) {
    OwnedObj owned(power);
    MathObj base = GetSubObj(power, 0);
    const int32_t n = IntObjValue(GetSubObj(power, 1));
    int64_t t = SubObjCount(base);
    if (ObjType(base) == OBJ_SUM) {
        t *= t;
    }
    if (int64_t{n} * t >= BIG_EXPAND_ESTIMATE &&
        AskBigExpand(power, &_bigExpandAnswer, /*numericAllowed=*/false) != 1) {
        return owned.release();
    }
    return ExpandProduct(CopiesOf(base, n));
}

// The factors of a product, or of a negation as -1 followed by its operand.
std::vector<MathObj> FactorsForPower(MathObj base, std::vector<OwnedObj>& keep) {
    std::vector<MathObj> factors;
    if (IsNegation(base)) {
        keep.emplace_back(NewMinusOneObj());
        factors.push_back(keep.back().get());
        factors.push_back(GetSubObj(base, 0));
    } else {
        for (int32_t i = 0; i < SubObjCount(base); ++i) {
            factors.push_back(GetSubObj(base, i));
        }
    }
    return factors;
}

// (f1 f2 ...)^e with scalar factors: each factor to the power e, the first factor of a
// higher class that is not the last joining all that follow it in one power.
MathObj DistributePower(MathObj base, MathObj e) {
    std::vector<OwnedObj> keep;
    const std::vector<MathObj> factors = FactorsForPower(base, keep);
    const std::vector<bool> separable = SeparableFactors(factors, e);
    if (!AllSeparable(separable)) {
        // The joined factors keep their power as it is: it would only be distributed again.
        return SeparatedProduct(factors, separable, [e](MathObj f) {
            const bool joined = ObjType(f) == OBJ_PRODUCT || IsNegation(f);
            OwnedObj power(BuildNode(NewPowerObj, OwnedObj(f), OwnCopy(e)));
            return joined ? power.release() : ExpandPart(power.release());
        });
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    for (size_t i = 0; i < factors.size(); ++i) {
        MathObj f = factors[i];
        if (GetClass(f) > CLASS_VARIABLE && i + 1 < factors.size()) {
            OwnedObj rest(NewNaryObj(OBJ_PRODUCT, 0));
            for (size_t j = i; j < factors.size(); ++j) {
                InsertSubObj(rest.get(), SubObjCount(rest.get()), DupObj(factors[j]));
            }
            InsertSubObj(product.get(), SubObjCount(product.get()),
                         NewPowerObj(rest.release(), DupObj(e)));
            break;
        }
        MathObj p = ExpandPart(NewPowerObj(DupObj(f), DupObj(e)));
        InsertSubObj(product.get(), SubObjCount(product.get()), p);
    }
    return UnwrapTrivial(product.release());
}

// (F1 F2 ... )^n with matrix factors and an integer n.
MathObj MatrixProductPower(MathObj power, int32_t n) {
    OwnedObj owned(power);
    MathObj base = GetSubObj(power, 0);
    if (n >= 2 && n <= MAX_MATRIX_POWER) {
        return CopiesOf(base, n);
    }
    if (n <= -1 && n >= -MAX_MATRIX_POWER) {
        std::vector<OwnedObj> keep;
        const std::vector<MathObj> factors = FactorsForPower(base, keep);
        OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
        for (int32_t c = 0; c < -n; ++c) {
            for (size_t i = factors.size(); i-- > 0;) {
                InsertSubObj(product.get(), SubObjCount(product.get()),
                             NewPowerObj(DupObj(factors[i]), NewMinusOneObj()));
            }
        }
        return product.release();
    }
    return ExpandBothParts(owned.release());
}

MathObj ExpandPowerOther(MathObj obj) {
    obj = ExpandBothParts(obj);
    OwnedObj owned(obj);
    MathObj base = GetSubObj(obj, 0);
    MathObj e = GetSubObj(obj, 1);
    if (ObjType(e) == OBJ_INT) {
        const int32_t k = IntObjValue(e);
        const bool sum = ObjType(base) == OBJ_SUM && SubObjCount(base) >= 2;
        if ((sum || IsBigMatrix(base)) && k >= 1 && k <= MAX_SUM_POWER) {
            return ExpandPowerOfSum(owned.release());
        }
        if (IsBigMatrix(base) && k == 0) {
            return NewOneObj();
        }
        if (IsConstantWrt(base, nullptr)) {
            if (k == 0) {
                return NewOneObj();
            }
            if (k >= 1 && k <= MAX_CONSTANT_POWER) {
                return ExpandPowerOfSum(owned.release());
            }
        }
        return owned.release();
    }
    const std::optional<int32_t> k = IntegerLiteral(e);
    if (k && *k <= -1 && *k >= -MAX_MATRIX_POWER && IsBigMatrix(base)) {
        OwnedObj positive(NewPowerObj(DupObj(base), NewIntObj(-*k)));
        return MatrixInverse(ExpandPowerOfSum(positive.release()));
    }
    return owned.release();
}

MathObj ExpandPower(MathObj obj) {
    OwnedObj owned(obj);
    MathObj base = Child(obj, 0);
    MathObj e = Child(obj, 1);
    if (base == nullptr || e == nullptr) {
        return owned.release();
    }
    const bool productLike = ObjType(base) == OBJ_PRODUCT || IsNegation(base);
    if (productLike && GetClass(base) <= CLASS_VARIABLE) {
        return DistributePower(base, e);
    }
    if (productLike && GetClass(base) == CLASS_MATRIX) {
        if (const std::optional<int32_t> n = IntegerLiteral(e)) {
            return MatrixProductPower(owned.release(), *n);
        }
    }
    // (a/b)^e is a^e / b^e only where the signs of a and b allow it: (1/x)^(1/2) is not
    // 1/sqrt(x) at a negative x. Otherwise the quotient stays under its power.
    if (ObjType(base) == OBJ_QUOTIENT && SubObjCount(base) == 2 &&
        BasesDivide(GetSubObj(base, 0), GetSubObj(base, 1), e)) {
        MathObj a = ExpandPart(NewPowerObj(DupObj(GetSubObj(base, 0)), DupObj(e)));
        OwnedObj top(a);
        MathObj b = ExpandPart(NewPowerObj(DupObj(GetSubObj(base, 1)), DupObj(e)));
        return NewQuotientObj(top.release(), b);
    }
    return ExpandPowerOther(owned.release());
}

// --- Quotients ------------------------------------------------------------------------------

// The partial fractions of num/den when den's factors have a main variable and one of them
// (or the numerator) is a polynomial; null otherwise.
MathObj TryPartialFractions(MathObj num, MathObj den) {
    const bool product = ObjType(den) == OBJ_PRODUCT;
    const bool sumPower = ObjType(den) == OBJ_POWER && ObjType(Child(den, 0)) == OBJ_SUM;
    if (!product && !sumPower) {
        return nullptr;
    }
    const MainVarSaver saved;
    std::vector<MathObj> factors;
    factors.reserve(product ? static_cast<size_t>(SubObjCount(den)) : 1);
    for (int32_t i = 0; i < (product ? SubObjCount(den) : 1); ++i) {
        factors.push_back(product ? GetSubObj(den, i) : den);
    }
    bool found = false;
    for (MathObj f : factors) {
        MathObj look = ObjType(f) == OBJ_POWER && IsIntegerConst(Child(f, 1)) ? Child(f, 0) : f;
        if (FindMainVar(look)) {
            found = true;
            break;
        }
    }
    if (!found) {
        return nullptr;
    }
    bool polynomial = IsPolynomial(num);
    for (MathObj f : factors) {
        polynomial = polynomial || IsPolynomial(f);
    }
    if (!polynomial) {
        return nullptr;
    }
    return PartialFracs(num, den);
}

// num / den with num a sum or power over a polynomial den: the polynomial quotient plus the
// remainder over den; null when the division gives no quotient terms (num then becomes the
// remainder in *num).
MathObj DivideOut(OwnedObj& num, MathObj den) {
    const MainVarSaver saved;
    if (!FindMainVar(num.get()) || !IsPolynomial(den)) {
        return nullptr;
    }
    xCheckAbort();
    PolyDivision division;
    {
        const AutoSimplifyForced forced;
        division = PolyDivide(DupObj(num.get()), DupObj(den));
    }
    if (SubObjCount(division.quotient.get()) == 0) {
        return nullptr;
    }
    if (IsZeroPoly(division.remainder.get())) {
        MathObj q = FromPolynomial(division.quotient.release());
        return _autoReSimplify ? SimplifyRepeated(ExpandOne(q)) : q;
    }
    const int32_t remainderLength = SubObjCount(division.remainder.get());
    OwnedObj denList(ToPolynomial(DupObj(den)));
    const int32_t denLength = SubObjCount(denList.get());
    OwnedObj q(FromPolynomial(division.quotient.release()));
    OwnedObj part(NewQuotientObj(FromPolynomial(division.remainder.release()), DupObj(den)));
    if (_autoReSimplify && remainderLength > denLength) {
        const AutoSimplifyForced forced;
        part.reset(ExpandOne(part.release()));
    }
    MathObj a = q.release();
    return SimplifyRepeated(NewSumObj(a, part.release()));
}

MathObj ExpandQuotient(MathObj obj) {
    OwnedObj owned(obj);
    if (SubObjCount(obj) != 2 || Child(obj, 0) == nullptr || Child(obj, 1) == nullptr) {
        return owned.release();
    }
    if (MathObj fractions = TryPartialFractions(GetSubObj(obj, 0), GetSubObj(obj, 1))) {
        return fractions;
    }
    OwnedObj num;
    OwnedObj den;
    {
        const ScopedValue<bool> deep(_expandDeep, true);
        num.reset(Simplify(ExpandObj(DetachSubObj(obj, 0))));
        den.reset(Simplify(ExpandObj(DetachSubObj(obj, 1))));
    }
    if (ObjType(num.get()) == OBJ_SUM || ObjType(num.get()) == OBJ_POWER) {
        if (MathObj divided = DivideOut(num, den.get())) {
            return divided;
        }
    }
    if (ObjType(num.get()) == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(num.get()); ++i) {
            MathObj t = DetachSubObj(num.get(), i);
            SetSubObj(num.get(), i, NewQuotientObj(t, DupObj(den.get())));
        }
        return num.release();
    }
    if (IsMatrix(num.get())) {
        MathObj reciprocal = NewReciprocalObj(den.release());
        return MatrixProduct(reciprocal, num.release());
    }
    MathObj a = num.release();
    return NewQuotientObj(a, den.release());
}

// --- Roots and absolute values -------------------------------------------------------------

bool IsSquareRootLike(MathObj root) {
    return ObjType(root) == OBJ_SQRT ||
           (ObjType(Child(root, 1)) == OBJ_INT && IntObjValue(GetSubObj(root, 1)) == 2);
}

MathObj RootOf(MathObj root, MathObj radicand) {
    if (IsSquareRootLike(root)) {
        return NewSqrtObj(radicand);
    }
    OwnedObj r(radicand);
    MathObj index = DupObj(GetSubObj(root, 1));
    return NewRootObj(r.release(), index);
}

// Appends the factors of obj, flattening products nested up to `levels` deep.
void FlattenFactors(MathObj obj, int32_t levels, MathObj into) {
    if (ObjType(obj) == OBJ_PRODUCT && levels >= 0) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            FlattenFactors(GetSubObj(obj, i), levels - 1, into);
        }
        return;
    }
    InsertSubObj(into, SubObjCount(into), DupObj(obj));
}

MathObj SplitRoot(MathObj root) {
    OwnedObj owned(root);
    OwnedObj radicand(DetachSubObj(root, 0));
    if (IsNegation(radicand.get())) {
        MathObj inner = DetachSubObj(radicand.get(), 0);
        radicand.reset(NewProductObj(NewMinusOneObj(), inner));
    }
    if (ObjType(radicand.get()) == OBJ_POWER && ObjType(Child(radicand.get(), 0)) == OBJ_PRODUCT) {
        radicand.reset(ExpandPower(radicand.release()));
    }
    if (ObjType(radicand.get()) == OBJ_POWER) {
        return Simplify(RootOf(root, radicand.release()));
    }
    if (ObjType(radicand.get()) != OBJ_PRODUCT) {
        return RootOf(root, radicand.release());
    }
    OwnedObj factors(NewNaryObj(OBJ_PRODUCT, 0));
    FlattenFactors(radicand.get(), 2, factors.get());
    // The root's power 1/n: a factor comes out of it only where its sign allows.
    OwnedObj g(NewQuotientObj(NewOneObj(),
                              IsSquareRootLike(root) ? NewTwoObj() : DupObj(GetSubObj(root, 1))));
    std::vector<MathObj> list;
    for (int32_t i = 0; i < SubObjCount(factors.get()); ++i) {
        list.push_back(GetSubObj(factors.get(), i));
    }
    const std::vector<bool> separable = SeparableFactors(list, g.get());
    if (!AllSeparable(separable)) {
        return SeparatedProduct(list, separable, [root](MathObj f) { return RootOf(root, f); });
    }
    for (int32_t i = 0; i < SubObjCount(factors.get()); ++i) {
        SetSubObj(factors.get(), i, RootOf(root, DetachSubObj(factors.get(), i)));
    }
    return factors.release();
}

MathObj ExpandRootEntry(MathObj obj) {
    OwnedObj owned(obj);
    MathObj r = Child(obj, 0);
    if (r == nullptr) {
        return owned.release();
    }
    const bool scalar = GetClass(r) <= CLASS_VARIABLE;
    const char type = ObjType(r);
    if (scalar && (type == OBJ_PRODUCT || type == OBJ_POWER ||
                   (IsNegation(r) && ObjType(GetSubObj(r, 0)) == OBJ_PRODUCT))) {
        return SplitRoot(owned.release());
    }
    if (type == OBJ_POWER) {
        if (ObjType(obj) == OBJ_SQRT) {
            MathObj half = NewReciprocalObj(NewTwoObj());
            return SimpOne(NewPowerObj(DetachSubObj(obj, 0), half));
        }
        return SimpOne(owned.release());
    }
    return owned.release();
}

MathObj ExpandAbsProduct(MathObj p) {
    OwnedObj owned(p);
    OwnedObj result(NewNaryObj(OBJ_PRODUCT, 0));
    int32_t i = 0;
    for (; i < SubObjCount(p) && GetClass(GetSubObj(p, i)) <= CLASS_MATRIX; ++i) {
        InsertSubObj(result.get(), SubObjCount(result.get()), NewAbsObj(DupObj(GetSubObj(p, i))));
    }
    if (i < SubObjCount(p)) {
        InsertSubObj(result.get(), SubObjCount(result.get()),
                     NewAbsObj(UnwrapTrivial(DupSubObjRange(p, i, SubObjCount(p)))));
    }
    return UnwrapTrivial(result.release());
}

MathObj ExpandAbsOther(MathObj p, MathObj whole) {
    OwnedObj owned(p);
    if (_expandDeep) {
        owned.reset(ExpandObj(owned.release()));
    }
    if (!IsMatrix(owned.get())) {
        return NewAbsObj(owned.release());
    }
    const MatrixDims d = GetMatrixDims(owned.get());
    if (d.rows == d.columns) {
        return MatrixDeterminant(owned.release());
    }
    if (d.rows == 1 || d.columns == 1) {
        return VectorNorm(owned.release());
    }
    ThrowErrorObj(MatMustBeSquareError, whole);
}

MathObj ExpandAbs(MathObj obj) {
    OwnedObj owned(obj);
    if (Child(obj, 0) == nullptr) {
        return owned.release();
    }
    OwnedObj p(DetachSubObj(obj, 0));
    MathObj result = nullptr;
    switch (ObjType(p.get())) {
    case OBJ_SQRT:
        result = NewSqrtObj(NewAbsObj(DetachSubObj(p.get(), 0)));
        break;
    case OBJ_QUOTIENT: {
        MathObj a = NewAbsObj(DetachSubObj(p.get(), 0));
        result = NewQuotientObj(a, NewAbsObj(DetachSubObj(p.get(), 1)));
        break;
    }
    case OBJ_POWER: {
        MathObj a = NewAbsObj(DetachSubObj(p.get(), 0));
        result = NewPowerObj(a, DetachSubObj(p.get(), 1));
        break;
    }
    case OBJ_PRODUCT:
        result = ExpandAbsProduct(p.release());
        break;
    default:
        SetSubObj(obj, 0, NewPlaceholderObj());
        return ExpandAbsOther(p.release(), obj);
    }
    return ExpandPart(result);
}

// --- Vector products and conjugates ---------------------------------------------------------

bool IsVector(MathObj m) {
    const MatrixDims d = GetMatrixDims(m);
    return d.rows == 1 || d.columns == 1;
}

MathObj ExpandDot(MathObj obj) {
    obj = ExpandBothParts(obj);
    OwnedObj owned(obj);
    MathObj a = Child(obj, 0);
    MathObj b = Child(obj, 1);
    if (!IsMatrix(a) || !IsMatrix(b)) {
        return owned.release();
    }
    if (!IsVector(a) || !IsVector(b) || SubObjCount(a) != SubObjCount(b)) {
        xThrowError(BadDotProdError);
    }
    OwnedObj sum(NewNaryObj(OBJ_SUM, SubObjCount(a)));
    for (int32_t i = 0; i < SubObjCount(a); ++i) {
        SetSubObj(sum.get(), i, NewProductObj(DupObj(GetSubObj(a, i)), DupObj(GetSubObj(b, i))));
    }
    return sum.release();
}

MathObj CrossTerm(MathObj r, MathObj s, int32_t i, int32_t j) {
    MathObj first = NewProductObj(DupObj(GetSubObj(r, i)), DupObj(GetSubObj(s, j)));
    OwnedObj a(first);
    MathObj second = NewProductObj(DupObj(GetSubObj(r, j)), DupObj(GetSubObj(s, i)));
    return NewDiffObj(a.release(), second);
}

MathObj ExpandCross(MathObj obj) {
    obj = ExpandBothParts(obj);
    OwnedObj owned(obj);
    MathObj r = Child(obj, 0);
    MathObj s = Child(obj, 1);
    if (!IsMatrix(r) || !IsMatrix(s)) {
        return owned.release();
    }
    const int32_t n = SubObjCount(r);
    if (!IsVector(r) || !IsVector(s) || n != SubObjCount(s) || (n != CROSS_2 && n != CROSS_3)) {
        xThrowError(BadCrossProductError);
    }
    if (n == CROSS_2) {
        return CrossTerm(r, s, 0, 1);
    }
    OwnedObj m(NewMatrixObj(1, CROSS_3));
    SetSubObj(m.get(), 0, CrossTerm(r, s, 1, 2));
    SetSubObj(m.get(), 1, CrossTerm(r, s, 2, 0));
    SetSubObj(m.get(), 2, CrossTerm(r, s, 0, 1));
    return m.release();
}

MathObj ExpandConjugate(MathObj obj) {
    obj = ExpandBothParts(obj);
    OwnedObj owned(obj);
    MathObj m = Child(obj, 0);
    if (!IsMatrix(m)) {
        return owned.release();
    }
    const MatrixDims d = GetMatrixDims(m);
    OwnedObj t(NewMatrixObj(d.columns, d.rows));
    for (int32_t i = 0; i < d.rows; ++i) {
        for (int32_t j = 0; j < d.columns; ++j) {
            MathObj e = NewUnaryObj(OBJ_CONJUGATE, DupObj(GetSubObj(m, i * d.columns + j)));
            SetSubObj(t.get(), j * d.rows + i, ExpandPart(e));
        }
    }
    return t.release();
}

const TypeTable<ExpandEntry> EXPAND_TABLE =
    TypeTable<ExpandEntry>(UnExpand)
        .set({OBJ_FACTORIAL,  OBJ_NAME,      OBJ_PAREN,         OBJ_EVAL_BAR,  OBJ_LIST,
              OBJ_RANGE,      OBJ_LESS,      OBJ_EQUAL,         OBJ_GREATER,   OBJ_PLACEHOLDER,
              OBJ_LESS_EQUAL, OBJ_NOT_EQUAL, OBJ_GREATER_EQUAL, OBJ_PATTERN,   OBJ_INT,
              OBJ_MATRIX,     OBJ_DERIV_OP,  OBJ_REAL,          OBJ_SUMMATION, OBJ_VAR,
              OBJ_PIECEWISE,  OBJ_LIMIT},
             ExpandChildren)
        .set({OBJ_NUM_TEXT}, ExpandNumText)
        .set({OBJ_SUBSCRIPT}, ExpandBothParts)
        .set({OBJ_APPLY}, ExpandCall)
        .set({OBJ_INTEGRAL}, ExpandIntegral)
        .set({OBJ_INDEX_PRODUCT}, ExpandIndexProduct)
        .set({OBJ_SUM, OBJ_NEG}, ExpandSumMatrix)
        .set({OBJ_PRODUCT}, ExpandProduct)
        .set({OBJ_QUOTIENT}, ExpandQuotient)
        .set({OBJ_POWER}, ExpandPower)
        .set({OBJ_SQRT, OBJ_NTH_ROOT}, ExpandRootEntry)
        .set({OBJ_ABS}, ExpandAbs)
        .set({OBJ_DOT}, ExpandDot)
        .set({OBJ_CROSS}, ExpandCross)
        .set({OBJ_CONJUGATE}, ExpandConjugate);

// --- Iteration ------------------------------------------------------------------------------

bool IsPassedOverError(int32_t code) {
    return code == CantEvalFunctionError || code == MustBeScalarError || code == TooAbstractError ||
           code == ComplexToRealError || code == RealToIntError;
}

// The visit that appends the term expr takes at each value to result.
RangeVisit AppendTermTo(MathObj result, MathObj expr) {
    return [result, expr](MathObj variable, MathObj value) {
        MathObj term = ReplaceAllObj(DupObj(expr), variable, value);
        InsertSubObj(result, SubObjCount(result), term);
    };
}

// The count of terms end - start + 1, built from the bound objects.
MathObj TermCount(MathObj start, MathObj end) {
    MathObj diff = NewDiffObj(DupObj(end), DupObj(start));
    return NewSumObj(diff, NewOneObj());
}

MathObj IterateBounded(MathObj expr, MathObj variable, MathObj start, MathObj end, char op) {
    int32_t from = 0;
    int32_t to = 0;
    try {
        const ErrorFrame frame;
        std::tie(from, to) = seam<NumericValues>().integerRange(start, end);
    } catch (const QvError& e) {
        if (IsPassedOverError(e.code)) {
            return nullptr;
        }
        if (e.code != VarUndefinedError) {
            throw;
        }
        if (!IsConstantWrt(expr, variable)) {
            return nullptr;
        }
        MathObj count = TermCount(start, end);
        return op == OBJ_SUM ? NewProductObj(DupObj(expr), count)
                             : NewPowerObj(DupObj(expr), count);
    }
    if (to < from) {
        to = from - 1;
    }
    OwnedObj result(NewNaryObj(op, 0));
    seam<NumericValues>().visitBoundedIntegers(variable, from, to,
                                               AppendTermTo(result.get(), expr));
    return UnwrapTrivial(result.release());
}

MathObj IterateOverRange(MathObj expr, MathObj rangeExpr, char op) {
    OwnedObj result(NewNaryObj(op, 0));
    seam<NumericValues>().visitRange(rangeExpr, AppendTermTo(result.get(), expr));
    return UnwrapTrivial(result.release());
}

} // namespace

MathObj ExpandIteration(MathObj expr, MathObj it, char op) {
    const bool summation = ObjType(it) == OBJ_SUMMATION;
    // A summation is (variable, start, end); an index product puts its expression first.
    const int32_t first = summation ? 0 : 1;
    const int32_t n = SubObjCount(it) - first;
    MathObj variable = Child(it, first);
    if (n == 2 && variable != nullptr && Child(it, first + 1) != nullptr) {
        return ReplaceAllObj(DupObj(expr), variable, GetSubObj(it, first + 1));
    }
    if (n == 3 && variable != nullptr && Child(it, first + 1) != nullptr &&
        Child(it, first + 2) != nullptr) {
        return IterateBounded(expr, variable, GetSubObj(it, first + 1), GetSubObj(it, first + 2),
                              op);
    }
    if (variable == nullptr) {
        ThrowErrorObj(BadRangeSpecError, it);
    }
    return IterateOverRange(expr, variable, op);
}

MathObj SplitLogOfProduct(MathObj call) {
    const int32_t code = SymbolCodeOfBase(Child(call, 0));
    MathObj argument = Child(call, 1);
    if ((code != LOG10_CODE && code != LN_CODE) || ObjType(argument) != OBJ_PRODUCT) {
        return call;
    }
    for (int32_t i = 0; i + 1 < SubObjCount(argument); ++i) {
        if (GetClass(GetSubObj(argument, i)) > CLASS_VARIABLE) {
            return call;
        }
    }
    // ln(u v) is ln u + ln v when u is a positive real, whatever v is; two factors of unknown
    // sign are not split (ln(x y) at x = -1, y = -2 would gain 2 pi i): they stay under one
    // logarithm where the first of them stood.
    std::vector<MathObj> factors;
    std::vector<bool> positive;
    int32_t unknown = 0;
    for (int32_t i = 0; i < SubObjCount(argument); ++i) {
        factors.push_back(GetSubObj(argument, i));
        positive.push_back(IsKnownNonNegative(factors.back()));
        unknown += positive.back() ? 0 : 1;
    }
    if (unknown == static_cast<int32_t>(factors.size()) && unknown > 1) {
        return call;
    }
    if (unknown <= 1) {
        positive.assign(factors.size(), true);
    }
    OwnedObj owned(call);
    OwnedObj sum(NewNaryObj(OBJ_SUM, 0));
    bool joinedPlaced = false;
    for (size_t i = 0; i < factors.size(); ++i) {
        MathObj f = nullptr;
        if (positive[i]) {
            f = DupObj(factors[i]);
        } else if (!joinedPlaced) {
            f = JoinedFactors(factors, positive);
            joinedPlaced = true;
        } else {
            continue;
        }
        OwnedObj part(f);
        MathObj fn = DupObj(GetSubObj(call, 0));
        InsertSubObj(sum.get(), SubObjCount(sum.get()), NewApplyObj(fn, part.release()));
    }
    return sum.release();
}

MathObj ExpandObj(MathObj obj) {
    {
        OwnedObj owned(obj);
        xCheckAbort();
        obj = owned.release();
    }
    ++_expandCount;
    if (SubObjCount(obj) >= 2 && !IsRowObj(obj)) {
        if (MathObj rewritten = ApplyRules(obj, RULE_KEY_EXPAND)) {
            obj = rewritten;
        }
    }
    {
        OwnedObj owned(obj);
        xCheckAbort();
        obj = owned.release();
    }
    return EXPAND_TABLE[ObjType(obj)](obj);
}

MathObj ExpandOne(MathObj obj) {
    _expandCount = 0;
    {
        const ScopedValue<bool> deep(_expandDeep, true);
        obj = ExpandObj(obj);
    }
    return SimplifyRepeated(obj);
}

MathObj MiniExpandOne(MathObj obj) {
    const ScopedValue<bool> shallow(_expandDeep, false);
    return SimplifyRepeated(ExpandObj(SimplifyRepeated(obj)));
}

void ManipExpand() {
    ApplyToSelections(ExpandOne, STEP_EXPAND);
}

void ManipMiniExpand() {
    ApplyToSelections(MiniExpandOne, STEP_MINI_EXPAND);
}

} // namespace qv
