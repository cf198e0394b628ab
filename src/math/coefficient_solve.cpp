#include "math/coefficient_solve.h"

#include <cstdlib>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "app/error_codes.h"
#include "app/process_services.h"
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

// Symbolic systems up to this size are solved through the inverse, whose forms (one common
// denominator, the determinant) read better than those elimination builds up; its cost is
// bounded at this size.
constexpr int32_t MAX_INVERSE_UNKNOWNS = 4;
// The product b a^-1 is expanded at most this often on its way to a matrix.
constexpr int32_t MAX_SOLUTION_EXPANSIONS = 10;

// --- Exact rationals -------------------------------------------------------------------

// n / d in lowest terms with d > 0. Any overflow gives up the exact path.
struct Exact {
    int64_t n = 0;
    int64_t d = 1;
};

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

std::optional<Exact> Times(Exact a, Exact b) {
    // Cross-cancelling first keeps the products small.
    const int64_t g1 = std::gcd(a.n, b.d);
    const int64_t g2 = std::gcd(b.n, a.d);
    int64_t n = 0;
    int64_t d = 0;
    if (g1 == 0 || g2 == 0) {
        return Exact{0, 1};
    }
    if (__builtin_mul_overflow(a.n / g1, b.n / g2, &n) ||
        __builtin_mul_overflow(a.d / g2, b.d / g1, &d)) {
        return std::nullopt;
    }
    return Normal(n, d);
}

std::optional<Exact> Minus(Exact a, Exact b) {
    const int64_t g = std::gcd(a.d, b.d);
    int64_t left = 0;
    int64_t right = 0;
    int64_t n = 0;
    int64_t d = 0;
    if (__builtin_mul_overflow(a.n, b.d / g, &left) ||
        __builtin_mul_overflow(b.n, a.d / g, &right) || __builtin_sub_overflow(left, right, &n) ||
        __builtin_mul_overflow(a.d / g, b.d, &d)) {
        return std::nullopt;
    }
    return Normal(n, d);
}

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
    case OBJ_QUOTIENT: {
        const std::optional<Exact> n = ExactValue(GetSubObj(e, 0));
        const std::optional<Exact> d = ExactValue(GetSubObj(e, 1));
        return n && d ? Over(*n, *d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool FitsInt32(int64_t v) {
    return v > INT32_MIN && v < INT32_MAX;
}

// The entry for v: an integer, or a quotient of integers, negated when below 0.
MathObj ExactObj(Exact v) {
    const int64_t magnitude = v.n < 0 ? -v.n : v.n;
    MathObj made = NewIntObj(static_cast<int32_t>(magnitude));
    if (v.d != 1) {
        made = NewQuotientObj(made, NewIntObj(static_cast<int32_t>(v.d)));
    }
    return v.n < 0 ? NewNegObj(made) : made;
}

enum class Outcome : uint8_t { SOLVED, SINGULAR, NOT_EXACT };

// Gauss-Jordan elimination of the augmented n x (n + 1) system m (row-major), in place.
Outcome EliminateExact(std::vector<Exact>& m, int32_t n) {
    const auto at = [&](int32_t r, int32_t c) -> Exact& {
        return m[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)];
    };
    for (int32_t k = 0; k < n; ++k) {
        xCheckAbort();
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
        const Exact p = at(k, k);
        for (int32_t c = k; c <= n; ++c) {
            const std::optional<Exact> v = Over(at(k, c), p);
            if (!v) {
                return Outcome::NOT_EXACT;
            }
            at(k, c) = *v;
        }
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

// --- Expressions ---------------------------------------------------------------------------

MathObj Simplified(MathObj e) {
    return Simplify(Simplify(e));
}

bool IsZeroEntry(MathObj e) {
    if (IsZeroObj(e)) {
        return true;
    }
    const OwnedObj simple(SimplifyRepeated(DupObj(e)));
    return IsZeroObj(simple.get());
}

// Gauss-Jordan elimination over expressions, each new entry simplified; the first entry of
// a column that does not simplify to 0 is its pivot.
Outcome EliminateSymbolic(std::vector<OwnedObj>& m, int32_t n) {
    const auto at = [&](int32_t r, int32_t c) -> OwnedObj& {
        return m[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)];
    };
    for (int32_t k = 0; k < n; ++k) {
        xCheckAbort();
        int32_t pivot = k;
        while (pivot < n && IsZeroEntry(at(pivot, k).get())) {
            ++pivot;
        }
        if (pivot == n) {
            return Outcome::SINGULAR;
        }
        for (int32_t c = 0; c <= n; ++c) {
            std::swap(at(k, c), at(pivot, c));
        }
        const OwnedObj p(at(k, k).release());
        at(k, k).reset(NewOneObj());
        for (int32_t c = k + 1; c <= n; ++c) {
            if (!IsZeroObj(at(k, c).get())) {
                at(k, c).reset(Simplified(NewQuotientObj(at(k, c).release(), DupObj(p.get()))));
            }
        }
        for (int32_t r = 0; r < n; ++r) {
            if (r == k || IsZeroEntry(at(r, k).get())) {
                continue;
            }
            const OwnedObj f(at(r, k).release());
            at(r, k).reset(NewZeroObj());
            for (int32_t c = k + 1; c <= n; ++c) {
                if (IsZeroObj(at(k, c).get())) {
                    continue;
                }
                MathObj t = NewProductObj(DupObj(f.get()), DupObj(at(k, c).get()));
                at(r, c).reset(Simplified(NewDiffObj(at(r, c).release(), t)));
            }
        }
    }
    return Outcome::SOLVED;
}

// Deep expansion for a scope, whatever the caller's mode.
class DeepExpansion {
public:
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
    OwnedObj inverse(MatrixInverse(DupObj(a)));
    OwnedObj solution(MatrixProduct(DupObj(b), inverse.release()));
    const DeepExpansion deep;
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

MathObj SolveRowSystem(MathObj b, MathObj a, int32_t n) {
    // s a = b is a^T s^T = b^T: row i of the augmented system is column i of a, then b_i.
    const size_t width = static_cast<size_t>(n) + 1;
    std::vector<Exact> exact(static_cast<size_t>(n) * width);
    bool isExact = true;
    for (int32_t i = 0; i < n && isExact; ++i) {
        for (int32_t j = 0; j <= n && isExact; ++j) {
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
        if (outcome == Outcome::SINGULAR) {
            return nullptr;
        }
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
    std::vector<OwnedObj> m(static_cast<size_t>(n) * width);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j <= n; ++j) {
            MathObj e = j < n ? GetSubObj(a, j * n + i) : GetSubObj(b, i);
            m[static_cast<size_t>(i) * width + static_cast<size_t>(j)].reset(
                e != nullptr ? Simplified(DupObj(e)) : NewZeroObj());
        }
    }
    if (EliminateSymbolic(m, n) != Outcome::SOLVED) {
        return nullptr;
    }
    OwnedObj solution(NewMatrixObj(1, n));
    for (int32_t i = 0; i < n; ++i) {
        MathObj v = m[static_cast<size_t>(i) * width + static_cast<size_t>(n)].release();
        SetSubObj(solution.get(), i, SimplifyRepeated(Simplify(v)));
    }
    return solution.release();
}

} // namespace qv
