/*
 * Solves the row system s a = b for the row vector s, where the entries may be integers,
 * fractions, decimals or expressions in symbols. SolveRowSystem tries its routes in a fixed order:
 * exact rational elimination, then the matrix inverse for small systems, then floating-point
 * elimination, then Cramer's rule over polynomials. Each route reads the entries afresh from a and
 * b, so one that gives up halfway leaves nothing behind for the next. Arithmetic helpers report
 * overflow as an empty optional or a cleared ok flag, and the caller turns that into a change of
 * route or a null result.
 */
#include "math/coefficient_solve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/matrix.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {

namespace {

// Systems in symbols or with decimals up to this size go through the inverse, as they always
// have, so their results keep their forms; at this size its cost is small.
constexpr int32_t MAX_INVERSE_UNKNOWNS = 4;
// The product b a^-1 is expanded at most this often on its way to a matrix.
constexpr int32_t MAX_SOLUTION_EXPANSIONS = 10;

// --- Exact rationals -------------------------------------------------------------------

// n / d in lowest terms with d > 0. Any overflow gives up the exact path.
struct Exact {
    // The defaults make 0/1, a valid zero, so a table sized with default elements already
    // satisfies d > 0.
    int64_t n = 0;
    int64_t d = 1;
};

// Moves the sign to the numerator and divides by the gcd. Zero gets the single form 0/1 because
// gcd(0, d) is d, so testing n == 0 is enough to recognise it. INT64_MIN is refused where the sign
// must flip, since its negation does not fit.
std::optional<Exact> Normal(int64_t n, int64_t d) {
    if (d == 0) {
        return std::nullopt;
    }
    if (d < 0) {
        if (n == INT64_MIN || d == INT64_MIN) {
            return std::nullopt;
        }
        n = -n;
        d = -d;
    }
    const int64_t g = std::gcd(n, d);
    return Exact{n / g, d / g};
}

// Multiplies two rationals, cancelling each numerator against the other denominator first. For 2/3
// times 9/4, g1 is 2 and g2 is 3, so the products are 1 * 3 and 1 * 2, giving 3/2.
std::optional<Exact> Times(Exact a, Exact b) {
    // Cross-cancelling first keeps the products small.
    const int64_t g1 = std::gcd(a.n, b.d);
    const int64_t g2 = std::gcd(b.n, a.d);
    int64_t n = 0;
    int64_t d = 0;
    // A gcd is 0 only when both its arguments are 0; returning here keeps the divisions below from
    // dividing by zero.
    if (g1 == 0 || g2 == 0) {
        return Exact{0, 1};
    }
    if (__builtin_mul_overflow(a.n / g1, b.n / g2, &n) ||
        __builtin_mul_overflow(a.d / g2, b.d / g1, &d)) {
        return std::nullopt;
    }
    return Normal(n, d);
}

// Adds over the least common denominator rather than the plain product, which delays overflow. For
// 1/6 + 1/4, g is 2, the numerators become 2 and 3, the denominator is 3 * 4, and the sum is 5/12.
std::optional<Exact> Plus(Exact a, Exact b) {
    const int64_t g = std::gcd(a.d, b.d);
    int64_t left = 0;
    int64_t right = 0;
    int64_t n = 0;
    int64_t d = 0;
    if (__builtin_mul_overflow(a.n, b.d / g, &left) ||
        __builtin_mul_overflow(b.n, a.d / g, &right) || __builtin_add_overflow(left, right, &n) ||
        __builtin_mul_overflow(a.d / g, b.d, &d)) {
        return std::nullopt;
    }
    return Normal(n, d);
}

// Adds the negation, so the one numerator that cannot be negated has to be refused first.
std::optional<Exact> Minus(Exact a, Exact b) {
    if (b.n == std::numeric_limits<int64_t>::min()) {
        return std::nullopt;
    }
    return Plus(a, Exact{-b.n, b.d});
}

// Multiplies by the reciprocal, whose denominator is negative when b is; the Normal call at the
// end of Times restores d > 0. For 1/2 over -3/4 the product comes out as 2/-3 and is returned as
// -2/3.
std::optional<Exact> Over(Exact a, Exact b) {
    if (b.n == 0) {
        return std::nullopt;
    }
    return Times(a, Exact{b.d, b.n});
}

// The exact rational an entry holds: an integer, a negation of one or a quotient of them.
std::optional<Exact> ExactValue(MathObj e) {
    if (e == nullptr) {
        return std::nullopt;
    }
    switch (ObjType(e)) {
    case OBJ_INT:
        return Exact{IntObjValue(e), 1};
    case OBJ_PAREN:
        return ExactValue(GetSubObj(e, 0));
    case OBJ_NEG:
        if (std::optional<Exact> v = ExactValue(GetSubObj(e, 0))) {
            return Minus(Exact{0, 1}, *v);
        }
        return std::nullopt;
    // Nested fractions collapse on the way up: (1/2)/(3/4) becomes 2/3. A zero denominator gives
    // no value, because Over refuses it.
    case OBJ_QUOTIENT: {
        const std::optional<Exact> n = ExactValue(GetSubObj(e, 0));
        const std::optional<Exact> d = ExactValue(GetSubObj(e, 1));
        return n && d ? Over(*n, *d) : std::nullopt;
    }
    // Sums, products and powers count as not exact here even when made of integers; NumberValue
    // does evaluate them, for the decimal route.
    default:
        return std::nullopt;
    }
}

// Both bounds are exclusive, so a value that passes can be negated and still fits in 32 bits.
bool FitsInt32(int64_t v) {
    return v > INT32_MIN && v < INT32_MAX;
}

// The entry for v: an integer, or a quotient of integers, negated when below 0.
MathObj ExactObj(Exact v) {
    // The casts below would cut off larger values, so numerator and denominator must have passed
    // FitsInt32 before. The sign ends up outside the fraction: -3/4 becomes the negation of the
    // quotient 3/4.
    const int64_t magnitude = v.n < 0 ? -v.n : v.n;
    MathObj made = NewIntObj(static_cast<int32_t>(magnitude));
    if (v.d != 1) {
        made = NewQuotientObj(made, NewIntObj(static_cast<int32_t>(v.d)));
    }
    return v.n < 0 ? NewNegObj(made) : made;
}

// SINGULAR is a verdict on the system: it has no unique solution. NOT_EXACT only says that the
// 64-bit arithmetic overflowed, so another route may still succeed.
enum class Outcome : uint8_t { SOLVED, SINGULAR, NOT_EXACT };

// Gauss-Jordan elimination of the augmented n x (n + 1) system m (row-major), in place.
Outcome EliminateExact(std::vector<Exact>& m, int32_t n) {
    const auto at = [&](int32_t r, int32_t c) -> Exact& {
        return m[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)];
    };
    for (int32_t k = 0; k < n; ++k) {
        xCheckAbort();
        // The first nonzero entry will do as pivot, since exact arithmetic has no rounding error
        // to keep small. If there is none from row k down, the column depends on the earlier ones.
        int32_t pivot = k;
        while (pivot < n && at(pivot, k).n == 0) {
            ++pivot;
        }
        if (pivot == n) {
            return Outcome::SINGULAR;
        }
        for (int32_t c = 0; c <= n; ++c) {
            std::swap(at(k, c), at(pivot, c));
        }
        // Copied, not referenced: the first pass of the loop overwrites at(k, k) with 1, and the
        // rest of the row still needs the old pivot.
        const Exact p = at(k, k);
        for (int32_t c = k; c <= n; ++c) {
            const std::optional<Exact> v = Over(at(k, c), p);
            if (!v) {
                return Outcome::NOT_EXACT;
            }
            at(k, c) = *v;
        }
        // Clears column k above the pivot as well as below, so no back substitution is needed and
        // column n ends up holding the solution. With rows 2 1 | 5 and 1 1 | 3, the first step
        // leaves 1 1/2 | 5/2 and 0 1/2 | 1/2, the second leaves 2 and 1 in the last column.
        for (int32_t r = 0; r < n; ++r) {
            const Exact f = at(r, k);
            if (r == k || f.n == 0) {
                continue;
            }
            for (int32_t c = k; c <= n; ++c) {
                const std::optional<Exact> t = Times(f, at(k, c));
                const std::optional<Exact> v = t ? Minus(at(r, c), *t) : std::nullopt;
                if (!v) {
                    return Outcome::NOT_EXACT;
                }
                at(r, c) = *v;
            }
        }
    }
    return Outcome::SOLVED;
}

// --- Decimals --------------------------------------------------------------------------------

// The value of an entry made of numbers only (decimals among them).
std::optional<long double> NumberValue(MathObj e) {
    if (e == nullptr) {
        return std::nullopt;
    }
    switch (ObjType(e)) {
    case OBJ_INT:
    case OBJ_REAL:
        return ObjToReal(e);
    case OBJ_PAREN:
        return NumberValue(GetSubObj(e, 0));
    case OBJ_NEG: {
        const std::optional<long double> v = NumberValue(GetSubObj(e, 0));
        return v ? std::optional<long double>(-*v) : std::nullopt;
    }
    case OBJ_SUM:
    case OBJ_PRODUCT: {
        long double r = ObjType(e) == OBJ_SUM ? 0 : 1;
        for (int32_t i = 0; i < SubObjCount(e); ++i) {
            const std::optional<long double> v = NumberValue(GetSubObj(e, i));
            if (!v) {
                return std::nullopt;
            }
            r = ObjType(e) == OBJ_SUM ? r + *v : r * *v;
        }
        return r;
    }
    case OBJ_QUOTIENT: {
        const std::optional<long double> n = NumberValue(GetSubObj(e, 0));
        const std::optional<long double> d = NumberValue(GetSubObj(e, 1));
        return n && d && *d != 0 ? std::optional<long double>(*n / *d) : std::nullopt;
    }
    // Only integer exponents are evaluated; any other exponent makes the whole entry count as not
    // a number.
    case OBJ_POWER: {
        const std::optional<long double> base = NumberValue(GetSubObj(e, 0));
        MathObj k = GetSubObj(e, 1);
        if (!base || k == nullptr || ObjType(k) != OBJ_INT) {
            return std::nullopt;
        }
        return std::pow(*base, static_cast<long double>(IntObjValue(k)));
    }
    default:
        return std::nullopt;
    }
}

// Gauss-Jordan elimination with partial pivoting of the augmented n x (n + 1) system m
// (row-major), in place; false when a pivot vanishes against the matrix's scale.
bool EliminateDecimal(std::vector<long double>& m, int32_t n) {
    const auto at = [&](int32_t r, int32_t c) -> long double& {
        return m[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)];
    };
    // Taken once from the whole augmented table, right-hand column included, before elimination
    // changes it.
    long double scale = 0;
    for (const long double v : m) {
        scale = std::max(scale, std::fabs(v));
    }
    for (int32_t k = 0; k < n; ++k) {
        xCheckAbort();
        int32_t pivot = k;
        // Picks the entry of largest magnitude in the column, so the row multipliers stay at most
        // 1 in size below the pivot and rounding errors grow less.
        for (int32_t r = k + 1; r < n; ++r) {
            if (std::fabs(at(r, k)) > std::fabs(at(pivot, k))) {
                pivot = r;
            }
        }
        // The threshold is relative: with a largest entry of 1000, a pivot must exceed 1e-9.
        // Writing it as a negated comparison also rejects a NaN pivot and an all-zero table, where
        // 0 > 0 is false.
        if (!(std::fabs(at(pivot, k)) > 1e-12L * scale)) {
            return false;
        }
        for (int32_t c = 0; c <= n; ++c) {
            std::swap(at(k, c), at(pivot, c));
        }
        const long double p = at(k, k);
        for (int32_t c = k; c <= n; ++c) {
            at(k, c) /= p;
        }
        for (int32_t r = 0; r < n; ++r) {
            const long double f = at(r, k);
            if (r == k || f == 0) {
                continue;
            }
            for (int32_t c = k; c <= n; ++c) {
                at(r, c) -= f * at(k, c);
            }
        }
    }
    return true;
}

// --- Polynomials in the symbols --------------------------------------------------------------

// Entries in symbols are solved as polynomials with exact coefficients: elimination over
// expression trees lets nested quotients grow without bound, since nothing brings them to a
// common denominator. Fraction-free elimination divides exactly at each step, so the
// polynomials stay as small as the determinants they become.

// Exponents of the symbols, in the order they were met.
using Monomial = std::vector<int32_t>;
// Nonzero coefficients by monomial; the lexicographically largest monomial leads.
using Poly = std::map<Monomial, Exact>;

// Polynomials with more terms than this are not worth the work: the split is given up.
constexpr size_t MAX_POLY_TERMS = 4000;
// A power of a symbolic entry above this is not multiplied out.
constexpr int32_t MAX_ENTRY_POWER = 32;

// Does polynomial arithmetic with one shared failure flag. Every entry of the system must go
// through gather before the first toPoly, because a Monomial has one exponent per symbol and its
// length must be the same in all polynomials that are combined.
class PolyArithmetic {
public:
    // Goes false on overflow, excess size, inexact division or an unsupported entry, and is never
    // set back. A failed operation returns an empty polynomial, which also means zero, so callers
    // must test ok before they read emptiness as zero.
    bool ok = true;
    // The position in this list is the index of the symbol's exponent in each Monomial, so it may
    // grow only during pass one.
    std::vector<MathObj> symbols; // borrowed from the system's entries

    // Pass one: every opaque leaf becomes a symbol; pass two (symbolsKnown): the polynomial.
    void gather(MathObj e) { (void)convert(e, false); }
    Poly toPoly(MathObj e) { return convert(e, true); }

    // Zero yields the empty polynomial instead of a stored 0 term, as the map may hold nonzero
    // coefficients only.
    Poly constant(Exact c) const {
        Poly p;
        if (c.n != 0) {
            p[Monomial(symbols.size(), 0)] = c;
        }
        return p;
    }

    Poly add(const Poly& a, const Poly& b, bool subtract) {
        Poly r = a;
        for (const auto& [m, c] : b) {
            auto it = r.find(m);
            const Exact present = it == r.end() ? Exact{0, 1} : it->second;
            const std::optional<Exact> v = subtract ? Minus(present, c) : Plus(present, c);
            if (!v) {
                ok = false;
                return {};
            }
            // A cancelled term has to be erased: divide takes the last map entry as the leading
            // term, and Determinant recognises a zero pivot by an empty map.
            if (v->n == 0) {
                if (it != r.end()) {
                    r.erase(it);
                }
            } else {
                r[m] = *v;
            }
        }
        return checked(std::move(r));
    }

    Poly mul(const Poly& a, const Poly& b) {
        Poly r;
        for (const auto& [ma, ca] : a) {
            for (const auto& [mb, cb] : b) {
                const std::optional<Exact> t = Times(ca, cb);
                if (!t) {
                    ok = false;
                    return {};
                }
                Monomial m(ma.size());
                for (size_t k = 0; k < m.size(); ++k) {
                    m[k] = ma[k] + mb[k];
                }
                // Accumulating through add merges equal monomials and applies the size limits to
                // every partial sum, so an oversized product is abandoned early.
                r = add(r, Poly{{m, *t}}, false);
                if (!ok) {
                    return {};
                }
            }
        }
        return r;
    }

    // a / d when d divides a; otherwise ok becomes false.
    Poly divide(Poly a, const Poly& d) {
        Poly q;
        if (d.empty()) {
            ok = false;
            return {};
        }
        // Long division by leading terms; each round cancels the leading term of a, so its leading
        // monomial drops until nothing is left. For (x^2 - y^2) / (x - y), the first quotient term
        // x leaves xy - y^2, the second term y leaves zero, and q is x + y.
        const auto& [dm, dc] = *d.rbegin();
        while (ok && !a.empty()) {
            // A copy, unlike the divisor's leading term above, because a is reassigned at the end
            // of the round.
            const auto [am, ac] = *a.rbegin();
            Monomial m(am.size());
            for (size_t k = 0; k < m.size(); ++k) {
                m[k] = am[k] - dm[k];
                // A negative exponent means the divisor's leading term does not divide this one,
                // so the division is not exact.
                if (m[k] < 0) {
                    ok = false;
                    return {};
                }
            }
            const std::optional<Exact> c = Over(ac, dc);
            if (!c) {
                ok = false;
                return {};
            }
            const Poly term{{m, *c}};
            q = add(q, term, false);
            a = add(a, mul(term, d), true);
        }
        return q;
    }

    // The entry for p: a sum of coefficient times powers of the symbols.
    MathObj toObj(const Poly& p) const {
        if (p.empty()) {
            return NewZeroObj();
        }
        OwnedObj sum(NewNaryObj(OBJ_SUM, 0));
        // Walks the map backwards so that the leading monomial comes first. A term 3x^2y becomes
        // the product of 3, the power x^2 and y; the coefficient is written even when it is 1, and
        // the caller's simplification tidies that.
        for (auto it = p.rbegin(); it != p.rend(); ++it) {
            OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
            InsertSubObj(product.get(), 0, ExactObj(it->second));
            for (size_t k = 0; k < symbols.size(); ++k) {
                if (it->first[k] == 0) {
                    continue;
                }
                // The symbols still belong to the system's entries, so each use in the result
                // needs its own copy.
                MathObj factor = DupObj(symbols[k]);
                if (it->first[k] > 1) {
                    factor = NewPowerObj(factor, NewIntObj(it->first[k]));
                }
                InsertSubObj(product.get(), SubObjCount(product.get()), factor);
            }
            InsertSubObj(sum.get(), SubObjCount(sum.get()), product.release());
        }
        return sum.release();
    }

private:
    // Every result of add passes here. Keeping coefficients within 32 bits means that the product
    // of two of them fits in 64 bits, and that ExactObj can narrow them without loss.
    Poly checked(Poly p) {
        if (p.size() > MAX_POLY_TERMS) {
            ok = false;
            return {};
        }
        for (const auto& [m, c] : p) {
            if (!FitsInt32(c.n) || !FitsInt32(c.d)) {
                ok = false;
                return {};
            }
        }
        return p;
    }

    // Looks the expression up by SameObj, so equal leaves in different entries share one symbol.
    // Pass one appends a new leaf; in pass two a leaf not in the list is a failure, since the
    // monomial length is already fixed.
    Poly symbol(MathObj e, bool symbolsKnown) {
        for (size_t k = 0; k < symbols.size(); ++k) {
            if (SameObj(symbols[k], e)) {
                if (!symbolsKnown) {
                    return {};
                }
                Monomial m(symbols.size(), 0);
                m[k] = 1;
                return Poly{{m, Exact{1, 1}}};
            }
        }
        if (symbolsKnown) {
            ok = false;
        } else {
            symbols.push_back(e);
        }
        return {};
    }

    // One walk serves both passes, so that they meet the same leaves. In pass one the returned
    // polynomials are empty and carry no meaning; only the symbols and ok matter.
    Poly convert(MathObj e, bool symbolsKnown) {
        if (!ok || e == nullptr) {
            ok = false;
            return {};
        }
        switch (ObjType(e)) {
        case OBJ_INT:
            return symbolsKnown ? constant(Exact{IntObjValue(e), 1}) : Poly{};
        case OBJ_REAL:
        case OBJ_NUM_TEXT:
            // Decimals are not exact: the inverse handles them as before.
            ok = false;
            return {};
        case OBJ_PAREN:
            return convert(GetSubObj(e, 0), symbolsKnown);
        case OBJ_NEG: {
            const Poly inner = convert(GetSubObj(e, 0), symbolsKnown);
            return symbolsKnown ? add(Poly{}, inner, true) : Poly{};
        }
        case OBJ_SUM:
        case OBJ_PRODUCT: {
            // A product starts from 1 and a sum from the empty polynomial, which is zero.
            Poly r = symbolsKnown && ObjType(e) == OBJ_PRODUCT ? constant(Exact{1, 1}) : Poly{};
            for (int32_t i = 0; i < SubObjCount(e) && ok; ++i) {
                const Poly part = convert(GetSubObj(e, i), symbolsKnown);
                if (symbolsKnown) {
                    r = ObjType(e) == OBJ_SUM ? add(r, part, false) : mul(r, part);
                }
            }
            return r;
        }
        case OBJ_QUOTIENT: {
            const Poly top = convert(GetSubObj(e, 0), symbolsKnown);
            // Only a nonzero rational may stand below the line, as it can be folded into the
            // coefficients: (x + 1)/2 becomes x/2 + 1/2. An entry such as 1/x is no polynomial and
            // ends this route.
            const std::optional<Exact> below = ExactValue(GetSubObj(e, 1));
            if (!below || below->n == 0) {
                ok = false;
                return {};
            }
            return symbolsKnown ? mul(top, constant(*Over(Exact{1, 1}, *below))) : Poly{};
        }
        case OBJ_POWER: {
            MathObj k = GetSubObj(e, 1);
            if (k == nullptr || ObjType(k) != OBJ_INT || IntObjValue(k) > MAX_ENTRY_POWER) {
                return symbol(e, symbolsKnown);
            }
            const Poly base = convert(GetSubObj(e, 0), symbolsKnown);
            Poly r = symbolsKnown ? constant(Exact{1, 1}) : Poly{};
            for (int32_t i = 0; i < IntObjValue(k) && symbolsKnown && ok; ++i) {
                r = mul(r, base);
            }
            return r;
        }
        default:
            return symbol(e, symbolsKnown);
        }
    }
};

using PolyMatrix = std::vector<std::vector<Poly>>;

// The determinant by fraction-free elimination: every division is exact.
Poly Determinant(PolyMatrix m, PolyArithmetic& ar) {
    const size_t n = m.size();
    bool negate = false;
    Poly previous = ar.constant(Exact{1, 1});
    for (size_t k = 0; k < n && ar.ok; ++k) {
        xCheckAbort();
        size_t pivot = k;
        while (pivot < n && m[pivot][k].empty()) {
            ++pivot;
        }
        // No nonzero entry is left in this column, so the determinant is zero; ok stays true,
        // which tells this apart from a failure.
        if (pivot == n) {
            return {};
        }
        if (pivot != k) {
            // Swapping two rows flips the sign of the determinant, which is made up for at the
            // end.
            std::swap(m[pivot], m[k]);
            negate = !negate;
        }
        for (size_t i = k + 1; i < n && ar.ok; ++i) {
            for (size_t j = k + 1; j < n && ar.ok; ++j) {
                // Cross-multiplies with the pivot row and divides by the pivot of the step before,
                // which always divides evenly. For rows 2 1 1, 1 3 2 and 1 0 0, the first step
                // leaves 5 3 and -1 -1; the second gives (5 * -1 - -1 * 3) / 2 = -1, the
                // determinant. Entries below the pivot are not cleared, as no later step reads
                // them.
                const Poly cross = ar.add(ar.mul(m[k][k], m[i][j]), ar.mul(m[i][k], m[k][j]), true);
                m[i][j] = ar.divide(cross, previous);
            }
        }
        previous = m[k][k];
    }
    if (!ar.ok) {
        return {};
    }
    return negate ? ar.add(Poly{}, m[n - 1][n - 1], true) : m[n - 1][n - 1];
}

// UNSUPPORTED means the polynomial arithmetic gave up, which says nothing about whether the system
// has a solution.
enum class SymbolicOutcome : uint8_t { SOLVED, SINGULAR, UNSUPPORTED };

// Cramer's rule over polynomials for the system rows x = rhs; the solution as quotients.
SymbolicOutcome SolveInSymbols(const std::vector<std::vector<MathObj>>& rows,
                               const std::vector<MathObj>& rhs, std::vector<OwnedObj>& solution) {
    const size_t n = rows.size();
    PolyArithmetic ar;
    // This loop must finish over the whole system, right-hand sides included, before any entry is
    // converted below.
    for (size_t i = 0; i < n; ++i) {
        for (MathObj e : rows[i]) {
            ar.gather(e);
        }
        ar.gather(rhs[i]);
    }
    PolyMatrix m(n, std::vector<Poly>(n));
    std::vector<Poly> c(n);
    for (size_t i = 0; i < n && ar.ok; ++i) {
        for (size_t j = 0; j < n && ar.ok; ++j) {
            m[i][j] = ar.toPoly(rows[i][j]);
        }
        c[i] = ar.toPoly(rhs[i]);
    }
    const Poly det = ar.ok ? Determinant(m, ar) : Poly{};
    // Tested before det.empty(), since a failed determinant is empty too and would pass for a
    // singular system.
    if (!ar.ok) {
        return SymbolicOutcome::UNSUPPORTED;
    }
    if (det.empty()) {
        return SymbolicOutcome::SINGULAR;
    }
    const OwnedObj below(ar.toObj(det));
    solution.clear();
    // Unknown j is the determinant with column j replaced by the right-hand side, over the common
    // determinant. An UNSUPPORTED return from this loop can leave solution partly filled, so it is
    // usable only after SOLVED.
    for (size_t j = 0; j < n; ++j) {
        PolyMatrix replaced = m;
        for (size_t i = 0; i < n; ++i) {
            replaced[i][j] = c[i];
        }
        const Poly top = Determinant(std::move(replaced), ar);
        if (!ar.ok) {
            return SymbolicOutcome::UNSUPPORTED;
        }
        solution.emplace_back(
            SimplifyRepeated(Simplify(NewQuotientObj(ar.toObj(top), DupObj(below.get())))));
    }
    return SymbolicOutcome::SOLVED;
}

// Deep expansion for a scope, whatever the caller's mode.
class DeepExpansion {
public:
    // Saves the global flag and sets it; the destructor puts it back even when an expansion
    // throws. Copying is deleted so that the old value is restored only once.
    DeepExpansion()
        : saved(_expandDeep) {
        _expandDeep = true;
    }
    ~DeepExpansion() { _expandDeep = saved; }
    DeepExpansion(const DeepExpansion&) = delete;
    DeepExpansion& operator=(const DeepExpansion&) = delete;
    DeepExpansion(DeepExpansion&&) = delete;
    DeepExpansion& operator=(DeepExpansion&&) = delete;

private:
    bool saved = false;
};

// b a^-1 through the adjugate, brought to a matrix; 66245 when it does not become one.
MathObj ThroughInverse(MathObj b, MathObj a) {
    // Works on duplicates, so a and b stay intact for the caller.
    OwnedObj inverse(MatrixInverse(DupObj(a)));
    OwnedObj solution(MatrixProduct(DupObj(b), inverse.release()));
    const DeepExpansion deep;
    // Stops as soon as the product has become a matrix, and does not expand at all if it is one
    // from the start.
    for (int32_t i = 0; i < MAX_SOLUTION_EXPANSIONS && ObjType(solution.get()) != OBJ_MATRIX; ++i) {
        solution.reset(ExpandObj(solution.release()));
    }
    if (ObjType(solution.get()) != OBJ_MATRIX) {
        ThrowErrorObj(PartialFracCantExpandError, solution.get());
    }
    for (int32_t i = 0; i < SubObjCount(solution.get()); ++i) {
        SetSubObj(solution.get(), i, SimplifyRepeated(Simplify(DetachSubObj(solution.get(), i))));
    }
    return solution.release();
}

} // namespace

// Takes b as a row of n entries and a as an n x n matrix stored by rows, and leaves both
// unchanged. Returns a new 1 x n matrix, or null when there is no unique solution or the last
// route gives up.
MathObj SolveRowSystem(MathObj b, MathObj a, int32_t n) {
    // s a = b is a^T s^T = b^T: row i of the augmented system is column i of a, then b_i.
    const size_t width = static_cast<size_t>(n) + 1;
    std::vector<Exact> exact(static_cast<size_t>(n) * width);
    bool isExact = true;
    for (int32_t i = 0; i < n && isExact; ++i) {
        for (int32_t j = 0; j <= n && isExact; ++j) {
            // Entry j * n + i is row j, column i of a, which does the transposing. For a with rows
            // 1 2 and 3 4 and b = 5 6, the augmented rows are 1 3 5 and 2 4 6, and the solution is
            // s = -1 2.
            MathObj e = j < n ? GetSubObj(a, j * n + i) : GetSubObj(b, i);
            const std::optional<Exact> v = ExactValue(e);
            isExact = v.has_value();
            if (v) {
                exact[static_cast<size_t>(i) * width + static_cast<size_t>(j)] = *v;
            }
        }
    }
    if (isExact) {
        const Outcome outcome = EliminateExact(exact, n);
        // The exact verdict is final, so no other route is tried on a singular system.
        if (outcome == Outcome::SINGULAR) {
            return nullptr;
        }
        // An overflow, or a solution too large for 32-bit integer objects, is not an error:
        // control falls through to the routes below.
        bool fits = outcome == Outcome::SOLVED;
        for (int32_t i = 0; i < n && fits; ++i) {
            const Exact v = exact[static_cast<size_t>(i) * width + static_cast<size_t>(n)];
            fits = FitsInt32(v.n) && FitsInt32(v.d);
        }
        if (fits) {
            OwnedObj solution(NewMatrixObj(1, n));
            for (int32_t i = 0; i < n; ++i) {
                const Exact v = exact[static_cast<size_t>(i) * width + static_cast<size_t>(n)];
                SetSubObj(solution.get(), i, SimplifyRepeated(Simplify(ExactObj(v))));
            }
            return solution.release();
        }
    }
    if (n <= MAX_INVERSE_UNKNOWNS) {
        return ThroughInverse(b, a);
    }
    // Numbers with decimals among them: solved in floating point, as their values are.
    std::vector<long double> decimal(static_cast<size_t>(n) * width);
    bool isDecimal = true;
    for (int32_t i = 0; i < n && isDecimal; ++i) {
        for (int32_t j = 0; j <= n && isDecimal; ++j) {
            const std::optional<long double> v =
                NumberValue(j < n ? GetSubObj(a, j * n + i) : GetSubObj(b, i));
            isDecimal = v.has_value();
            // The 0 only fills the slot of an entry that is not a number; the loops then end and
            // the table is not used.
            decimal[static_cast<size_t>(i) * width + static_cast<size_t>(j)] = v.value_or(0);
        }
    }
    if (isDecimal) {
        if (!EliminateDecimal(decimal, n)) {
            return nullptr;
        }
        OwnedObj solution(NewMatrixObj(1, n));
        for (int32_t i = 0; i < n; ++i) {
            const long double v = decimal[static_cast<size_t>(i) * width + static_cast<size_t>(n)];
            SetSubObj(solution.get(), i, Simplify(NewRealObj(static_cast<double>(v))));
        }
        return solution.release();
    }
    // These hold borrowed pointers into a and b, which must stay alive until SolveInSymbols has
    // returned.
    std::vector<std::vector<MathObj>> rows(static_cast<size_t>(n));
    std::vector<MathObj> rhs(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            rows[static_cast<size_t>(i)].push_back(GetSubObj(a, j * n + i));
        }
        rhs[static_cast<size_t>(i)] = GetSubObj(b, i);
    }
    std::vector<OwnedObj> values;
    const SymbolicOutcome outcome = SolveInSymbols(rows, rhs, values);
    if (outcome == SymbolicOutcome::SINGULAR) {
        return nullptr;
    }
    if (outcome == SymbolicOutcome::UNSUPPORTED) {
        // Decimals, or polynomials too large to be worth it: no split, the fraction stays.
        return nullptr;
    }
    OwnedObj solution(NewMatrixObj(1, n));
    for (int32_t i = 0; i < n; ++i) {
        // Hands each value over to the matrix, so that the vector does not free it as well.
        SetSubObj(solution.get(), i, values[static_cast<size_t>(i)].release());
    }
    return solution.release();
}

} // namespace qv
