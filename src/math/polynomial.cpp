/*
 * Turns expressions into coefficient lists, does polynomial arithmetic on them and turns them back
 * into sums. The lists are read against the one shared main variable _polyVar, so it has to be
 * set, by FindMainVar or a first ToPolynomial, before lists are combined, and must stay the same
 * until they are converted back. ToPolynomial pulls the power out of each term with SplitPower;
 * PolyAdd, PolyMul and PolyNegate then carry PolyDivide's long division. PartialFracs builds one
 * product list per unknown, lays these out as rows of a square matrix and reads the solved row
 * back in the same order.
 */
#include "math/polynomial.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/coefficient_solve.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
MathObj _polyVar = nullptr;
// Cleared only at the start of IsPolynomial; IsPolyTerm sets it but does not reset it, so a direct
// caller of IsPolyTerm has to clear it first.
bool _polyVarSeen = false;
uint8_t _partFracAnswer = 0;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

namespace {

// Leading coefficients no bigger than this share of the added coefficients are rounding
// residue and are dropped, so that divisions over reals end.
constexpr double POLY_RESIDUE = 1e-14;
// Denominators of this many factors ask before they are split.
constexpr int32_t PARTIAL_FRACTION_ASK = 4;
// Degrees and multiplicities of partial-fraction factors are kept below this.
constexpr int32_t MAX_FRACTION_DEGREE = 255;

MathObj Entry(MathObj poly, int32_t k) {
    return GetSubObj(poly, k);
}

MathObj PowerOfMainVar(int32_t k) {
    // Without a main variable the entry still gets a power object, 1^0, so its coefficient stays
    // at child 0 of a two-factor product.
    if (_polyVar == nullptr) {
        return NewPowerObj(NewOneObj(), NewZeroObj());
    }
    return NewPowerObj(DupObj(_polyVar), NewIntObj(k));
}

void AppendEntry(MathObj poly, MathObj coef) {
    OwnedObj c(coef);
    // The count before the insertion is the new entry's exponent, which keeps entry k at power k.
    // The owner c holds the coefficient while the power is being built.
    MathObj power = PowerOfMainVar(SubObjCount(poly));
    InsertSubObj(poly, SubObjCount(poly), NewProductObj(c.release(), power));
}

bool IsNumericCoeff(MathObj c) {
    return ObjType(c) == OBJ_INT || ObjType(c) == OBJ_REAL ||
           (IsNegation(c) &&
            (ObjType(GetSubObj(c, 0)) == OBJ_INT || ObjType(GetSubObj(c, 0)) == OBJ_REAL));
}

double NumericCoeffValue(MathObj c) {
    return static_cast<double>(ObjToReal(c));
}

// --- Finding the main variable -----------------------------------------------------------

bool AcceptMainVar(MathObj obj) {
    if (obj == nullptr || IsIntegerConst(obj) || IsRealNumObj(obj) || SymbolCodeOf(obj) != 0 ||
        IsNumberType(obj) || GetClass(obj) > CLASS_VARIABLE) {
        return false;
    }
    // The variable is kept as a copy, so it outlives the expression it was found in.
    DisposeObj(_polyVar);
    _polyVar = DupObj(obj);
    return true;
}

bool FindVarInTerm(MathObj term);

// The factors before the first of a class above matrices, from the last of them back.
bool FindVarInFactors(MathObj product) {
    int32_t end = 0;
    while (end < SubObjCount(product) && GetClass(GetSubObj(product, end)) <= CLASS_MATRIX) {
        ++end;
    }
    // Going backwards means that in a*x the factor x is tried before a.
    for (int32_t i = end - 1; i >= 0; --i) {
        if (FindVarInTerm(GetSubObj(product, i))) {
            return true;
        }
    }
    return false;
}

// Calls itself and FindVarInFactors until a node is left that is none of the handled shapes; that
// node is offered whole to AcceptMainVar. Only the numerator of a quotient is searched, and a
// power counts only with an integer exponent.
bool FindVarInTerm(MathObj term) {
    if (IsNegation(term)) {
        term = GetSubObj(term, 0);
    }
    switch (ObjType(term)) {
    case OBJ_PRODUCT:
        return FindVarInFactors(term);
    case OBJ_QUOTIENT:
        return FindVarInTerm(Child(term, 0));
    case OBJ_POWER: {
        MathObj e = Child(term, 1);
        // The exponent is converted in place and its type read again below, so the search can
        // alter the expression it looks through.
        if (ObjType(e) == OBJ_NUM_TEXT) {
            (void)ConvertNumText(e);
        }
        return ObjType(e) == OBJ_INT && FindVarInTerm(Child(term, 0));
    }
    default:
        return AcceptMainVar(term);
    }
}

// --- Splitting a term ----------------------------------------------------------------------

bool IsMainVar(MathObj obj) {
    return _polyVar != nullptr && obj != nullptr && SameObj(obj, _polyVar);
}

// The exponent of the main variable in term; the matching power becomes 1.
MathObj SplitPower(MathObj term, int32_t& k) {
    // Consumes term and returns what is left as the coefficient: 3*x^2 becomes 3*1 with k = 2, and
    // -x becomes -1 with k = 1. A term without a usable power comes back with k = 0.
    k = 0;
    switch (ObjType(term)) {
    case OBJ_PRODUCT:
        for (int32_t i = 0; i < SubObjCount(term); ++i) {
            if (GetClass(GetSubObj(term, i)) > CLASS_MATRIX) {
                break;
            }
            // The factor is put back into its own slot, so the positions of the others do not move
            // during the loop.
            SetSubObj(term, i, SplitPower(DetachSubObj(term, i), k));
            // Only the first factor with a positive power is split off; like powers have to be
            // merged beforehand, or the rest stays in the coefficient.
            if (k > 0) {
                break;
            }
        }
        return term;
    case OBJ_NEG:
    case OBJ_QUOTIENT:
        if (Child(term, 0) != nullptr) {
            SetSubObj(term, 0, SplitPower(DetachSubObj(term, 0), k));
        }
        return term;
    case OBJ_POWER:
        if (IsMainVar(Child(term, 0)) && ObjType(Child(term, 1)) == OBJ_INT) {
            const int32_t e = IntObjValue(GetSubObj(term, 1));
            // A negative exponent, or one of 1000 and up, leaves the power whole inside the
            // coefficient of x^0. The bound also limits how long a list a single term can cause.
            if (e >= 0 && e < MAX_POLY_EXPONENT) {
                k = e;
                DisposeObj(term);
                return NewOneObj();
            }
        }
        return term;
    default:
        if (IsMainVar(term)) {
            k = 1;
            DisposeObj(term);
            return NewOneObj();
        }
        return term;
    }
}

// --- Partial fractions ----------------------------------------------------------------------

struct FractionFactor {
    // A copy of the factor without its integer exponent, so it does not depend on the denominator
    // staying alive.
    OwnedObj base;
    // Empty until PartialFracs has settled the main variable, since the conversion depends on it.
    OwnedObj list;
    int32_t multiplicity = 1;
    // The degree of base alone: (x^2+1)^3 has degree 2 and multiplicity 3, and so accounts for 6
    // unknowns.
    int32_t degree = 0;
};

// x^k as a list.
MathObj MonomialList(int32_t k) {
    // Starts with k + 1 zeros and raises the last: k = 2 gives the coefficients 0, 0, 1. With k =
    // 0 it is the constant 1, the neutral start for products.
    OwnedObj list(NewPolyList(k + 1));
    AddToCoeff(list.get(), NewOneObj(), k);
    return list.release();
}

MathObj PowerOfList(MathObj list, int32_t m) {
    // With m = 0 the result stays the constant 1, which UnknownRow needs when p equals the
    // factor's multiplicity. PolyMul consumes its operands, hence a fresh copy of list each time
    // round.
    OwnedObj result(MonomialList(0));
    for (int32_t i = 0; i < m; ++i) {
        MathObj a = result.release();
        result.reset(PolyMul(a, DupObj(list)));
    }
    return result.release();
}

// The numerator polynomial of unknown (i, p, k): x^k times every factor to its multiplicity,
// factor i to m_i - p.
MathObj UnknownRow(const std::vector<FractionFactor>& factors, size_t i, int32_t p, int32_t k) {
    // For (x-1)^2 (x+2), the unknown with i = 0, p = 1, k = 0 leaves (x-1)(x+2) = x^2 + x - 2, so
    // the row's coefficients are -2, 1, 1 from the lowest power up.
    OwnedObj row(MonomialList(k));
    for (size_t j = 0; j < factors.size(); ++j) {
        const int32_t m = j == i ? factors[j].multiplicity - p : factors[j].multiplicity;
        MathObj a = row.release();
        row.reset(PolyMul(a, PowerOfList(factors[j].list.get(), m)));
    }
    return row.release();
}

void FillMatrixRow(MathObj matrix, int32_t r, MathObj list, int32_t n) {
    if (SubObjCount(list) > n + 1) {
        QV_CHECK(false, "PartFracOverSlosh");
    }
    // The matrix is stored flat, row after row. PolyCoeff gives null past the end of a short list,
    // and those cells are filled with 0.
    for (int32_t c = 0; c < n; ++c) {
        MathObj coef = PolyCoeff(list, c);
        SetSubObj(matrix, r * n + c, coef != nullptr ? DupObj(coef) : NewZeroObj());
    }
}

// One row per unknown (factor i, power p, k below its degree): its numerator's coefficients.
MathObj UnknownsMatrix(const std::vector<FractionFactor>& factors, int32_t n) {
    // The matrix comes out square because n is the sum of multiplicity times degree over the
    // factors, which is how often the inner loop runs. PartialFracs reads the solution with the
    // same loop nesting, so the two orders must be changed together.
    OwnedObj a(NewMatrixObj(n, n));
    int32_t r = 0;
    for (size_t i = 0; i < factors.size(); ++i) {
        for (int32_t p = 1; p <= factors[i].multiplicity; ++p) {
            for (int32_t k = 0; k < factors[i].degree; ++k) {
                const OwnedObj row(UnknownRow(factors, i, p, k));
                FillMatrixRow(a.get(), r++, row.get(), n);
            }
        }
    }
    return a.release();
}

std::vector<FractionFactor> ListFractionFactors(MathObj den) {
    // These pointers are borrowed from den; only the bases copied further down are owned.
    std::vector<MathObj> parts;
    if (ObjType(den) == OBJ_PRODUCT) {
        for (int32_t i = 0; i < SubObjCount(den); ++i) {
            parts.push_back(GetSubObj(den, i));
        }
    } else {
        parts.push_back(den);
    }
    if (static_cast<int32_t>(parts.size()) > MAX_PARTIAL_FRACTION_FACTORS) {
        ThrowErrorObj(PartialFracTooLargeError, den);
    }
    std::vector<FractionFactor> factors(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        MathObj f = parts[i];
        MathObj base = f;
        // A power whose exponent is not an integer object is kept whole as a base of multiplicity
        // 1.
        if (ObjType(f) == OBJ_POWER && ObjType(Child(f, 1)) == OBJ_INT) {
            factors[i].multiplicity = IntObjValue(GetSubObj(f, 1));
            base = GetSubObj(f, 0);
        }
        factors[i].base.reset(DupObj(base));
    }
    return factors;
}

bool FindFractionVar(MathObj num, const std::vector<FractionFactor>& factors) {
    // The numerator goes first, but in 1/((x+1)(x+2)) it has no variable, so the factors are tried
    // in turn. The variable found stays set for the conversions that follow.
    if (FindMainVar(num)) {
        return true;
    }
    for (const FractionFactor& f : factors) {
        if (FindMainVar(f.base.get())) {
            return true;
        }
    }
    return false;
}

// The coefficients s with s a = b, by elimination (b and a consumed); null when the system
// has no single solution, which happens only when factors share a root.
MathObj SolveCoefficients(MathObj b, MathObj a, int32_t n) {
    const OwnedObj row(b);
    const OwnedObj matrix(a);
    return SolveRowSystem(row.get(), matrix.get(), n);
}

} // namespace

// --- Main variable bookkeeping --------------------------------------------------------------

MathObj SaveMainVar() {
    // Ownership moves without a copy, so the caller has to hand the result to RestoreMainVar or
    // dispose it.
    MathObj saved = _polyVar;
    _polyVar = nullptr;
    return saved;
}

void RestoreMainVar(MathObj saved) {
    DisposeObj(_polyVar);
    _polyVar = saved;
}

void ClearMainVar() {
    DisposeObj(_polyVar);
    _polyVar = nullptr;
}

bool FindMainVar(MathObj expr) {
    // Cleared before the search, so a failed search leaves no main variable rather than the old
    // one.
    ClearMainVar();
    for (int32_t strip = 0; strip < 2 && IsNegation(expr); ++strip) {
        expr = GetSubObj(expr, 0);
    }
    if (expr == nullptr) {
        return false;
    }
    if (ObjType(expr) == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(expr); ++i) {
            if (FindVarInTerm(GetSubObj(expr, i))) {
                return true;
            }
        }
        return false;
    }
    return FindVarInTerm(expr);
}

// --- Lists ----------------------------------------------------------------------------------

MathObj NewPolyList(int32_t entries) {
    // The entries all start with coefficient 0; callers raise them through AddToCoeff.
    OwnedObj list(NewNaryObj(OBJ_SUM, 0));
    for (int32_t k = 0; k < entries; ++k) {
        AppendEntry(list.get(), NewZeroObj());
    }
    return list.release();
}

int32_t PolyDegree(MathObj poly) {
    // This is a formal degree: a leading 0 still counts, and an empty list gives -1.
    return SubObjCount(poly) - 1;
}

MathObj PolyCoeff(MathObj poly, int32_t k) {
    if (k < 0 || k >= SubObjCount(poly)) {
        return nullptr;
    }
    return GetSubObj(Entry(poly, k), 0);
}

void AddToCoeff(MathObj poly, MathObj coef, int32_t k) {
    OwnedObj c(coef);
    // Fills the gap with zeros: adding at k = 3 to a list of one entry creates entries 1, 2 and 3
    // first.
    while (SubObjCount(poly) <= k) {
        AppendEntry(poly, NewZeroObj());
    }
    MathObj entry = Entry(poly, k);
    MathObj present = GetSubObj(entry, 0);
    // Replacing a zero avoids a needless simplification, but it also means coef goes in just as it
    // was given.
    if (IsZeroObj(present)) {
        SetSubObj(entry, 0, c.release());
        return;
    }
    if (IsZeroObj(c.get())) {
        return;
    }
    // Coefficient sums are simplified at once, so that cancelling terms leave an exact 0.
    MathObj sum = NewSumObj(DetachSubObj(entry, 0), c.release());
    SetSubObj(entry, 0, Simplify(sum));
}

MathObj ToPolynomial(MathObj expr) {
    // A lone term is wrapped in a sum so that one loop serves both cases.
    OwnedObj sum(ObjType(expr) == OBJ_SUM ? expr : NewUnaryObj(OBJ_SUM, expr));
    // A main variable that is already set is kept; a search is made only when there is none, and
    // its find remains set afterwards. If none is found, the whole expression becomes the single
    // coefficient of entry 0.
    if (_polyVar == nullptr && !FindMainVar(sum.get())) {
        OwnedObj list(NewNaryObj(OBJ_SUM, 0));
        AppendEntry(list.get(), Simplify(sum.release()));
        return list.release();
    }
    // The terms of each power are gathered first and their sum simplified once, which gives
    // the coefficient that adding them one by one would.
    std::vector<OwnedObj> gathered;
    // With main variable x, 3*x^2 + x^2 + 5 gathers 5 under power 0 and 3*1 + 1 under power 2,
    // which gives the list 5, 0, 4.
    for (int32_t i = 0; i < SubObjCount(sum.get()); ++i) {
        int32_t k = 0;
        // Taken out in place: closing the gap after each term would cost the sum's length.
        OwnedObj term(SplitPower(DetachSubObj(sum.get(), i), k));
        if (static_cast<size_t>(k) >= gathered.size()) {
            gathered.resize(static_cast<size_t>(k) + 1);
        }
        OwnedObj& slot = gathered[static_cast<size_t>(k)];
        if (slot == nullptr) {
            slot.reset(NewNaryObj(OBJ_SUM, 0));
        }
        InsertSubObj(slot.get(), SubObjCount(slot.get()), term.release());
    }
    OwnedObj list(NewNaryObj(OBJ_SUM, 0));
    // Guarantees entry 0, so the result is not empty even when no term has power 0.
    AddToCoeff(list.get(), NewZeroObj(), 0);
    // Powers without terms are skipped here; AddToCoeff fills them with zeros when a higher one
    // arrives. Terms that cancel at the top leave a leading 0 in the list.
    for (size_t k = 0; k < gathered.size(); ++k) {
        if (gathered[k] != nullptr) {
            AddToCoeff(list.get(), Simplify(UnwrapTrivial(gathered[k].release())),
                       static_cast<int32_t>(k));
        }
    }
    return list.release();
}

MathObj FromPolynomial(MathObj poly) {
    OwnedObj owned(poly);
    OwnedObj sum(NewNaryObj(OBJ_SUM, 0));
    for (int32_t k = SubObjCount(poly) - 1; k >= 0; --k) {
        MathObj coef = DetachSubObj(Entry(poly, k), 0);
        if (coef == nullptr || IsZeroObj(coef)) {
            DisposeObj(coef);
            continue;
        }
        if (k == 0) {
            InsertSubObj(sum.get(), SubObjCount(sum.get()), coef);
            continue;
        }
        OwnedObj c(coef);
        MathObj power = k == 1 ? DupObj(_polyVar) : PowerOfMainVar(k);
        if (_polyVar == nullptr) {
            power = NewOneObj();
        }
        OwnedObj p(power);
        if (ObjType(coef) == OBJ_PRODUCT) {
            int32_t at = 0;
            // The power goes in ahead of the first factor of a class above matrices, within the
            // stretch that FindVarInFactors and SplitPower scan, so a later conversion can reach
            // it again.
            while (at < SubObjCount(coef) && GetClass(GetSubObj(coef, at)) <= CLASS_MATRIX) {
                ++at;
            }
            InsertSubObj(coef, at, p.release());
            InsertSubObj(sum.get(), SubObjCount(sum.get()), c.release());
        } else {
            MathObj a = c.release();
            InsertSubObj(sum.get(), SubObjCount(sum.get()), NewProductObj(a, p.release()));
        }
    }
    return UnwrapTrivial(sum.release());
}

MathObj PolyAdd(MathObj a, MathObj b) {
    OwnedObj result(a);
    OwnedObj other(b);
    // The size of what is added sets the yardstick for rounding residue: numeric coefficients -2.0
    // and -0.1 give a scale of 2.1, so a leading remainder of up to 2.1e-14 is dropped.
    double scale = 0;
    for (int32_t k = 0; k < SubObjCount(b); ++k) {
        MathObj c = PolyCoeff(b, k);
        if (IsNumericCoeff(c)) {
            scale += std::fabs(NumericCoeffValue(c));
        }
        AddToCoeff(result.get(), DupObj(c), k);
    }
    // Trims from the top and stops at the first coefficient worth keeping, so zeros further down
    // stay and entries keep their powers. If everything cancels, the list ends up empty.
    for (int32_t k = SubObjCount(result.get()) - 1; k >= 0; --k) {
        MathObj c = PolyCoeff(result.get(), k);
        // Integers and negated integers are exact, so they are dropped only when they are 0,
        // however small they are beside the scale.
        const bool residue = IsNumericCoeff(c) && ObjType(c) != OBJ_INT &&
                             !(IsNegation(c) && ObjType(GetSubObj(c, 0)) == OBJ_INT) &&
                             std::fabs(NumericCoeffValue(c)) <= scale * POLY_RESIDUE;
        if (!residue && !IsZeroObj(c)) {
            break;
        }
        DeleteSubObjs(result.get(), k, k + 1);
    }
    return result.release();
}

MathObj PolyMul(MathObj a, MathObj b) {
    // Both operands are disposed here, so they have to be separate objects; squaring a list needs
    // a copy.
    const OwnedObj ownedA(a);
    const OwnedObj ownedB(b);
    OwnedObj result(NewNaryObj(OBJ_SUM, 0));
    for (int32_t i = 0; i < SubObjCount(a); ++i) {
        MathObj ai = PolyCoeff(a, i);
        if (IsZeroObj(ai)) {
            continue;
        }
        for (int32_t j = 0; j < SubObjCount(b); ++j) {
            MathObj bj = PolyCoeff(b, j);
            if (!IsZeroObj(bj)) {
                // Each pair adds to power i + j: (-1, 1) times (1, 1) gives -1, then 1 - 1 = 0,
                // then 1, which is x^2 - 1. Pairs with a zero are skipped, so a zero operand gives
                // an empty list.
                AddToCoeff(result.get(), Simplify(NewProductObj(DupObj(ai), DupObj(bj))), i + j);
            }
        }
    }
    return result.release();
}

void PolyNegate(MathObj poly) {
    for (int32_t k = 0; k < SubObjCount(poly); ++k) {
        MathObj entry = Entry(poly, k);
        SetSubObj(entry, 0, UnwrapTrivial(NewNegObj(DetachSubObj(entry, 0))));
    }
}

void PolyDerivative(MathObj poly) {
    const int32_t n = SubObjCount(poly);
    if (n == 0) {
        return;
    }
    // Works upwards in place, since entry k + 1 must be read before it is overwritten: 5, 3, 2
    // becomes 3, 4. The last entry is then surplus, and a constant turns into an empty list.
    for (int32_t k = 0; k + 1 < n; ++k) {
        MathObj next = DupObj(PolyCoeff(poly, k + 1));
        SetSubObj(Entry(poly, k), 0, Simplify(NewProductObj(NewIntObj(k + 1), next)));
    }
    DeleteSubObjs(poly, n - 1, n);
}

bool IsZeroPoly(MathObj poly) {
    for (int32_t k = 0; k < SubObjCount(poly); ++k) {
        // Expands and simplifies a copy, to recognise coefficients whose terms cancel only once
        // multiplied out. An empty list counts as zero.
        OwnedObj c(Simplify(DupObj(PolyCoeff(poly, k))));
        c.reset(ExpandOne(c.release()));
        c.reset(Simplify(Simplify(c.release())));
        if (!IsZeroObj(c.get())) {
            return false;
        }
    }
    return true;
}

PolyDivision PolyDivide(MathObj num, MathObj den) {
    PolyDivision result;
    OwnedObj ownedDen(den);
    // Without a main variable nothing is divided: the quotient is empty and the numerator becomes
    // the remainder.
    if (_polyVar == nullptr) {
        result.quotient.reset(NewNaryObj(OBJ_SUM, 0));
        result.remainder.reset(ToPolynomial(num));
        return result;
    }
    OwnedObj q(ToPolynomial(num));
    const OwnedObj d(ToPolynomial(ownedDen.release()));
    OwnedObj p(NewNaryObj(OBJ_SUM, 0));
    const int32_t dn = SubObjCount(d.get());
    // Each round should remove at least the top entry, so this is more than enough; the limit ends
    // the loop when leading terms fail to cancel.
    int32_t steps = SubObjCount(q.get()) + 2;
    while (dn > 0 && SubObjCount(q.get()) >= dn && steps-- > 0) {
        xCheckAbort();
        OwnedObj lead(Simplify(DupObj(PolyCoeff(d.get(), dn - 1))));
        // The divisor does not change, so a leading coefficient of 0 shows up in the first round
        // and leaves the whole numerator as remainder.
        if (IsZeroObj(lead.get())) {
            break;
        }
        // Whole entries are divided, powers included: for x^2 - 1 by x - 1, x^2 / x gives x and
        // leaves x - 1, the next round gives 1 and leaves nothing, so the quotient is x + 1.
        MathObj top = DupObj(Entry(q.get(), SubObjCount(q.get()) - 1));
        OwnedObj t(ToPolynomial(Simplify(NewQuotientObj(top, DupObj(Entry(d.get(), dn - 1))))));
        MathObj sofar = p.release();
        p.reset(PolyAdd(sofar, DupObj(t.get())));
        OwnedObj product(PolyMul(t.release(), DupObj(d.get())));
        // Subtraction is done as adding the negated product, so that PolyAdd trims the cancelled
        // leading entries and the loop can advance.
        PolyNegate(product.get());
        MathObj rest = q.release();
        q.reset(PolyAdd(rest, product.release()));
        // Catches remainders whose coefficients are zero only after expansion, and returns them as
        // an empty list.
        if (SubObjCount(q.get()) == 0 || IsZeroPoly(q.get())) {
            result.quotient = std::move(p);
            result.remainder.reset(NewNaryObj(OBJ_SUM, 0));
            return result;
        }
    }
    result.quotient = std::move(p);
    result.remainder = std::move(q);
    return result;
}

bool IsPolyTerm(MathObj term) {
    if (term == nullptr) {
        return false;
    }
    if (IsMainVar(term)) {
        _polyVarSeen = true;
        return true;
    }
    // Parts free of the main variable pass whole, whatever their shape, and leave _polyVarSeen
    // alone.
    if (IsConstantWrt(term, _polyVar)) {
        return true;
    }
    switch (ObjType(term)) {
    case OBJ_PRODUCT:
        // A factor that is itself a sum containing the variable is refused, so x*(x+1) has to be
        // expanded first.
        for (int32_t i = 0; i < SubObjCount(term); ++i) {
            if (!IsPolyTerm(GetSubObj(term, i))) {
                return false;
            }
        }
        return true;
    case OBJ_NEG:
        return IsPolyTerm(Child(term, 0));
    case OBJ_QUOTIENT:
        return IsPolyTerm(Child(term, 0)) && IsConstantWrt(Child(term, 1), _polyVar);
    case OBJ_POWER:
        if (IsMainVar(Child(term, 0)) && IsIntegerConst(Child(term, 1))) {
            _polyVarSeen = true;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool IsPolynomial(MathObj expr) {
    _polyVarSeen = false;
    if (_polyVar == nullptr || expr == nullptr) {
        return false;
    }
    // A sum passes even if no term contains the variable, and _polyVarSeen then tells the caller
    // so; a lone term has to contain it.
    if (ObjType(expr) == OBJ_SUM) {
        for (int32_t i = 0; i < SubObjCount(expr); ++i) {
            if (!IsPolyTerm(GetSubObj(expr, i))) {
                return false;
            }
        }
        return true;
    }
    return IsPolyTerm(expr) && _polyVarSeen;
}

MathObj PartialFracs(MathObj num, MathObj den) {
    const int32_t count = ObjType(den) == OBJ_PRODUCT ? SubObjCount(den) : 1;
    if (count >= PARTIAL_FRACTION_ASK) {
        OwnedObj shown(Simplify(NewQuotientObj(DupObj(num), DupObj(den))));
        if (AskBigExpand(shown.get(), &_partFracAnswer, /*numericAllowed=*/false) == 0) {
            return nullptr;
        }
    }
    std::vector<FractionFactor> factors = ListFractionFactors(den);
    // This replaces the current main variable and leaves the new one set, so a caller that needs
    // its own must save it first.
    if (!FindFractionVar(num, factors)) {
        return nullptr;
    }
    const OwnedObj numList(ToPolynomial(DupObj(num)));
    int32_t n = 0;
    for (FractionFactor& f : factors) {
        f.list.reset(ToPolynomial(DupObj(f.base.get())));
        f.degree = PolyDegree(f.list.get());
        // Checking both limits before multiplying keeps n far from overflow: at most 50 * 255 *
        // 255 = 3,251,250. An exponent of 0 or below is refused too.
        if (f.multiplicity < 1 || f.multiplicity > MAX_FRACTION_DEGREE ||
            f.degree > MAX_FRACTION_DEGREE) {
            return nullptr;
        }
        // A constant factor has degree 0 and adds no unknowns, but it still multiplies the rows,
        // so the solved coefficients absorb it.
        n += f.multiplicity * f.degree;
    }
    // With n of 1 or less there is nothing to split. A numerator list longer than n entries has no
    // place in the system; such a fraction needs a long division first.
    if (n <= 1 || SubObjCount(numList.get()) > n || n > MAX_FRACTION_DEGREE) {
        return nullptr;
    }
    // For 1/((x-1)(x+1)) the rows are 1, 1 and -1, 1 and the right side is 1, 0; s0 - s1 = 1 and
    // s0 + s1 = 0 give 1/2 and -1/2.
    OwnedObj a(UnknownsMatrix(factors, n));
    OwnedObj b(NewMatrixObj(1, n));
    FillMatrixRow(b.get(), 0, numList.get(), n);
    MathObj bb = b.release();
    const OwnedObj solution(SolveCoefficients(bb, a.release(), n));
    if (solution == nullptr) {
        return nullptr;
    }
    OwnedObj sum(NewNaryObj(OBJ_SUM, 0));
    int32_t r = 0;
    for (FractionFactor& f : factors) {
        for (int32_t p = 1; p <= f.multiplicity; ++p) {
            // Each power of x in a numerator gets a fraction of its own, so a factor x^2 + 1
            // yields A/(x^2+1) and B*x/(x^2+1) as separate terms. Terms are inserted without
            // simplifying, zero coefficients included.
            for (int32_t k = 0; k < f.degree; ++k) {
                MathObj top = FromPolynomial(MonomialList(k));
                OwnedObj t(NewProductObj(top, DupObj(GetSubObj(solution.get(), r++))));
                MathObj below =
                    p == 1 ? DupObj(f.base.get()) : NewPowerObj(DupObj(f.base.get()), NewIntObj(p));
                MathObj term = NewQuotientObj(t.release(), below);
                InsertSubObj(sum.get(), SubObjCount(sum.get()), term);
            }
        }
    }
    return sum.release();
}

} // namespace qv
