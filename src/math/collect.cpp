/*
 * Rewrites an expression toward factored form, one node at a time: CollectObj tries the expand
 * rules backwards, then picks a handler from COLLECT_TABLE by the node's type. Sums, negations,
 * matrices, products and quotients go through CommonFactor, which splits integers into primes,
 * lists the bases of the terms with rational exponents, keeps the smallest exponent a base has
 * across the terms, and divides the terms by the result. CollectSum then moves out shared leading
 * and trailing factors and regroups the remainder as a polynomial. Handlers consume their
 * argument, while base lists borrow from the terms unless `keep` owns the object.
 */
#include "math/collect.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/factor.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

namespace {

// The expand rules read backwards.
constexpr int32_t RULE_KEY_COLLECT = -RULE_KEY_EXPAND;

using CollectEntry = MathObj (*)(MathObj);

// A base with its rational exponent; `marked` tells whether the current term has it.
struct BasePower {
    MathObj base = nullptr; // borrowed from the term it was found in, or owned by `keep`
    Rational exponent;
    bool marked = false;
};

// Bases with their exponents, equal bases merged by ListBase. Items may point to objects owned by
// `keep`; growing that vector moves the owners, not the objects, so the pointers stay valid.
struct BaseList {
    std::vector<BasePower> items;
    std::vector<OwnedObj> keep;
};

// Compares by cross-multiplying in 64 bits, so 32-bit parts cannot overflow; this needs positive
// denominators. For 1/2 and 2/3 it tests 1*3 < 2*2.
bool Less(const Rational& a, const Rational& b) {
    return static_cast<int64_t>(a.num) * b.den < static_cast<int64_t>(b.num) * a.den;
}

// A zero (0 itself, or a base such as x - x that simplifies to 0) is never a common factor:
// dividing the terms by it would leave 0/0.
bool IsZeroBase(MathObj base) {
    if (IsZeroObj(base)) {
        return true;
    }
    if (SubObjCount(base) == 0) {
        return false;
    }
    // The base is only borrowed and Simplify consumes its argument, so the test works on a copy.
    const OwnedObj value(Simplify(DupObj(base)));
    return IsZeroObj(value.get());
}

// Adds e to the exponent of base in the list, or lists base with e.
void ListBase(BaseList& list, MathObj base, Rational e) {
    if (GetClass(base) > CLASS_VARIABLE || IsZeroBase(base)) {
        return;
    }
    // A repeated base adds up: x * x^2 gives x the exponent 1 + 2 = 3. If the sum cannot be
    // formed, the exponent listed so far stays.
    for (BasePower& item : list.items) {
        if (SameObj(item.base, base)) {
            if (const std::optional<Rational> sum =
                    RatAdd(item.exponent.num, item.exponent.den, e.num, e.den)) {
                item.exponent = *sum;
            }
            return;
        }
    }
    // Once the list is full, a new base is left out, while bases already listed still gain
    // exponents.
    if (static_cast<int32_t>(list.items.size()) < MAX_COLLECT_BASES) {
        list.items.push_back(BasePower{base, RatNormalize(e), false});
    }
}

// Multiplies e by num/den; empty when RatMul has no result, which callers must handle.
std::optional<Rational> Scaled(Rational e, int32_t num, int32_t den) {
    return RatMul(e.num, e.den, num, den);
}

// The rational value of an exponent that is an integer, a negated integer, or a quotient of
// two integers (possibly negated).
std::optional<Rational> RationalExponent(MathObj e) {
    int32_t sign = 1;
    if (IsNegation(e)) {
        sign = -1;
        e = GetSubObj(e, 0);
    }
    if (IsIntegerConst(e)) {
        if (ObjType(e) == OBJ_NUM_TEXT) {
            (void)ConvertNumText(e);
        }
        // INT32_MIN is refused because its negation does not fit in 32 bits.
        if (ObjType(e) == OBJ_INT && IntObjValue(e) != INT32_MIN) {
            return Rational{sign * IntObjValue(e), 1};
        }
        return std::nullopt;
    }
    // A zero denominator is refused here, so 2/0 counts as no rational exponent. For -(4/6) the
    // sign goes into the numerator, giving -4 over 6 to normalize.
    if (ObjType(e) == OBJ_QUOTIENT && ObjType(Child(e, 0)) == OBJ_INT &&
        ObjType(Child(e, 1)) == OBJ_INT && IntObjValue(GetSubObj(e, 1)) != 0 &&
        IntObjValue(GetSubObj(e, 0)) != INT32_MIN) {
        return RatNormalize(
            Rational{sign * IntObjValue(GetSubObj(e, 0)), IntObjValue(GetSubObj(e, 1))});
    }
    return std::nullopt;
}

// Declared ahead because it and the two helpers below call each other to walk nested terms.
void CollectBasePowers(MathObj term, Rational e, BaseList& list);

// Lists factors from the left and stops at the first one above CLASS_VARIABLE, so bases behind
// such a factor are not listed even when they are plain variables.
void CollectProductBases(MathObj term, Rational e, BaseList& list) {
    for (int32_t i = 0; i < SubObjCount(term); ++i) {
        MathObj f = GetSubObj(term, i);
        if (GetClass(f) > CLASS_VARIABLE) {
            return;
        }
        CollectBasePowers(f, e, list);
    }
}

// Multiplies the exponents of nested powers: under a square root e is 1/2, so x^3 there lists x
// with 3/2. A power whose exponent is not rational, such as x^n, is listed whole as its own base.
void CollectPowerBases(MathObj term, Rational e, BaseList& list) {
    const std::optional<Rational> k = RationalExponent(Child(term, 1));
    const std::optional<Rational> scaled = k ? Scaled(e, k->num, k->den) : std::nullopt;
    if (!scaled) {
        ListBase(list, term, e);
        return;
    }
    CollectBasePowers(GetSubObj(term, 0), *scaled, list);
}

// Lists the bases of term with exponents, the whole term carrying exponent e.
void CollectBasePowers(MathObj term, Rational e, BaseList& list) {
    if (term == nullptr) {
        return;
    }
    switch (ObjType(term)) {
    case OBJ_SQRT:
        if (const std::optional<Rational> half = Scaled(e, 1, 2)) {
            CollectBasePowers(Child(term, 0), *half, list);
        }
        return;
    case OBJ_PAREN:
        CollectBasePowers(Child(term, 0), e, list);
        return;
    case OBJ_PRODUCT:
        CollectProductBases(term, e, list);
        return;
    case OBJ_NEG:
        CollectBasePowers(Child(term, 0), e, list);
        // The sign counts only under an odd integer exponent: -x lists x and -1, but (-x)^2 lists
        // only x, with 2. The -1 is a new object, as the term has none to borrow, so `keep` must
        // own it.
        if (e.den == 1 && e.num % 2 != 0) {
            list.keep.emplace_back(NewMinusOneObj());
            ListBase(list, list.keep.back().get(), Rational{1, 1});
        }
        return;
    case OBJ_QUOTIENT:
        // The denominator's bases get the negated exponent, so x^2/x lists x with -1 + 2 = 1.
        // INT32_MIN has no negation in 32 bits, hence the guard.
        if (e.num != INT32_MIN) {
            CollectBasePowers(Child(term, 1), Rational{-e.num, e.den}, list);
        }
        CollectBasePowers(Child(term, 0), e, list);
        return;
    case OBJ_POWER:
        CollectPowerBases(term, e, list);
        return;
    default:
        ListBase(list, term, e);
        return;
    }
}

// Every integer inside becomes its prime factorization (exponents are left alone).
MathObj IntegersToPrimes(MathObj obj) {
    const char type = ObjType(obj);
    if (type == OBJ_INT) {
        const int32_t n = IntObjValue(obj);
        DisposeObj(obj);
        return FactorInteger(n);
    }
    const bool descend = type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_QUOTIENT ||
                         type == OBJ_NEG || type == OBJ_MATRIX;
    // For a power only child 0, the base, is visited. Types not named here are returned with their
    // integers untouched.
    const int32_t end = type == OBJ_POWER ? 1 : (descend ? SubObjCount(obj) : 0);
    OwnedObj owned(obj);
    for (int32_t i = 0; i < end; ++i) {
        if (MathObj child = DetachSubObj(obj, i)) {
            SetSubObj(obj, i, IntegersToPrimes(child));
        }
    }
    return owned.release();
}

// A sum also matches its negative, so a - b in one term meets b - a in another. The common list
// keeps the form it saw first.
bool MatchesBase(MathObj common, MathObj base) {
    return SameObj(common, base) || (ObjType(common) == OBJ_SUM && ObjType(base) == OBJ_SUM &&
                                     SumsAreNegatives(common, base));
}

// The pointer goes into common.items and is valid only until that vector grows.
BasePower* FindCommon(BaseList& common, MathObj base) {
    for (BasePower& c : common.items) {
        if (MatchesBase(c.base, base)) {
            return &c;
        }
    }
    return nullptr;
}

// Narrows `common` to the smaller exponent of each base, a base missing from one side counting as
// exponent 0. For x^2/y + x, the first term gives x 2 and y -1; the second lowers x to 1 and
// leaves y at -1, so the common factor is x/y.
void MeetTerm(BaseList& common, const BaseList& term) {
    for (BasePower& c : common.items) {
        c.marked = false;
    }
    for (const BasePower& t : term.items) {
        if (BasePower* c = FindCommon(common, t.base)) {
            c->marked = true;
            if (Less(t.exponent, c->exponent)) {
                c->exponent = t.exponent;
            }
            continue;
        }
        if (static_cast<int32_t>(common.items.size()) < MAX_COLLECT_BASES) {
            common.keep.emplace_back(DupObj(t.base));
            // Earlier terms lacked this base, so their exponent is 0: a negative exponent is the
            // minimum, and a positive one becomes 0.
            const Rational e = t.exponent.num < 0 ? t.exponent : Rational{0, 1};
            common.items.push_back(BasePower{common.keep.back().get(), e, true});
        }
    }
    for (BasePower& c : common.items) {
        // A negative exponent stays although this term lacks the base, since it is already below
        // the term's 0.
        if (!c.marked && c.exponent.num >= 0) {
            c.exponent = Rational{0, 1};
        }
    }
}

// Takes ownership of base and returns it unchanged for exponent 1, so no needless power node is
// built.
MathObj PowerWithExponent(MathObj base, Rational e) {
    if (e.num == 1 && e.den == 1) {
        return base;
    }
    MathObj exponent =
        e.den == 1 ? NewIntObj(e.num) : NewQuotientObj(NewIntObj(e.num), NewIntObj(e.den));
    return NewPowerObj(base, exponent);
}

// The common list of the sum's nonzero terms; bases are copies owned by the list.
BaseList CommonBases(MathObj sum) {
    BaseList common;
    bool first = true;
    for (int32_t i = 0; i < SubObjCount(sum); ++i) {
        MathObj t = GetSubObj(sum, i);
        // A zero term lists no bases, so meeting it would reset the positive exponents to 0 and
        // lose the factor the other terms share.
        if (IsZeroObj(t)) {
            continue;
        }
        BaseList list;
        CollectBasePowers(t, Rational{1, 1}, list);
        if (first) {
            for (const BasePower& b : list.items) {
                // Copies are needed because `list`, with any -1 it owns, is gone at the end of
                // this pass.
                common.keep.emplace_back(DupObj(b.base));
                common.items.push_back(BasePower{common.keep.back().get(), b.exponent, false});
            }
            first = false;
            continue;
        }
        MeetTerm(common, list);
    }
    for (BasePower& c : common.items) {
        // Square roots are never pulled out of a sum.
        if (c.exponent == Rational{1, 2}) {
            // Exponent 0 makes CommonFactor skip the base. Only exactly 1/2 is cleared; 3/2 and
            // -1/2 stay.
            c.exponent = Rational{0, 1};
        }
    }
    return common;
}

// --- Common ends ----------------------------------------------------------------------------

// The slot of the k-th factor of a term (from the end when fromEnd is set): the parent and
// index, or the term itself (parent null) for k = 0 of a term that is no product.
struct FactorSlot {
    MathObj parent = nullptr;
    int32_t index = -1;
    MathObj factor = nullptr;
};

// Looks through a leading minus sign, so -(a*b) offers a and b like a*b does. The parent and index
// let the caller overwrite the factor in place; the result is empty when the term has no k-th
// factor.
std::optional<FactorSlot> TermFactorAt(MathObj sum, int32_t t, int32_t k, bool fromEnd) {
    MathObj parent = sum;
    int32_t index = t;
    MathObj term = GetSubObj(sum, t);
    if (IsNegation(term)) {
        parent = term;
        index = 0;
        term = GetSubObj(term, 0);
    }
    if (ObjType(term) != OBJ_PRODUCT) {
        if (k != 0) {
            return std::nullopt;
        }
        return FactorSlot{parent, index, term};
    }
    const int32_t n = SubObjCount(term);
    if (k >= n) {
        return std::nullopt;
    }
    int32_t at = fromEnd ? n - 1 - k : k;
    if (fromEnd) {
        for (int32_t i = 0; i < at; ++i) {
            // A factor of a higher class before the wanted one: it does not commute.
            if (GetClass(GetSubObj(term, i)) > CLASS_MATRIX) {
                at = 0;
                break;
            }
        }
    }
    return FactorSlot{term, at, GetSubObj(term, at)};
}

// Moves factors that every term shares at one end into `into`. Each round gathers the slots of all
// terms before changing any, so a mismatch ends the search with that round's factors still in
// place.
void CollectCommonEnds(MathObj sum, bool fromEnd, MathObj into, int32_t at) {
    const int32_t terms = SubObjCount(sum);
    if (terms < 2) {
        return;
    }
    for (int32_t k = 0; k < MAX_COMMON_ENDS; ++k) {
        std::vector<FactorSlot> slots;
        for (int32_t t = 0; t < terms; ++t) {
            const std::optional<FactorSlot> slot = TermFactorAt(sum, t, k, fromEnd);
            if (!slot || (!slots.empty() && !SameObj(slot->factor, slots[0].factor))) {
                return;
            }
            slots.push_back(*slot);
        }
        // The 1 left behind by the leading pass is no factor worth moving.
        if (IsOneObj(slots[0].factor)) {
            return;
        }
        // Leading factors are appended in order. Trailing ones are found from the outside in and
        // inserted at the same index, so terms ending in A*B insert B, then A before it, and keep
        // the order A*B.
        InsertSubObj(into, fromEnd ? at : SubObjCount(into), DupObj(slots[0].factor));
        for (const FactorSlot& s : slots) {
            // The factor is replaced by 1 rather than removed, so the positions that the next k
            // counts on do not shift.
            SetSubObj(s.parent, s.index, NewOneObj());
        }
    }
}

// --- Entries --------------------------------------------------------------------------------

MathObj CollectSame(MathObj obj) {
    return obj;
}

// The table's default entry, reached for a type that no set() below covers.
MathObj UnCollect(MathObj obj) {
    QV_CHECK(false, "UnCollect");
    return obj;
}

// Puts the factor in front of obj and consumes both, leaving `factor` empty unless it unwraps to
// 1, in which case obj comes back alone.
MathObj WithFactor(OwnedObj& factor, MathObj obj) {
    OwnedObj owned(obj);
    factor.reset(UnwrapTrivial(factor.release()));
    if (IsOneObj(factor.get())) {
        return owned.release();
    }
    MathObj f = factor.release();
    return NewProductObj(f, owned.release());
}

MathObj CollectSum(MathObj obj) {
    const MainVarSaver saved;
    const bool matrix = ObjType(obj) == OBJ_MATRIX;
    OwnedObj sum(obj);
    // A negation becomes a one-term sum, so that its minus sign is part of the term and can be
    // listed as the base -1.
    if (ObjType(obj) == OBJ_NEG) {
        MathObj inner = DetachSubObj(obj, 0);
        sum.reset(NewUnaryObj(OBJ_SUM, NewNegObj(inner)));
    }
    (void)FindMainVar(sum.get());
    CommonFactorResult common = CommonFactor(sum.release());
    // For a matrix the entries play the part of terms: entries 2*x and 4*x give 2*x times a matrix
    // of 1 and 2. End factors and polynomial grouping do not apply.
    if (matrix) {
        return SimpOne(WithFactor(common.factor, common.rest.release()));
    }
    // Borrowed from common.rest, so both passes over it must finish before the release below.
    MathObj s = common.rest.get();
    OwnedObj p(NewNaryObj(OBJ_PRODUCT, 0));
    CollectCommonEnds(s, /*fromEnd=*/false, p.get(), 0);
    // Marks where the leading factors end. Trailing factors are inserted here and the gathered sum
    // then goes in front of them: for matrices A and B, A*x*B + A*y*B becomes A, B and finally
    // A*(x + y)*B.
    const int32_t b = SubObjCount(p.get());
    CollectCommonEnds(s, /*fromEnd=*/true, p.get(), b);
    MathObj gathered = FromPolynomial(ToPolynomial(common.rest.release()));
    InsertSubObj(p.get(), b, gathered);
    return SimpOne(WithFactor(common.factor, UnwrapTrivial(p.release())));
}

// Treated as a one-term sum, a product has its own bases as the common factor, which merges
// powers: x * x^2 lists x with 3 and comes out as x^3. What could not be listed follows behind as
// the rest.
MathObj CollectProduct(MathObj obj) {
    CommonFactorResult common = CommonFactor(NewUnaryObj(OBJ_SUM, obj));
    OwnedObj rest(UnwrapTrivial(common.rest.release()));
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    MathObj factor = UnwrapTrivial(common.factor.release());
    InsertSubObj(product.get(), 0, factor);
    // A product left over is spliced in factor by factor, in order, to avoid a nested product.
    // Detaching leaves an empty slot, which is deleted so that index 0 is the next factor.
    if (ObjType(rest.get()) == OBJ_PRODUCT) {
        while (SubObjCount(rest.get()) > 0) {
            MathObj f = DetachSubObj(rest.get(), 0);
            DeleteSubObjs(rest.get(), 0, 1);
            InsertSubObj(product.get(), SubObjCount(product.get()), f);
        }
    } else if (!IsOneObj(rest.get())) {
        InsertSubObj(product.get(), SubObjCount(product.get()), rest.release());
    }
    return UnwrapTrivial(product.release());
}

// Splits a power into factors: x^3 becomes x*x*x and x^-2 becomes x^-1 * x^-1. An exponent that is
// neither a small integer, a sum nor a product, such as 20 or 1/2, leaves the power as it is.
MathObj CollectPower(MathObj obj) {
    OwnedObj owned(obj);
    MathObj base = Child(obj, 0);
    MathObj e = Child(obj, 1);
    if (base == nullptr || e == nullptr) {
        return owned.release();
    }
    const std::optional<Rational> k = RationalExponent(e);
    if (k && k->den == 1 && k->num >= -MAX_COLLECT_POWER && k->num <= MAX_COLLECT_POWER) {
        const int32_t n = k->num < 0 ? -k->num : k->num;
        OwnedObj product(NewNaryObj(OBJ_PRODUCT, n));
        for (int32_t i = 0; i < n; ++i) {
            MathObj f = DupObj(base);
            SetSubObj(product.get(), i, k->num < 0 ? NewPowerObj(f, NewMinusOneObj()) : f);
        }
        return product.release();
    }
    // A sum in the exponent gives a product of powers: x^(a + b) becomes x^a * x^b.
    if (ObjType(e) == OBJ_SUM) {
        OwnedObj product(NewNaryObj(OBJ_PRODUCT, SubObjCount(e)));
        for (int32_t i = 0; i < SubObjCount(e); ++i) {
            SetSubObj(product.get(), i, NewPowerObj(DupObj(base), DupObj(GetSubObj(e, i))));
        }
        return product.release();
    }
    // A product in the exponent nests from the inside out: x^(a*b) becomes (x^a)^b.
    if (ObjType(e) == OBJ_PRODUCT) {
        OwnedObj nested(DupObj(base));
        for (int32_t i = 0; i < SubObjCount(e); ++i) {
            MathObj inner = nested.release();
            nested.reset(NewPowerObj(inner, DupObj(GetSubObj(e, i))));
        }
        return nested.release();
    }
    return owned.release();
}

bool IsEquation(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_EQUAL && SubObjCount(obj) == 2;
}

// Turns an evaluation bar over an integral without limits into an integral with limits: f with the
// equations x = 1 and x = 3 gives the children f, 1, 3. Without a second equation only the first
// value is added.
MathObj CollectEvalBar(MathObj obj) {
    OwnedObj owned(obj);
    MathObj first = Child(obj, 1);
    MathObj second = Child(obj, 2);
    // A missing first equation is an error, but an empty second slot is accepted as absent.
    if (!IsEquation(first) || (SubObjCount(obj) > 2 && second != nullptr && !IsEquation(second))) {
        xThrowError(BadEvalAtError);
    }
    MathObj expr = Child(obj, 0);
    MathObj var = GetSubObj(first, 0);
    const bool sameVar = second == nullptr || SameObj(GetSubObj(second, 0), var);
    // With different variables, or an integral that already has more than one child, the bar is
    // returned unchanged.
    if (!IsVarObj(var) || !sameVar || ObjType(expr) != OBJ_INTEGRAL || SubObjCount(expr) != 1) {
        return owned.release();
    }
    // Only the integral is taken out; `owned` keeps the equations alive while their right sides
    // are copied.
    OwnedObj integral(DetachSubObj(obj, 0));
    InsertSubObj(integral.get(), 1, DupObj(GetSubObj(first, 1)));
    if (second != nullptr) {
        InsertSubObj(integral.get(), 2, DupObj(GetSubObj(second, 1)));
    }
    return integral.release();
}

// The broad set must come first, because the later calls replace its entry for the types they
// name.
const TypeTable<CollectEntry> COLLECT_TABLE =
    TypeTable<CollectEntry>(UnCollect)
        // Names, numbers and lists stay as they are, as do the structured types not set below.
        .set(STRUCTURED_EXPR_TYPES |
                 TypeSet{OBJ_NAME, OBJ_INT, OBJ_NUM_TEXT, OBJ_REAL, OBJ_VAR, OBJ_LIST},
             CollectSame)
        .set({OBJ_SUM, OBJ_NEG, OBJ_MATRIX}, CollectSum)
        .set({OBJ_PRODUCT, OBJ_QUOTIENT}, CollectProduct)
        .set({OBJ_POWER}, CollectPower)
        .set({OBJ_EVAL_BAR}, CollectEvalBar);

} // namespace

// For x^2/y + x, the common exponents are x 1 and y -1, so each term is multiplied by y and
// divided by x. The rest is x + y and the factor x * 1/y.
CommonFactorResult CommonFactor(MathObj sum) {
    CommonFactorResult result;
    result.rest.reset(IntegersToPrimes(sum));
    sum = result.rest.get();
    const BaseList common = CommonBases(sum);
    OwnedObj factors(NewNaryObj(OBJ_PRODUCT, 0));
    OwnedObj denominators(NewNaryObj(OBJ_PRODUCT, 0));
    for (const BasePower& c : common.items) {
        if (c.exponent.num > 0) {
            InsertSubObj(factors.get(), SubObjCount(factors.get()),
                         PowerWithExponent(DupObj(c.base), c.exponent));
        } else if (c.exponent.num < 0) {
            InsertSubObj(
                denominators.get(), SubObjCount(denominators.get()),
                PowerWithExponent(DupObj(c.base), Rational{-c.exponent.num, c.exponent.den}));
        }
    }
    const bool haveFactors = SubObjCount(factors.get()) > 0;
    const bool haveDenominators = SubObjCount(denominators.get()) > 0;
    // With nothing in common the terms are neither divided nor simplified, and their integers stay
    // factored.
    if (haveFactors || haveDenominators) {
        for (int32_t i = 0; i < SubObjCount(sum); ++i) {
            OwnedObj t(DetachSubObj(sum, i));
            if (haveDenominators) {
                MathObj a = t.release();
                t.reset(NewProductObj(a, DupObj(denominators.get())));
            }
            if (haveFactors) {
                MathObj a = t.release();
                t.reset(NewQuotientObj(a, DupObj(factors.get())));
            }
            SetSubObj(sum, i, Simplify(Simplify(t.release())));
        }
    }
    // Added only after the division, since the loop above needs the positive powers alone in
    // `factors`.
    for (int32_t i = 0; i < SubObjCount(denominators.get()); ++i) {
        InsertSubObj(factors.get(), SubObjCount(factors.get()),
                     NewReciprocalObj(DupObj(GetSubObj(denominators.get(), i))));
    }
    result.factor = std::move(factors);
    return result;
}

MathObj CollectObj(MathObj obj) {
    // A null answer means no rule applied, and obj is still there for the table's handler.
    if (MathObj rewritten = ApplyRules(obj, RULE_KEY_COLLECT)) {
        return rewritten;
    }
    return COLLECT_TABLE[ObjType(obj)](obj);
}

void ManipCollect() {
    ApplyToSelections(CollectObj, STEP_COLLECT);
}

} // namespace qv
