/*
 * Multiplies out a product of integer polynomials through hash maps from a packed exponent vector
 * to a coefficient. MultiplyOutPolynomials has a SparseBuilder turn each factor into such a map,
 * multiplies it into a running result and finally builds a sum with one term per nonzero entry.
 * The same builder must serve the whole product, since the order in which it meets variables
 * decides which byte of a key belongs to which variable. Whatever does not fit the representation
 * makes the answer nullptr instead of a partial expansion.
 */
#include "math/sparse_poly.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/abort_poll.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

namespace {

// An exponent vector packs one byte per variable into 64 bits.
constexpr size_t MAX_VARIABLES = 8;
constexpr uint32_t BITS_PER_EXPONENT = 8;
constexpr int32_t MAX_EXPONENT = 255;
constexpr uint64_t EXPONENT_MASK = 0xFF;
// Coefficients stay below this, so that each converts to a double exactly.
constexpr int64_t MAX_EXACT_COEFFICIENT = int64_t{1} << 53;
// The abort poll runs once per this many monomial products.
constexpr size_t ABORT_POLL_PRODUCTS = 4096;

using Poly = std::unordered_map<uint64_t, int64_t>;

// Reads factors into maps that share one variable table. With x met first and y second, x^2*y has
// the key 0x0102: x's exponent 2 in the low byte, y's 1 in the next.
class SparseBuilder {
public:
    // The polynomial of a factor; none when it is not an integer polynomial in scalars.
    std::optional<Poly> factor(MathObj f) {
        Poly p;
        // Only a sum at the top is split into terms. A sum deeper down, as in 2*(x + 1), is
        // refused by factorInto.
        if (ObjType(f) == OBJ_SUM) {
            for (int32_t i = 0; i < SubObjCount(f); ++i) {
                if (!addTerm(p, GetSubObj(f, i))) {
                    return std::nullopt;
                }
            }
            return p;
        }
        if (!addTerm(p, f)) {
            return std::nullopt;
        }
        return p;
    }

    [[nodiscard]] const std::vector<MathObj>& variables() const { return vars; }

private:
    struct Monomial {
        int64_t coefficient = 1;
        uint64_t key = 0;
    };

    std::optional<size_t> variableIndex(MathObj v) {
        if (ObjType(v) != OBJ_VAR || GetClass(v) > CLASS_VARIABLE) {
            return std::nullopt;
        }
        MathObj decl = *ObjPayload<MathObj>(v);
        // Occurrences match by declaration, not by handle, so each x of the product gets the same
        // index. The table only grows, which keeps keys made earlier valid.
        for (size_t i = 0; i < vars.size(); ++i) {
            if (*ObjPayload<MathObj>(vars[i]) == decl) {
                return i;
            }
        }
        if (vars.size() >= MAX_VARIABLES) {
            return std::nullopt;
        }
        vars.push_back(v);
        return vars.size() - 1;
    }

    static bool raise(Monomial& m, size_t var, int32_t by) {
        const uint32_t shift = static_cast<uint32_t>(var) * BITS_PER_EXPONENT;
        const auto e = static_cast<int32_t>((m.key >> shift) & EXPONENT_MASK) + by;
        if (by < 0 || e > MAX_EXPONENT) {
            return false;
        }
        // The old byte is cleared first: or-ing 4 onto an exponent of 3 would give 7.
        m.key = (m.key & ~(EXPONENT_MASK << shift)) | (static_cast<uint64_t>(e) << shift);
        return true;
    }

    // Multiplies f into m, recursing through negations and products: -(3*x^2) turns the
    // coefficient 1 into -1, then -3, and raises x by 2. After false, m may be half updated and
    // must be dropped.
    bool factorInto(Monomial& m, MathObj f) {
        switch (ObjType(f)) {
        case OBJ_INT:
            return !__builtin_mul_overflow(m.coefficient, int64_t{IntObjValue(f)}, &m.coefficient);
        case OBJ_VAR: {
            const std::optional<size_t> v = variableIndex(f);
            return v && raise(m, *v, 1);
        }
        case OBJ_POWER: {
            MathObj e = Child(f, 1);
            const std::optional<size_t> v = variableIndex(Child(f, 0));
            return v && ObjType(e) == OBJ_INT && raise(m, *v, IntObjValue(e));
        }
        case OBJ_NEG:
            m.coefficient = -m.coefficient;
            return Child(f, 0) != nullptr && factorInto(m, GetSubObj(f, 0));
        case OBJ_PRODUCT:
            for (int32_t i = 0; i < SubObjCount(f); ++i) {
                if (!factorInto(m, GetSubObj(f, i))) {
                    return false;
                }
            }
            return true;
        default:
            return false;
        }
    }

    bool addTerm(Poly& p, MathObj t) {
        Monomial m;
        if (t == nullptr || !factorInto(m, t)) {
            return false;
        }
        // A new key starts at 0, so like terms add up: x + x is stored as 2 under one key.
        int64_t& c = p[m.key];
        return !__builtin_add_overflow(c, m.coefficient, &c);
    }

    // Handles into the product being expanded, so it must outlive the building of the terms.
    std::vector<MathObj> vars;
};

bool Fits(int64_t c) {
    return c < MAX_EXACT_COEFFICIENT && c > -MAX_EXACT_COEFFICIENT;
}

// Exponents add byte by byte; a carry out of a byte would mix two variables.
std::optional<uint64_t> AddExponents(uint64_t a, uint64_t b) {
    uint64_t key = 0;
    for (uint32_t shift = 0; shift < 64; shift += BITS_PER_EXPONENT) {
        const uint64_t e = ((a >> shift) & EXPONENT_MASK) + ((b >> shift) & EXPONENT_MASK);
        if (e > static_cast<uint64_t>(MAX_EXPONENT)) {
            return std::nullopt;
        }
        // Each e fits its byte, so the or cannot touch a neighbour; 200 + 100 has already been
        // refused.
        key |= e << shift;
    }
    return key;
}

std::optional<Poly> Multiply(const Poly& a, const Poly& b) {
    Poly r;
    // An upper bound, since like terms share an entry: (x + 1)*(x - 1) reserves 4 and uses 3.
    r.reserve(a.size() * b.size());
    size_t count = 0;
    for (const auto& [ka, ca] : a) {
        for (const auto& [kb, cb] : b) {
            if (++count % ABORT_POLL_PRODUCTS == 0) {
                xCheckAbort();
            }
            const std::optional<uint64_t> key = AddExponents(ka, kb);
            if (!key) {
                return std::nullopt;
            }
            int64_t product = 0;
            if (__builtin_mul_overflow(ca, cb, &product)) {
                return std::nullopt;
            }
            int64_t& c = r[*key];
            // The limit holds for each running sum, so a product can be refused even if later
            // terms would have brought the coefficient back into range.
            if (__builtin_add_overflow(c, product, &c) || !Fits(c)) {
                return std::nullopt;
            }
        }
    }
    return r;
}

MathObj TermOf(uint64_t key, int64_t c, const std::vector<MathObj>& vars) {
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    // A coefficient of 1 is left out except in the constant term, which would otherwise have no
    // factors at all.
    if (c != 1 || key == 0) {
        InsertSubObj(product.get(), 0, NewRealObj(static_cast<double>(c)));
    }
    for (size_t v = 0; v < vars.size(); ++v) {
        const auto e = static_cast<int32_t>(
            (key >> (static_cast<uint32_t>(v) * BITS_PER_EXPONENT)) & EXPONENT_MASK);
        if (e == 0) {
            continue;
        }
        MathObj x = DupObj(vars[v]);
        InsertSubObj(product.get(), SubObjCount(product.get()),
                     e == 1 ? x : NewPowerObj(x, NewIntObj(e)));
    }
    return UnwrapTrivial(product.release());
}

} // namespace

MathObj MultiplyOutPolynomials(MathObj product) {
    SparseBuilder builder;
    // Starts as the constant 1 (key 0), so even a single factor passes through Multiply and its
    // coefficient check.
    Poly result{{0, 1}};
    for (int32_t i = 0; i < SubObjCount(product); ++i) {
        MathObj f = GetSubObj(product, i);
        std::optional<Poly> p = f != nullptr ? builder.factor(f) : std::nullopt;
        if (!p) {
            return nullptr;
        }
        std::optional<Poly> next = Multiply(result, *p);
        if (!next) {
            return nullptr;
        }
        result = std::move(*next);
    }
    std::vector<std::pair<uint64_t, int64_t>> terms;
    for (const auto& [key, c] : result) {
        // Cancelled terms are still in the map with coefficient 0, like the x of (x + 1)*(x - 1).
        // The order of the rest is the hash map's, so the sum comes out unsorted.
        if (c != 0) {
            terms.emplace_back(key, c);
        }
    }
    if (terms.empty()) {
        return NewZeroObj();
    }
    OwnedObj sum(NewNaryObj(OBJ_SUM, static_cast<int32_t>(terms.size())));
    for (size_t i = 0; i < terms.size(); ++i) {
        SetSubObj(sum.get(), static_cast<int32_t>(i),
                  TermOf(terms[i].first, terms[i].second, builder.variables()));
    }
    return UnwrapTrivial(sum.release());
}

} // namespace qv
